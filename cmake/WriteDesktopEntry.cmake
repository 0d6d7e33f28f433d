# cmake -D ORVIK_DESKTOP_PROGRAM=<program> -D ORVIK_DESKTOP_FILE=<file> -P WriteDesktopEntry.cmake
# writes the application's desktop entry starting <program>, as the build and the install do.

include("${CMAKE_CURRENT_LIST_DIR}/DesktopEntry.cmake")
if(NOT ORVIK_DESKTOP_PROGRAM OR NOT ORVIK_DESKTOP_FILE)
  message(FATAL_ERROR "give ORVIK_DESKTOP_PROGRAM and ORVIK_DESKTOP_FILE")
endif()
orvik_write_desktop_entry("${ORVIK_DESKTOP_PROGRAM}" "${ORVIK_DESKTOP_FILE}")
