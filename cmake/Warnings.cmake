# Warnings are errors on our own targets only; third-party headers come in as system includes.
# GCC 12's maybe-uninitialized analysis reports false positives inside std::optional and
# std::variant once optimisation and the sanitizers are on, so that one warning stays off (clang, which
# builds the fuzz targets, has no such option). With more inlining (-O3) the same compiler also
# reports impossible sizes and overlaps inside the
# standard library's own string and vector code (-Wrestrict, -Wstringop-overflow,
# -Wstringop-overread, and -Warray-bounds on string concatenation with ThreadSanitizer at -O1); those
# are off for GCC 12 only. The sanitizer builds check out-of-bounds accesses at run time.
function(ruzovired_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC also reports members that a designated initializer leaves to their defaults, which is the
    # point of naming only some; clang, which builds the sanitizer presets, keeps the check for
    # positional initializers.
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized -Wno-missing-field-initializers)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict -Wno-stringop-overflow -Wno-stringop-overread
                           -Wno-array-bounds)
  endif()
endfunction()
