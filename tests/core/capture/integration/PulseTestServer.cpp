// The client library recycles its packets and memory blocks through lock-free free lists that
// ThreadSanitizer cannot see into (the library is not instrumented), so reuse of a block on another
// connection's thread reads as a race inside the library. Races with a frame in our own code are
// still reported.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libpulsecommon-*.so\n"
           "race:libpulse.so*\n";
}
