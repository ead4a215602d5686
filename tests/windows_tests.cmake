# Tests of the Windows build. The 64-bit build runs them under Wine (the emulator of the
# toolchain): one Wine prefix per build, made once by the first test, then shared. The 32-bit
# build is compiled and linked only; this machine cannot run it.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME MakeWinePrefix COMMAND wineboot -i)
  set_tests_properties(MakeWinePrefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 300)
endif()
