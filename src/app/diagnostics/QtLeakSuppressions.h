#pragma once

// Fontconfig keeps caches for the life of the process that it never frees, and so does libdbus for
// the session connection Qt's X11 platform opens; LeakSanitizer would report them at the exit of
// every program that draws text or runs on X11, the application's sanitizer builds included. Included by
// exactly one source per program; without AddressSanitizer it is empty.
// GCC names AddressSanitizer by a macro, clang only through __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVIK_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(ORVIK_ADDRESS_SANITIZER)
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

// Keeps the count of suppressed leaks off standard error, which the process tests read exactly.
extern "C" const char* __lsan_default_options();
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif
