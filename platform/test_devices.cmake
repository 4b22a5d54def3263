# Pty pairs, FIFOs and temporary directories for tests; never linked into
# the console.
add_library(dimoria_platform_testkit STATIC ${CMAKE_CURRENT_SOURCE_DIR}/test_devices.cpp)
