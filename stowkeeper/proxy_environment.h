#pragma once

namespace ZolvaInstaller::Stowkeeper {

// Gives the proxy variables "http_proxy" and "https_proxy" of the process a
// scheme: a set, non-empty value that starts with neither "http://" nor
// "https://" (in any letter case) gets "http://" in front of it; a value
// with one of them is kept as it is.
void NormalizeProxyEnvironment();

// Overwrites both proxy variables with a fixed value that names no proxy,
// after a successful run.
void ClearProxyEnvironment();

} // namespace ZolvaInstaller::Stowkeeper
