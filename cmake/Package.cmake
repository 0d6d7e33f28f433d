# The `package` target's script: installs the built tree into a staging folder (the default
# component only) and archives one build's bin/ and share/ as a tar.gz, the archive an update
# offers. Takes ORVIK_BINARY_DIR, ORVIK_PACKAGE_FILE and ORVIK_INSTALL_TREE.

set(_stage "${ORVIK_BINARY_DIR}/package-stage")
file(REMOVE_RECURSE "${_stage}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${ORVIK_BINARY_DIR}" --prefix "${_stage}"
                        --component Unspecified
                RESULT_VARIABLE _installed)
if(NOT _installed EQUAL 0)
  message(FATAL_ERROR "the staging install failed")
endif()
set(_tree "${_stage}/${ORVIK_INSTALL_TREE}")
foreach(_folder IN ITEMS bin share)
  if(NOT IS_DIRECTORY "${_tree}${_folder}")
    message(FATAL_ERROR "the staged build has no ${_folder}/")
  endif()
endforeach()
file(REMOVE "${ORVIK_PACKAGE_FILE}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar czf "${ORVIK_PACKAGE_FILE}" bin share
                WORKING_DIRECTORY "${_tree}"
                RESULT_VARIABLE _packed)
if(NOT _packed EQUAL 0)
  message(FATAL_ERROR "archiving ${_tree} failed")
endif()
file(REMOVE_RECURSE "${_stage}")
message(STATUS "Package: ${ORVIK_PACKAGE_FILE}")
