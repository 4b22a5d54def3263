find_package(PkgConfig REQUIRED)
pkg_check_modules(RTMIDI REQUIRED IMPORTED_TARGET rtmidi)
list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/midi_out.cpp)
list(APPEND folder_libs PkgConfig::RTMIDI)

dimoria_test(midi_out_tests SOURCES midi_out_test.cpp
  LIBS dimoria_platform dimoria_platform_testkit)
