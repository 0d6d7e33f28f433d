#pragma once

// Fontconfig keeps caches for the life of the process that it never frees; LeakSanitizer would
// report them at exit of every program that draws text. Included by exactly one source per program.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

// Keeps the count of suppressed leaks off standard error, which the snapshot tests read exactly.
extern "C" const char* __lsan_default_options();
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
