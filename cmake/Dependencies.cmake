set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(fmt REQUIRED)
find_package(pugixml REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL 3 REQUIRED)
# Header-only: Beast and Asio for the realtime websocket.
find_package(Boost 1.81 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavcodec libavutil libswresample)
pkg_check_modules(LIBPULSE REQUIRED IMPORTED_TARGET libpulse)
# Unpacks an update's archive: tar with gzip only.
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
find_path(HOWARD_DATE_INCLUDE date/date.h REQUIRED)
# The compiled time-zone part of the same library, reading the system's tzdata.
find_package(date REQUIRED)
# The desktop application's toolkit; the core and its tests build without it.
if(NOT ORVIK_CORE_ONLY)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets DBus Network Svg)
  # moc runs through a wrapper that hands it only the include folders it needs (see the wrapper).
  get_target_property(ORVIK_QT_MOC Qt6::moc IMPORTED_LOCATION)
  if(NOT ORVIK_QT_MOC)
    get_target_property(ORVIK_QT_MOC Qt6::moc LOCATION)
  endif()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/moc-project-headers.in ${CMAKE_BINARY_DIR}/moc-project-headers @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                  WORLD_EXECUTE)
endif()

# Turns moc on for a target, through the wrapper above.
function(ruzovired_automoc target)
  set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOMOC_EXECUTABLE ${CMAKE_BINARY_DIR}/moc-project-headers)
endfunction()
if(ORVIK_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(ORVIK_BUILD_BENCH AND NOT ORVIK_CORE_ONLY)
  find_package(benchmark REQUIRED)
endif()
