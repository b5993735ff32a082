# Run after the unit tests are built: lists their suites and writes OUTPUT, which gives
# ctest one test a suite, unit.SUITE, running the suite's cases in one process. A process
# a case spent more time starting than the cases spent running.
#   cmake -DTEST_BINARY=... -DOUTPUT=... [-DENVIRONMENT=...] -P unit_suites.cmake
execute_process(COMMAND ${TEST_BINARY} --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TEST_BINARY} --gtest_list_tests failed: ${status}")
endif()

set(tests "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # A suite's line starts in the first column and ends with its dot (and a comment on the
  # type of a typed or parameterised suite); its cases are indented below it.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite ${CMAKE_MATCH_1})
    string(APPEND tests "add_test([=[unit.${suite}]=] [=[${TEST_BINARY}]=] [=[--gtest_filter=${suite}.*]=])\n")
    if(ENVIRONMENT)
      string(APPEND tests "set_tests_properties([=[unit.${suite}]=] PROPERTIES ENVIRONMENT [=[${ENVIRONMENT}]=])\n")
    endif()
  endif()
endforeach()
file(WRITE ${OUTPUT} "${tests}")
