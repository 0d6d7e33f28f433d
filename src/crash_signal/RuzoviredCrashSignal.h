#pragma once

#include <csignal>

// The fatal-signal breadcrumb: a handler that appends one prepared line to the crash log when the
// process dies by SIGTRAP, SIGILL, SIGSEGV, SIGBUS, SIGFPE or SIGABRT, then lets the signal take
// its default course. Everything the handler touches is prepared at installation, so it calls only
// async-signal-safe functions, allocates nothing and takes no lock.
namespace ruzovired {

extern "C" {

// Opens `path` for appending (created with mode 0600 when missing), keeps `prefix` (at most its
// first 511 bytes) as the start of the line, and installs the handler for the six signals. Returns
// 0 on success; -1 when the file cannot be opened (nothing changes then) or when any of the
// handlers did not install (those that did stay installed).
int orvik_crash_signal_install(const char* path, const char* prefix);

// The installed handler. Writes the prefix, the signal number and a line feed. A signal sent by a
// process (kill, raise, abort, sigqueue) is raised again so the default action runs; a fault
// returns, the faulting instruction runs again and the restored default action ends the process.
void orvik_crash_signal_handler(int signal, siginfo_t* info, void* context);

}  // extern "C"

}  // namespace ruzovired
