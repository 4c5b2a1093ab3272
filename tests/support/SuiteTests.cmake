# Run after a GoogleTest executable is built: writes CTEST_FILE with one
# test per suite of TEST_EXECUTABLE, which runs that suite in a process of
# its own. The suite's number of tests is its cost, so that a fresh build,
# which has no timings yet, starts the large suites first.
#   cmake -D TEST_EXECUTABLE=path -D CTEST_FILE=path -D TIMEOUT=seconds
#         -D SKIP_CODE=code -P SuiteTests.cmake
execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} could not list its tests (${result}):\n${errors}")
endif()

# The listing names a suite on a line of its own ("Suite." or, for value-
# parameterised ones, "Prefix/Suite."), then its tests indented below.
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #]+)\\.")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(count_${suite} 0)
  elseif(line MATCHES "^  [^ ]" AND DEFINED suite)
    math(EXPR count_${suite} "${count_${suite}} + 1")
  endif()
endforeach()

set(script "")
foreach(suite IN LISTS suites)
  string(APPEND script
    "add_test([==[${suite}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${suite}]==] PROPERTIES TIMEOUT ${TIMEOUT}"
    " SKIP_RETURN_CODE ${SKIP_CODE} COST ${count_${suite}})\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
