# Run by CTest (through each test program's include file) when the program
# is newer than its list: one CTest entry per test suite, which runs each
# of the suite's tests alone in a fresh copy of the program (--alone, see
# test_main.cpp).
function(korrin_discover_suites program list_file work_dir labels seconds)
  get_filename_component(name "${program}" NAME)
  execute_process(COMMAND "${program}" --gtest_list_tests
                  WORKING_DIRECTORY "${work_dir}" OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  set(content "")
  if(NOT status EQUAL 0)
    # The entry runs the program plainly, so that its failure shows.
    string(APPEND content "add_test([=[${name}]=] \"${program}\")\n")
    string(APPEND content "set_tests_properties([=[${name}]=] PROPERTIES WORKING_DIRECTORY \"${work_dir}\" LABELS \"${labels}\")\n")
    file(WRITE "${list_file}" "${content}")
    return()
  endif()
  # Parameter notes ("  # GetParam() = ...") go first: brackets in them
  # would hold CMake's list apart.
  string(REGEX REPLACE "  #[^\n]*" "" listing "${listing}")
  string(REPLACE ";" "" listing "${listing}")
  string(REPLACE "[" "" listing "${listing}")
  string(REPLACE "]" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suite "")
  set(count 0)
  set(suites "")
  set(counts "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.")
      if(NOT suite STREQUAL "")
        list(APPEND suites "${suite}")
        list(APPEND counts ${count})
      endif()
      set(suite "${CMAKE_MATCH_1}")
      set(count 0)
    elseif(line MATCHES "^  [^ ]")
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  if(NOT suite STREQUAL "")
    list(APPEND suites "${suite}")
    list(APPEND counts ${count})
  endif()
  foreach(suite count IN ZIP_LISTS suites counts)
    # Each test has `seconds` of its own (the program ends it then); the
    # entry as a whole is only bounded against the runner itself hanging.
    math(EXPR limit "${seconds} * ${count} + 60")
    set(entry "${name}/${suite}")
    string(APPEND content "add_test([=[${entry}]=] \"${program}\" --alone --alone_limit=${seconds} [==[--gtest_filter=${suite}.*]==] --gtest_also_run_disabled_tests)\n")
    string(APPEND content "set_tests_properties([=[${entry}]=] PROPERTIES WORKING_DIRECTORY \"${work_dir}\" LABELS \"${labels}\" TIMEOUT ${limit})\n")
  endforeach()
  file(WRITE "${list_file}" "${content}")
endfunction()
