# The application's desktop entry: the program it starts and the file written from the template.
#
# Openers split Exec differently: xdg-open without a known desktop takes the first blank-separated
# word as it stands and cannot run a quoted program, while gio follows the desktop entry rules. A
# program path without a reserved character therefore stays bare; only one that has any is quoted,
# with the escapes those rules give inside quotes and then at the string level.

set(_orvik_desktop_template "${CMAKE_CURRENT_LIST_DIR}/../src/app/desktop/ai.brenvale.ruzovired.desktop.in")

function(orvik_desktop_exec_argument out program)
  set(value "${program}")
  if(value MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    string(REPLACE "`" "\\`" value "${value}")
    string(REPLACE "$" "\\$" value "${value}")
    set(value "\"${value}\"")
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\n" "\\n" value "${value}")
    string(REPLACE "\t" "\\t" value "${value}")
  endif()
  string(REPLACE "%" "%%" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(orvik_write_desktop_entry program file)
  orvik_desktop_exec_argument(ORVIK_DESKTOP_EXEC "${program}")
  configure_file("${_orvik_desktop_template}" "${file}" @ONLY)
endfunction()
