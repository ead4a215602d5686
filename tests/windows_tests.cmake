# SPDX-License-Identifier: MIT
# Tests of the Windows build. The 64-bit build runs them under Wine (the emulator of the
# toolchain): one Wine prefix per build, made once by the first test, then shared. The 32-bit
# build is compiled and linked only; this machine cannot run it.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME MakeWinePrefix COMMAND wineboot -i)
  set_tests_properties(MakeWinePrefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 300)
endif()

# The Windows platform layer against the system.
yfs_add_gtest(windows_platform_tests
  SOURCES platform/windows_platform_test.cpp windows/executable_manifest_test.cpp
  LIBRARIES yfs_platform yfs_drive)
target_compile_definitions(windows_platform_tests PRIVATE SIM_PROVIDER_DIR="$<TARGET_FILE_DIR:wnaspi32_sim>"
  UPDATER_EXE="$<TARGET_FILE:yfs-updater>" TOOL_EXE="$<TARGET_FILE:yfs-tool>")
add_dependencies(windows_platform_tests wnaspi32_sim yfs-updater yfs-tool)

# The packed executables end to end under Wine: both flash families' updaters flash their
# simulated drive, the tool reads the new revision, pack writes over an existing output, and a
# second console instance is refused.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME WindowsExecutablesUnderWine
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/road_test.sh $<TARGET_FILE:yfs-updater>
            $<TARGET_FILE:yfs-tool> $<TARGET_FILE:wnaspi32_sim>)
  set_tests_properties(WindowsExecutablesUnderWine PROPERTIES
    ENVIRONMENT "${YFS_TEST_ENVIRONMENT}" FIXTURES_REQUIRED wine_prefix TIMEOUT 300)
endif()
