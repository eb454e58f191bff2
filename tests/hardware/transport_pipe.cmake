# The Windows HID transport's own write and read logic, driven on an overlapped named pipe
# under Wine. It links the real transport, so it stays out of the globbed tests, which link
# the simulated bus in its place.
if(VX_TREE STREQUAL win32)
  add_executable(test_hardware_transport_pipe ${CMAKE_CURRENT_LIST_DIR}/hid_transport_pipe_check.cpp
                                              ${PROJECT_SOURCE_DIR}/hardware/hid_transport_win.cpp)
  target_link_libraries(test_hardware_transport_pipe PRIVATE vornelux_core GTest::gtest_main)
  target_link_options(test_hardware_transport_pipe PRIVATE -static)
  add_test(NAME hardware.transport_pipe COMMAND test_hardware_transport_pipe)
endif()
