list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/serial_ports.cpp)

dimoria_test(serial_ports_tests SOURCES serial_ports_test.cpp
  LIBS dimoria_platform dimoria_platform_testkit)
