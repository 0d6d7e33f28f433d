# Build-time configuration entries (the bundle's Info.plist) are generated here.
#
# Each entry is a cache variable named after its Info.plist key. The development defaults are
# placeholders that pass the launch validation but reach no real deployment (".invalid" hosts);
# a deployment sets its own values with -D at configure time.

set(ORVIK_API_BASE_URL "https://api.orvik-ruzovired.invalid" CACHE STRING
    "ORVIKAPIBaseURL: base URL of the workspace server (https, or http to a loopback host)")
set(ORVIK_SUPABASE_URL "https://auth.orvik-ruzovired.invalid" CACHE STRING
    "ORVIKSupabaseURL: base URL of the auth provider project (https)")
set(ORVIK_SUPABASE_ANON_KEY
    "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJpc3MiOiJvcnZpay1kZXZlbG9wbWVudCIsInJlZiI6InBsYWNlaG9sZGVyIiwicm9sZSI6ImFub24iLCJpYXQiOjE3MzU2ODk2MDAsImV4cCI6MjA1MTIyMjQwMH0.MBHHsq-hyq62UxbE1P84YG8gYCqqFyVvpvTuQqI8njA"
    CACHE STRING "ORVIKSupabaseAnonKey: the auth provider's anonymous client key")
set(ORVIK_UPDATE_FEED_URL "https://updates.orvik-ruzovired.invalid/appcast.xml" CACHE STRING
    "ORVIKUpdateFeedURL: the signed update feed (https)")
# The public half of a throw-away key pair whose private half was never kept: nothing can sign
# a feed that a development build would accept.
set(ORVIK_UPDATE_FEED_PUBLIC_KEY "LticYGn3fhrA65UjlLM4Kp39r+clBj3GVMfMGCvzyAA=" CACHE STRING
    "ORVIKUpdateFeedPublicKey: the feed's Ed25519 public key, base64")
option(ORVIK_UPDATE_AUTOMATIC_CHECKS "ORVIKUpdateAutomaticChecks: check the feed on a schedule" ON)
set(ORVIK_DEFAULT_ORG_ID "" CACHE STRING "ORVIKDefaultOrgId: optional workspace id pinned by the build")
set(ORVIK_DEV_VERCEL_BYPASS "" CACHE STRING
    "ORVIKDevVercelBypass: optional deployment-protection bypass of test servers (never in a Release build)")
set(ORVIK_UPDATE_CHANNEL "" CACHE STRING "ORVIKUpdateChannel: optional; \"dev\" marks a test build")
set(ORVIK_GIT_SHA "" CACHE STRING "ORVIKGitSHA: optional source revision shown with the version")
set(ORVIK_FALLBACK_DOWNLOAD_URL "https://orvik-ruzovired.invalid/download" CACHE STRING
    "Download page offered when the server answers that this build is too old (https)")
if(NOT ORVIK_FALLBACK_DOWNLOAD_URL MATCHES "^https://[^/]+")
  message(FATAL_ERROR "ORVIK_FALLBACK_DOWNLOAD_URL must be an https URL")
endif()
set(ORVIK_BUILD_NUMBER "1" CACHE STRING "CFBundleVersion: the build number, digits only")
set(ORVIK_DEV_TRUSTED_CA "" CACHE FILEPATH
    "Certificate authority (PEM) that a Debug build alone trusts for https and wss peers on a loopback host")
mark_as_advanced(ORVIK_UPDATE_FEED_PUBLIC_KEY ORVIK_UPDATE_AUTOMATIC_CHECKS ORVIK_DEV_VERCEL_BYPASS)

if(NOT ORVIK_BUILD_NUMBER MATCHES "^[0-9]+$")
  message(FATAL_ERROR "ORVIK_BUILD_NUMBER must be digits only, got \"${ORVIK_BUILD_NUMBER}\"")
endif()

# The bypass opens protected test deployments: a shipped build must never carry one. Its value is
# deliberately never printed, here or anywhere else.
string(STRIP "${ORVIK_DEV_VERCEL_BYPASS}" _orvik_bypass)
string(TOUPPER "${CMAKE_BUILD_TYPE}" _orvik_build_type)
if(_orvik_build_type STREQUAL "RELEASE" AND NOT _orvik_bypass STREQUAL "")
  message(FATAL_ERROR "ORVIK_DEV_VERCEL_BYPASS must be empty in a Release build")
endif()

# A trusted development authority would let a local certificate stand in for a real server: only a
# Debug build, whose assertions are on, may carry one, or an optimised build that names no server
# but loopback ones (the benchmarks' build, measured against the development server). Either way
# the authority covers loopback peers alone.
function(_orvik_is_loopback_url out url)
  string(TOLOWER "${url}" url)
  if(url MATCHES "^https?://(127\\.0\\.0\\.1|localhost|\\[::1\\])(:[0-9]+)?(/|$)")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()
