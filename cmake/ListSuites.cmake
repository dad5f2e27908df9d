# cmake -P ListSuites.cmake: writes the CTest registration of one GoogleTest
# executable, one test per suite. Run after each link of the executable.
#   TEST_EXECUTABLE  the executable
#   PREFIX           put before each suite's name (suites of two executables
#                    may share a name)
#   OUTPUT           the file to write
#   ENVIRONMENT      the tests' environment (a list of NAME=value)
#   TIMEOUT          seconds the listing may take

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  TIMEOUT ${TIMEOUT})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${status}):\n${errors}${listing}")
endif()

# A suite's line is the only one that starts without a space: "Suite." or
# "Prefix/Suite/0.  # TypeParam = ..." for typed suites.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()

set(content "")
foreach(suite IN LISTS suites)
  set(name "${PREFIX}${suite}")
  string(APPEND content
    "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT [==[${ENVIRONMENT}]==])\n")
endforeach()
file(WRITE "${OUTPUT}" "${content}")
