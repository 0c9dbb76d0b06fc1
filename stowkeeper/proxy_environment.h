#pragma once

namespace ZolvaInstaller::Stowkeeper {

// Gives the proxy variables "http_proxy" and "https_proxy" of the process a
// scheme: a set, non-empty value that does not start with "http://" gets
// "http://" in front of it (an "https://" value too: the steps of a run talk
// to their proxies in plain HTTP).
void NormalizeProxyEnvironment();

// Overwrites both proxy variables with a fixed value that names no proxy,
// after a successful run.
void ClearProxyEnvironment();

} // namespace ZolvaInstaller::Stowkeeper