_orvik_is_loopback_url(_orvik_api_on_loopback "${ORVIK_API_BASE_URL}")
_orvik_is_loopback_url(_orvik_auth_on_loopback "${ORVIK_SUPABASE_URL}")
set(ORVIK_DEV_TRUST_OPTIMISED 0)
string(STRIP "${ORVIK_DEV_TRUSTED_CA}" _orvik_dev_ca)
if(NOT _orvik_dev_ca STREQUAL "" AND NOT _orvik_build_type STREQUAL "DEBUG")
  if(NOT _orvik_api_on_loopback OR NOT _orvik_auth_on_loopback)
    message(FATAL_ERROR "ORVIK_DEV_TRUSTED_CA may be set only in a Debug build, or in one whose ORVIK_API_BASE_URL "
                        "and ORVIK_SUPABASE_URL are both on a loopback host (this one is \"${CMAKE_BUILD_TYPE}\")")
  endif()
  set(ORVIK_DEV_TRUST_OPTIMISED 1)
endif()
unset(_orvik_api_on_loopback)
unset(_orvik_auth_on_loopback)
if(_orvik_dev_ca MATCHES "[\"\\]")
  message(FATAL_ERROR "ORVIK_DEV_TRUSTED_CA must not hold quotes or backslashes")
endif()
unset(_orvik_dev_ca)

function(_orvik_plist_escape out value)
  string(REPLACE "&" "&amp;" value "${value}")
  string(REPLACE "<" "&lt;" value "${value}")
  string(REPLACE ">" "&gt;" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Optional entries are left out entirely when empty, as in a shipped bundle.
function(_orvik_plist_optional_entries out)
  set(entries "")
  foreach(pair IN ITEMS "ORVIKDefaultOrgId=ORVIK_DEFAULT_ORG_ID" "ORVIKDevVercelBypass=ORVIK_DEV_VERCEL_BYPASS"
                        "ORVIKUpdateChannel=ORVIK_UPDATE_CHANNEL" "ORVIKGitSHA=ORVIK_GIT_SHA")
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 key)
    list(GET pair 1 variable)
    string(STRIP "${${variable}}" value)
    if(NOT value STREQUAL "")
      _orvik_plist_escape(value "${value}")
      string(APPEND entries "\t<key>${key}</key>\n\t<string>${value}</string>\n")
    endif()
  endforeach()
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

set(ORVIK_PLIST_BUNDLE_IDENTIFIER "ai.brenvale.ruzovired")
set(ORVIK_PLIST_SHORT_VERSION "${PROJECT_VERSION}")
foreach(variable IN ITEMS ORVIK_API_BASE_URL ORVIK_SUPABASE_URL ORVIK_SUPABASE_ANON_KEY ORVIK_UPDATE_FEED_URL
                          ORVIK_UPDATE_FEED_PUBLIC_KEY ORVIK_BUILD_NUMBER)
  _orvik_plist_escape(ORVIK_PLIST_${variable} "${${variable}}")
endforeach()
if(ORVIK_UPDATE_AUTOMATIC_CHECKS)
  set(ORVIK_PLIST_AUTOMATIC_CHECKS "<true/>")
else()
  set(ORVIK_PLIST_AUTOMATIC_CHECKS "<false/>")
endif()
_orvik_plist_optional_entries(ORVIK_PLIST_OPTIONAL_ENTRIES)

set(ORVIK_GENERATED_INFO_PLIST "${CMAKE_BINARY_DIR}/Info.plist")
configure_file("${CMAKE_CURRENT_LIST_DIR}/Info.plist.in" "${ORVIK_GENERATED_INFO_PLIST}" @ONLY)
unset(_orvik_bypass)
unset(_orvik_build_type)

# The application looks for its Info.plist beside itself, then in ../share/orvik-ruzovired/.
include(${CMAKE_CURRENT_LIST_DIR}/FolderInstall.cmake)
install(FILES "${ORVIK_GENERATED_INFO_PLIST}" DESTINATION ${ORVIK_INSTALL_TREE}share/orvik-ruzovired)

# The configuration tests read the generated file itself; their target exists only once the
# whole tree has been read.
function(_orvik_info_plist_for_tests)
  if(TARGET test_configuration)
    target_compile_definitions(test_configuration PRIVATE
                               ORVIK_GENERATED_INFO_PLIST="${ORVIK_GENERATED_INFO_PLIST}")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _orvik_info_plist_for_tests)
