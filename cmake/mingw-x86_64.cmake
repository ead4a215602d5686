# SPDX-License-Identifier: MIT
# 64-bit Windows executables; the tests run them under Wine.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(YFS_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
