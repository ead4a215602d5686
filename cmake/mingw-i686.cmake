# SPDX-License-Identifier: MIT
# 32-bit Windows executables: the ones a user gets, as real ASPI libraries are 32-bit. This
# machine cannot run them, so their tests are built but not run.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(YFS_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
