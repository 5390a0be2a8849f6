# cmake -DSOURCE_DIR=<checkout> -DOUTPUT=<header> -P WriteSourceRevision.cmake
# Writes the checkout's HEAD revision into the header, empty without git or outside a
# checkout. The header is rewritten only when the revision changed, so an unchanged
# revision rebuilds nothing.
set(revision "")
find_program(GIT_EXECUTABLE git)
if(GIT_EXECUTABLE)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse HEAD
                  OUTPUT_VARIABLE revision RESULT_VARIABLE result
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT result EQUAL 0 OR NOT revision MATCHES "^[0-9a-f]+$")
    set(revision "")
  endif()
endif()
set(content "#pragma once\n\n// Written at every build by cmake/WriteSourceRevision.cmake.\n\nnamespace tovalune::build_settings {\n\ninline constexpr char kSourceRevision[] = \"${revision}\";\n\n} // namespace tovalune::build_settings\n")
set(existing "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} existing)
endif()
if(NOT existing STREQUAL content)
  file(WRITE ${OUTPUT} "${content}")
endif()
