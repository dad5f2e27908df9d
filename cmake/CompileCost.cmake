# What keeps a cold build affordable: ccache, precompiled headers for the
# heavy third-party headers, and unity units (several source files compiled
# as one, so that the headers and templates they share are compiled once).

option(VELMORAN_PCH "Precompile the heavy third-party headers" ON)
option(VELMORAN_UNITY "Compile the groups of cmake/UnityGroups.cmake as one unit each" OFF)

# -DVELMORAN_LINKER=lld links with LLVM's linker (scripts/setup installs it):
# the sanitized test executables are large, and it links them several times
# faster than the GNU linker.
set(VELMORAN_LINKER "" CACHE STRING "The linker for -fuse-ld (empty: the compiler's own)")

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
  ${CMAKE_SOURCE_DIR}/Platform/Foundation/Json.hpp)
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

# velmoran_unity_group(<target> <id> <file>...): the files, paths from the
# source root, become one translation unit of <target>. The unit includes them
# by those paths (the root is on every include path), so its text is the same
# in every checkout and the compiler cache still hits between them. A file
# the target no longer has is passed over; files with flags of their own are
# never listed (scripts/unity-groups writes the list and checks that every
# group compiles together).
function(velmoran_unity_group target id)
  if(NOT VELMORAN_UNITY OR NOT TARGET ${target})
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(content "")
  set(members "")
  foreach(file IN LISTS ARGN)
    if("${CMAKE_SOURCE_DIR}/${file}" IN_LIST sources)
      string(APPEND content "#include \"${file}\"\n")
      list(APPEND members "${CMAKE_SOURCE_DIR}/${file}")
    endif()
  endforeach()
  list(LENGTH members count)
  if(count LESS 2)
    return()
  endif()
  set(unit "${CMAKE_BINARY_DIR}/unity/${target}/${id}.cpp")
  # Rewritten only when the group changes, so a configure rebuilds nothing.
  set(old "")
  if(EXISTS "${unit}")
    file(READ "${unit}" old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE "${unit}" "${content}")
  endif()
  list(REMOVE_ITEM sources ${members})
  set_property(TARGET ${target} PROPERTY SOURCES ${sources} "${unit}")
  # GCC takes an included .cpp for a header, and so warns of every type of
  # an anonymous namespace held by a type of its own file.
  set_source_files_properties("${unit}" TARGET_DIRECTORY ${target}
    PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
endfunction()
