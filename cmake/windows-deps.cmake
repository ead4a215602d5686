# SPDX-License-Identifier: MIT
# What a Windows cross build takes from the host: the header-only CLI11 and nlohmann-json through
# a folder that holds only them (the host's other headers must not reach the cross compiler), and
# GoogleTest built from Debian's sources with the cross compiler. No Google Benchmark.
set(YFS_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${YFS_HOST_HEADERS})
foreach(dir CLI nlohmann)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/install-deps.sh")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${YFS_HOST_HEADERS}/${dir} SYMBOLIC)
endforeach()
add_library(yfs_host_headers INTERFACE)
target_include_directories(yfs_host_headers SYSTEM INTERFACE ${YFS_HOST_HEADERS})
add_library(CLI11::CLI11 ALIAS yfs_host_headers)
add_library(nlohmann_json::nlohmann_json ALIAS yfs_host_headers)

function(yfs_add_cross_googletest)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  # GoogleTest is not ours to keep warning-free.
  set(CMAKE_CXX_FLAGS "${CMAKE_CXX_FLAGS} -w")
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest names its targets GTest::gtest and GTest::gtest_main itself.
endfunction()
