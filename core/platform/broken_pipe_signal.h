#pragma once

namespace ZolvaInstaller::Core::Platform {

// A write to a pipe whose reader went away (the output piped into "head" or
// a pager that was quit, a log collector that died) raises SIGPIPE, which
// ends the process in the middle of whatever it was doing. The programs
// catch it at start-up with a handler that does nothing, so such a write
// fails with EPIPE and the run goes on to its end. A caught signal, unlike
// an ignored one, is back at its default in every program this process
// starts: a package's programs and the checkers meet a closed pipe as they
// would anywhere else. Replaces an ignored disposition inherited from the
// parent for the same reason.
void CatchBrokenPipeSignal();

} // namespace ZolvaInstaller::Core::Platform
