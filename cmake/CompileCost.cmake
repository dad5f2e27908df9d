# What keeps a cold build affordable: ccache, precompiled headers for the
# heavy third-party headers, and (optionally) unity builds of the tests.

option(VELMORAN_PCH "Precompile the heavy third-party headers" ON)
option(VELMORAN_UNITY "Build each test executable as a unity build" OFF)
set(VELMORAN_UNITY_BATCH 8 CACHE STRING "Test files per unity translation unit")

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # A precompiled header is only cacheable when ccache may ignore the
  # __DATE__/__TIME__ and macro checks it cannot see through; the header's own
  # content is still hashed, so a change to it is never missed. Set here
  # rather than in a config file so every build of this tree behaves alike.
  set(CMAKE_CXX_COMPILER_LAUNCHER
    ${CMAKE_COMMAND} -E env
    "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
    ${CCACHE_PROGRAM})
endif()

# The library code's precompiled header: the standard headers nearly every file
# includes and the JSON library. One header is built once and reused by every
# library target (they share one set of flags through velmoran_options).
set(VELMORAN_LIB_PCH
  <algorithm> <chrono> <functional> <map> <memory> <mutex> <optional>
  <string> <string_view> <utility> <vector>
  <nlohmann/json.hpp>)
# The tests': the same plus GoogleTest and GoogleMock.
set(VELMORAN_TEST_PCH ${VELMORAN_LIB_PCH} <gtest/gtest.h> <gmock/gmock.h>)

# velmoran_use_lib_pch(<target>): the target reuses the library header.
function(velmoran_use_lib_pch target)
  if(VELMORAN_PCH AND TARGET ${target})
    target_precompile_headers(${target} REUSE_FROM velmoran_lib_pch)
  endif()
endfunction()

# velmoran_use_test_pch(<target>): the target reuses the test header, which
# the test support library builds.
function(velmoran_use_test_pch target)
  if(VELMORAN_PCH)
    target_precompile_headers(${target} REUSE_FROM velmoran_test_support)
  endif()
endfunction()
