# Warnings are errors on our own targets only; third-party headers come in as system includes.
# GCC 12's maybe-uninitialized analysis reports false positives inside std::optional and
# std::variant once optimisation and the sanitizers are on, so that one warning stays off.
function(ruzovired_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-maybe-uninitialized)
endfunction()
