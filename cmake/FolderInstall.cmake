# A folder installation: `cmake --install` puts this build under <prefix>/builds/<build>/, points
# <prefix>/current at it and registers a desktop file that starts <prefix>/current/bin, so the
# application can later install newer builds beside it and switch `current` itself. The `user`
# preset turns it on for ~/.local/opt/orvik. The `package` target makes the archive of one build
# (bin/ and share/) that such an installation installs.

option(ORVIK_FOLDER_INSTALL "Install as one build of a folder installation: builds/<build>/ and a current link" OFF)
if(ORVIK_FOLDER_INSTALL)
  set(ORVIK_INSTALL_TREE "builds/${ORVIK_BUILD_NUMBER}/")
else()
  set(ORVIK_INSTALL_TREE "")
endif()

# The last install step, once the build's files are in place; outside the default component, so
# the package's staging install leaves the user's desktop alone.
set(ORVIK_FOLDER_INSTALL_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/FolderInstallCurrent.cmake")
function(_orvik_folder_install_current)
  install(CODE "set(ORVIK_FOLDER_ROOT \"\${CMAKE_INSTALL_PREFIX}\")
                set(ORVIK_FOLDER_BUILD \"${ORVIK_BUILD_NUMBER}\")
                include(\"${ORVIK_FOLDER_INSTALL_SCRIPT}\")"
          COMPONENT folder)
endfunction()
if(ORVIK_FOLDER_INSTALL)
  cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _orvik_folder_install_current)
endif()

set(ORVIK_PACKAGE_FILE "${CMAKE_BINARY_DIR}/orvik-ruzovired-${ORVIK_BUILD_NUMBER}.tar.gz")
add_custom_target(package
  COMMAND ${CMAKE_COMMAND} -DORVIK_BINARY_DIR=${CMAKE_BINARY_DIR} -DORVIK_PACKAGE_FILE=${ORVIK_PACKAGE_FILE}
          -DORVIK_INSTALL_TREE=${ORVIK_INSTALL_TREE} -P ${CMAKE_CURRENT_LIST_DIR}/Package.cmake
  COMMENT "Packaging build ${ORVIK_BUILD_NUMBER} as ${ORVIK_PACKAGE_FILE}"
  VERBATIM)
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _orvik_package_depends)
function(_orvik_package_depends)
  if(TARGET OrvikRuzovired)
    add_dependencies(package OrvikRuzovired)
  endif()
endfunction()
