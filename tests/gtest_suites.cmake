# Read by CTest as it starts (add_gtest_suites in tests/CMakeLists.txt): lists the suites of the
# GoogleTest executable `executable` and adds one test for each, `prefix`.SUITE, that runs the
# suite's cases in one process; for each case of a suite in `long_suites` one test,
# `prefix`.SUITE.CASE, with a cost that makes CTest start it early.
execute_process(COMMAND "${executable}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  # A test that fails as the listing did, rather than no tests at all.
  add_test("${prefix}.ListsItsTests" "${executable}" --gtest_list_tests)
  return()
endif()
# A suite's line starts at the line's start ("Suite." or "Prefix/Suite.  # TypeParam = ..."),
# its cases' lines are indented ("  Case" or "  Prefix/Case  # GetParam() = ...").
# Characters that mean something in a CMake list appear only in the comments.
string(REGEX REPLACE "[][;]" "_" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
set(long -1)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ .]+)\\.")
    set(suite "${CMAKE_MATCH_1}")
    list(FIND long_suites "${suite}" long)
    if(long EQUAL -1)
      add_test("${prefix}.${suite}" "${executable}" "--gtest_filter=${suite}.*")
    endif()
  elseif(line MATCHES "^  ([^ ]+)" AND NOT long EQUAL -1)
    set(name "${prefix}.${suite}.${CMAKE_MATCH_1}")
    add_test("${name}" "${executable}" "--gtest_filter=${suite}.${CMAKE_MATCH_1}")
    set_tests_properties("${name}" PROPERTIES COST 1000)
  endif()
endforeach()
