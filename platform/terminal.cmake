# The screen and keyboard: key decoding, colours, cell rendering, the
# screen font, the headless terminal and the ncurses terminal.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NCURSESW REQUIRED IMPORTED_TARGET ncursesw)

list(APPEND folder_sources
  ${CMAKE_CURRENT_SOURCE_DIR}/key_decoder.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/palette.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/cell_text.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/screen_font.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/sim_terminal.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ncurses_terminal.cpp)
list(APPEND folder_libs PkgConfig::NCURSESW)

dimoria_test(terminal_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/key_decoder_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/palette_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/cell_text_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/screen_font_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/sim_terminal_test.cpp
  LIBS dimoria_platform)
