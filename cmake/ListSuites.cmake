# cmake -P ListSuites.cmake: writes the CTest registration of one GoogleTest
# executable, a few suites to a test. Run after each link of the executable.
#   TEST_EXECUTABLE  the executable
#   PREFIX           put before each test's name (suites of two executables
#                    may share a name)
#   OUTPUT           the file to write
#   ENVIRONMENT      the tests' environment (a list of NAME=value)
#   TIMEOUT          seconds the listing may take
#   BATCH            suites that share one test process
#   ALONE            a regular expression: suites it matches in full have a
#                    test of their own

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

# A sanitized executable's start and leak scan cost about half a second of
# processor time, more than most suites themselves; so quick suites share a
# process, while slow ones (they start the product's programs or play whole
# scripts) keep one each, so that no test comes near the time limit. A test is
# named after its suites: "kit_engine.AskText,Choosing".
set(content "")
# A test that has a process of its own is a slow one: its cost makes CTest
# start it before the quick batches, which then fill the last minutes instead
# of one long test running alone at the end.
function(register_suites cost)
  list(JOIN ARGN "," joined)
  list(JOIN ARGN ".*:" filter)
  set(name "${PREFIX}${joined}")
  string(APPEND content
    "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}.*]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT [==[${ENVIRONMENT}]==] COST ${cost})\n")
  set(content "${content}" PARENT_SCOPE)
endfunction()
if(NOT BATCH)
  set(BATCH 1)
endif()
set(batch)
foreach(suite IN LISTS suites)
  if(ALONE AND suite MATCHES "^(${ALONE})$")
    register_suites(10 ${suite})
    continue()
  endif()
  list(APPEND batch "${suite}")
  list(LENGTH batch count)
  if(count GREATER_EQUAL BATCH)
    register_suites(1 ${batch})
    set(batch)
  endif()
endforeach()
if(batch)
  register_suites(1 ${batch})
endif()
file(WRITE "${OUTPUT}" "${content}")
