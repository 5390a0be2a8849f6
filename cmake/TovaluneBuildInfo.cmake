# What the program knows about its own build: the settings below, compiled in through
# build_settings.h, and the git revision of the source, refreshed at every build in
# source_revision.h (empty without git). Include from the folder of the target that reads
# them and call tovalune_add_build_info(<target>).

set(TOVALUNE_BUILD_NUMBER "" CACHE STRING
    "Build number shown in About and support e-mails; empty: the checkout's commit count, else unknown")
set(TOVALUNE_DISTRIBUTION "" CACHE STRING "\"direct\" for builds downloaded from the website; empty: development build")
set(TOVALUNE_COPYRIGHT "" CACHE STRING "Copyright line of the About window; empty: none")
set(TOVALUNE_SUPPORT_EMAIL "support@tovalune.org" CACHE STRING "Recipient of feedback and problem reports")
set(TOVALUNE_APP_STORE_ID "0" CACHE STRING "Numeric store identifier of the program (review links)")
set(TOVALUNE_RECOGNITION_SERVICE_URL "https://audd.io/" CACHE STRING "Home page of the song recognition service")
set(TOVALUNE_APPLE_MUSIC_URL "https://music.apple.com/" CACHE STRING "Home page of Apple Music")
set(TOVALUNE_SPOTIFY_URL "https://www.spotify.com/" CACHE STRING "Home page of Spotify")

foreach(address_setting TOVALUNE_RECOGNITION_SERVICE_URL TOVALUNE_APPLE_MUSIC_URL TOVALUNE_SPOTIFY_URL)
  if(NOT "${${address_setting}}" MATCHES "^https://[^ ]+$")
    message(FATAL_ERROR "${address_setting} must be an https address, not \"${${address_setting}}\"")
  endif()
endforeach()
if(NOT TOVALUNE_APP_STORE_ID MATCHES "^[0-9]+$")
  message(FATAL_ERROR "TOVALUNE_APP_STORE_ID must be a number, not \"${TOVALUNE_APP_STORE_ID}\"")
endif()

set(_tovalune_build_info_dir ${CMAKE_CURRENT_LIST_DIR})

# Counted when CMake configures the build, so a later commit shows after the next configure.
set(TOVALUNE_SHOWN_BUILD_NUMBER "${TOVALUNE_BUILD_NUMBER}")
if(TOVALUNE_SHOWN_BUILD_NUMBER STREQUAL "")
  include(${CMAKE_CURRENT_LIST_DIR}/CommitCount.cmake)
  tovalune_commit_count(${PROJECT_SOURCE_DIR} TOVALUNE_SHOWN_BUILD_NUMBER)
endif()

function(tovalune_add_build_info target)
  set(generated ${PROJECT_BINARY_DIR}/generated/${target})
  configure_file(${_tovalune_build_info_dir}/build_settings.h.in ${generated}/build_settings.h @ONLY)
  add_custom_target(${target}_source_revision
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT=${generated}/source_revision.h
            -P ${_tovalune_build_info_dir}/WriteSourceRevision.cmake
    BYPRODUCTS ${generated}/source_revision.h
    VERBATIM)
  add_dependencies(${target} ${target}_source_revision)
  target_include_directories(${target} PRIVATE ${generated})
endfunction()
