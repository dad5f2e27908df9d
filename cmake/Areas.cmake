# velmoran_area(<target> <dir> [RECURSE] [EXCLUDE file...] [LINKS args...]):
# a static library of every .cpp in <dir> (and its sub-folders with RECURSE),
# globbed so that new files need no edit here. LINKS is handed to
# target_link_libraries (PUBLIC/PRIVATE keywords and all). Areas without
# sources yet make no target.
function(velmoran_area target dir)
  cmake_parse_arguments(ARG "RECURSE" "" "EXCLUDE;LINKS" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  endif()
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${dir}/${ex})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_link_libraries(${target} PUBLIC velmoran_options)
  velmoran_use_lib_pch(${target})
  if(ARG_LINKS)
    target_link_libraries(${target} ${ARG_LINKS})
  endif()
endfunction()

# velmoran_tests(<name> <dir> <libs...>): one GoogleTest executable of every
# .cpp in <dir>, registered with CTest, on the shared test precompiled header.
function(velmoran_tests name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  velmoran_test_code(${name})
  target_link_libraries(${name} PRIVATE velmoran_test_support ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  velmoran_use_test_pch(${name})
  velmoran_suite_tests(${name}
    ENVIRONMENT "VELMORAN_HELPER_BINARY=$<TARGET_FILE:VelmoranHelper>")
endfunction()

# velmoran_suite_tests(<target> [ENVIRONMENT NAME=value...]): registers the
# GoogleTest suites of <target> as CTest tests, up to sixteen suites to a test
# and the slow suites of VELMORAN_SUITES_ALONE one each, named after the
# executable and the suites ("kit_engine.AskText,Choosing"; one case: the
# executable with --gtest_filter). One process per case, or even per suite,
# cost a sanitizer build's start-up and leak scan many times over what the
# cases themselves take: about three quarters of a second of processor time
# for a process that runs nothing, so sixteen quick suites share one. The
# suites are listed after each link, as gtest_discover_tests does.
function(velmoran_suite_tests target)
  cmake_parse_arguments(ARG "" "" "ENVIRONMENT" ${ARGN})
  set(listing "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  string(REGEX REPLACE "^test_" "" prefix ${target})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
      -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
      -D "OUTPUT=${listing}"
      -D "PREFIX=${prefix}."
      -D "ENVIRONMENT=${ARG_ENVIRONMENT}"
      -D TIMEOUT=60
      -D BATCH=16
      -D "ALONE=${VELMORAN_SUITES_ALONE}"
      -P ${CMAKE_SOURCE_DIR}/cmake/ListSuites.cmake
    BYPRODUCTS ${listing}
    VERBATIM)
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(WRITE ${include}
    "if(EXISTS [==[${listing}]==])\n"
    "  include([==[${listing}]==])\n"
    "else()\n"
    "  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()
