# One static library per source folder. Every folder states which other folders it
# uses; tovalune_check_module_cycles() fails the configure step when those edges form
# a cycle, so the architecture stays a layered graph.

set_property(GLOBAL PROPERTY TOVALUNE_MODULES "")

# tovalune_module(<name> [DEPS <module>...] [LIBS <imported target>...])
# Sources are the .cpp files in the calling folder (not its subfolders).
function(tovalune_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  set(target tovalune_${name})
  list(FILTER sources INCLUDE REGEX "\\.(cpp|qrc)$")
  if(sources)
    add_library(${target} STATIC ${sources})
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    set(scope PUBLIC)
  else()
    # Header-only folder (value types only).
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} ${scope} ${PROJECT_SOURCE_DIR}/src)
  foreach(dep IN LISTS ARG_DEPS)
    target_link_libraries(${target} ${scope} tovalune_${dep})
  endforeach()
  target_link_libraries(${target} ${scope} ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY TOVALUNE_MODULES ${name})
  set_property(GLOBAL PROPERTY TOVALUNE_DEPS_${name} ${ARG_DEPS})
endfunction()

function(_tovalune_visit name path)
  get_property(state GLOBAL PROPERTY TOVALUNE_VISIT_${name})
  if(state STREQUAL "active")
    message(FATAL_ERROR "Module dependency cycle: ${path} -> ${name}")
  elseif(state STREQUAL "done")
    return()
  endif()
  set_property(GLOBAL PROPERTY TOVALUNE_VISIT_${name} active)
  get_property(deps GLOBAL PROPERTY TOVALUNE_DEPS_${name})
  foreach(dep IN LISTS deps)
    _tovalune_visit(${dep} "${path} -> ${name}")
  endforeach()
  set_property(GLOBAL PROPERTY TOVALUNE_VISIT_${name} done)
endfunction()

function(tovalune_check_module_cycles)
  get_property(modules GLOBAL PROPERTY TOVALUNE_MODULES)
  foreach(module IN LISTS modules)
    _tovalune_visit(${module} "")
  endforeach()
endfunction()

# tovalune_test_suite(<folder> LIBS <targets>... [DISPLAY_TESTS <gtest filter>])
# One executable per top-level folder; tests are named "<folder>.<Suite>.<Case>".
# DISPLAY_TESTS: the tests that start an X server of their own (and a tray host) and
# click on it; ctest runs them one at a time, so they do not compete for a busy machine.
function(tovalune_test_suite folder)
  cmake_parse_arguments(ARG "" "DISPLAY_TESTS" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
  if(NOT sources)
    return()
  endif()
  set(target test_${folder})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} tovalune_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  # Screenshots and other artefacts for people to look at go to the build tree's
  # test-artifacts/<folder>/ (see tests/support/test_artifacts.h), never into the checkout.
  set(discovery TEST_PREFIX "${folder}." DISCOVERY_TIMEOUT 60)
  set(properties TIMEOUT 300 ENVIRONMENT "TOVALUNE_TEST_ARTIFACTS_DIR=${PROJECT_BINARY_DIR}/test-artifacts")
  if(ARG_DISPLAY_TESTS)
    gtest_discover_tests(${target} ${discovery} TEST_FILTER "-${ARG_DISPLAY_TESTS}" PROPERTIES ${properties})
    gtest_discover_tests(${target} ${discovery} TEST_FILTER "${ARG_DISPLAY_TESTS}"
                         PROPERTIES ${properties} RESOURCE_LOCK tovalune_x_display)
  else()
    gtest_discover_tests(${target} ${discovery} PROPERTIES ${properties})
  endif()
endfunction()
