# The G923 path on the real Win32 edge under Wine: DirectInput as it is (no game controllers
# attached) and our own library in place of the vendor's wheel SDK, which the loader is
# pointed at by its absolute path.
if(VX_TREE STREQUAL win32)
  add_library(fake_wheel_sdk SHARED ${CMAKE_CURRENT_LIST_DIR}/fake_wheel_sdk.cpp)
  set_target_properties(fake_wheel_sdk PROPERTIES PREFIX "")
  target_link_options(fake_wheel_sdk PRIVATE -static)

  add_executable(test_hardware_wheel_sdk ${CMAKE_CURRENT_LIST_DIR}/hid_wheel_sdk_check.cpp)
  target_link_libraries(test_hardware_wheel_sdk PRIVATE vx_testsupport GTest::gtest_main)
  target_link_options(test_hardware_wheel_sdk PRIVATE -static)
  add_dependencies(test_hardware_wheel_sdk fake_wheel_sdk)
  add_test(NAME hardware.wheel_sdk COMMAND test_hardware_wheel_sdk)
  set_tests_properties(hardware.wheel_sdk PROPERTIES
                       ENVIRONMENT "VORNELUX_FAKE_WHEEL_SDK=Z:$<TARGET_FILE:fake_wheel_sdk>")
endif()
