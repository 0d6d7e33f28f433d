# Build time is a budget: CI builds everything twice (AddressSanitizer and ThreadSanitizer) from a
# cold cache on two cores.
#
# Unity builds: each target compiles its sources in batches, so the heavy common headers are parsed
# and their templates instantiated once a batch instead of once a file. File-local helpers therefore
# need names that are unique within their target's folder; rename a colliding helper rather than
# take a file out of the batch.
option(ORVIK_UNITY_BUILD "Compile each target's sources in batches" ON)
set(ORVIK_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per unity batch")
if(ORVIK_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${ORVIK_UNITY_BATCH_SIZE})
endif()

option(ORVIK_PRECOMPILED_HEADERS "Precompile the heavy common headers" ON)

# The standard library, nlohmann/json and {fmt}: what nearly every source of the core includes.
set(ORVIK_CORE_PCH_HEADERS
    <algorithm> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <mutex> <optional>
    <stdexcept> <string> <string_view> <system_error> <utility> <variant> <vector>
    <nlohmann/json.hpp> <fmt/format.h>)
# The tests add GoogleTest and GoogleMock.
set(ORVIK_TEST_PCH_HEADERS ${ORVIK_CORE_PCH_HEADERS} <gmock/gmock.h> <gtest/gtest.h>)

# The application adds the Qt headers every view and value type includes.
set(ORVIK_APP_PCH_HEADERS ${ORVIK_CORE_PCH_HEADERS} <QtCore/QObject> <QtCore/QString> <QtGui/QColor>
    <QtGui/QPainter> <QtWidgets/QWidget>)
set(ORVIK_APP_TEST_PCH_HEADERS ${ORVIK_APP_PCH_HEADERS} <gmock/gmock.h> <gtest/gtest.h>)

# Gives the target a precompiled header of the given list, or reuses the one another target of the
# same compile flags already built (donor).
function(ruzovired_precompiled_headers target)
  cmake_parse_arguments(PCH "" "REUSE_FROM" "HEADERS" ${ARGN})
  if(NOT ORVIK_PRECOMPILED_HEADERS)
    return()
  endif()
  # A shared library would define <target>_EXPORTS, which a precompiled header shared with another
  # target must not differ by; nothing here reads it.
  set_target_properties(${target} PROPERTIES DEFINE_SYMBOL "")
  if(PCH_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${PCH_REUSE_FROM})
  else()
    target_precompile_headers(${target} PRIVATE ${PCH_HEADERS})
  endif()
endfunction()

# The sanitizer builds link some forty test programs against the same libraries: built shared, each
# library is linked once, not into every program (and the programs stay small on disk).
set(ORVIK_LIBRARY_TYPE STATIC CACHE STRING "How the project's own libraries are built: STATIC or SHARED")
set_property(CACHE ORVIK_LIBRARY_TYPE PROPERTY STRINGS STATIC SHARED)
if(ORVIK_LIBRARY_TYPE STREQUAL "SHARED")
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
