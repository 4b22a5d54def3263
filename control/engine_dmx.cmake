# The engine's output over a real sACN transport, dissected by tshark.
dimoria_test(engine_dmx_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/engine_dmx_test.cpp
          ${CMAKE_SOURCE_DIR}/platform/dmx_test_support.cpp
  LIBS dimoria_control dimoria_engine dimoria_platform)
