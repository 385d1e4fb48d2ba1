# Read by CTest as it starts (add_gtest_suites in tests/CMakeLists.txt): lists the suites of the
# GoogleTest executable `executable` and adds one test for each, `prefix`.SUITE, that runs the
# suite's cases in one process.
execute_process(COMMAND "${executable}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  # A test that fails as the listing did, rather than no tests at all.
  add_test("${prefix}.ListsItsTests" "${executable}" --gtest_list_tests)
  return()
endif()
# A suite's line starts at the line's start ("Suite." or "Prefix/Suite.  # TypeParam = ..."),
# its cases' lines are indented.
string(REGEX MATCHALL "(^|\n)[^ \n.]+\\." suites "${listing}")
foreach(suite IN LISTS suites)
  string(REGEX REPLACE "[\n.]" "" suite "${suite}")
  add_test("${prefix}.${suite}" "${executable}" "--gtest_filter=${suite}.*")
endforeach()
