# tovalune_commit_count(<source folder> <variable>) sets <variable> to the number of commits up
# to HEAD when <source folder> is the top folder of a git checkout: a build number that grows
# with every commit. Empty without git, outside a checkout, or for sources unpacked somewhere
# inside another checkout.
# As a script it prints that number: cmake -DSOURCE_DIR=<folder> -P CommitCount.cmake
function(tovalune_commit_count source_dir variable)
  set(count "")
  find_program(GIT_EXECUTABLE git)
  if(GIT_EXECUTABLE AND IS_DIRECTORY "${source_dir}")
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${source_dir} rev-parse --show-toplevel
                    OUTPUT_VARIABLE top RESULT_VARIABLE result
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(result EQUAL 0 AND NOT top STREQUAL "")
      file(REAL_PATH "${source_dir}" source_path)
      file(REAL_PATH "${top}" top_path)
      if(source_path STREQUAL top_path)
        execute_process(COMMAND ${GIT_EXECUTABLE} -C ${source_dir} rev-list --count HEAD
                        OUTPUT_VARIABLE counted RESULT_VARIABLE result
                        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(result EQUAL 0 AND counted MATCHES "^[1-9][0-9]*$")
          set(count ${counted})
        endif()
      endif()
    endif()
  endif()
  set(${variable} "${count}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  tovalune_commit_count("${SOURCE_DIR}" count)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${count}")
endif()
