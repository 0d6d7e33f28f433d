# Install step of a folder installation (see FolderInstall.cmake): switches <root>/current to
# builds/<build> in one rename and writes the desktop file that starts <root>/current/bin.
# Takes ORVIK_FOLDER_ROOT and ORVIK_FOLDER_BUILD.

set(_root "${ORVIK_FOLDER_ROOT}")
if(NOT IS_DIRECTORY "${_root}/builds/${ORVIK_FOLDER_BUILD}")
  message(FATAL_ERROR "no build ${ORVIK_FOLDER_BUILD} under ${_root}/builds")
endif()
file(CHMOD "${_root}" "${_root}/builds" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(_next "${_root}/.current-${ORVIK_FOLDER_BUILD}")
file(REMOVE "${_next}")
file(CREATE_LINK "builds/${ORVIK_FOLDER_BUILD}" "${_next}" SYMBOLIC)
file(RENAME "${_next}" "${_root}/current")
message(STATUS "Current: ${_root}/current -> builds/${ORVIK_FOLDER_BUILD}")

if(DEFINED ENV{XDG_DATA_HOME} AND IS_ABSOLUTE "$ENV{XDG_DATA_HOME}")
  set(_data "$ENV{XDG_DATA_HOME}")
else()
  set(_data "$ENV{HOME}/.local/share")
endif()
set(_applications "${_data}/applications")
# The icon the entry and the notifications name, where the user's icon theme finds it.
set(_icon "${_root}/current/share/icons/hicolor/scalable/apps/ai.brenvale.ruzovired.svg")
if(EXISTS "${_icon}")
  file(COPY "${_icon}" DESTINATION "${_data}/icons/hicolor/scalable/apps")
endif()
# The tray's symbolic idle mark, which its host recolours for its panel.
set(_symbolic "${_root}/current/share/icons/hicolor/symbolic/apps/ai.brenvale.ruzovired-symbolic.svg")
if(EXISTS "${_symbolic}")
  file(COPY "${_symbolic}" DESTINATION "${_data}/icons/hicolor/symbolic/apps")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/DesktopEntry.cmake")
orvik_write_desktop_entry("${_root}/current/bin/OrvikRuzovired" "${_applications}/ai.brenvale.ruzovired.desktop")
message(STATUS "Installing: ${_applications}/ai.brenvale.ruzovired.desktop")
