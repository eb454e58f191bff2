# The shell's Windows tests run the real dialogs, so they link the program's resources (with one
# broken image of their own) and find the factory profile beside them, as the program does.
# They and the tests of the program itself make windows titled "Vornelux", which a starting
# copy of the program looks for. And a window that is shown takes the one desktop's foreground
# from every other process's, while some of these tests check which window is active. So the
# tests that show windows (the set-up wizard's too) take turns on the "desktop" lock.
if(VX_TREE STREQUAL win32)
  add_library(vx_test_resources OBJECT ${CMAKE_CURRENT_LIST_DIR}/test_images.rc)
  target_include_directories(vx_test_resources PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/resources
                                                       ${VX_IMAGES_DIR})
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/test_images.rc PROPERTIES
                              OBJECT_DEPENDS "${PROJECT_SOURCE_DIR}/resources/vornelux.rc;${CMAKE_CURRENT_LIST_DIR}/broken.png")
  add_dependencies(vx_test_resources vornelux_images)

  set(window_tests shell_start shell_loop shell_tray shell_exit main_window main_window_events update_check_window
                   device_settings_dialog device_settings_layout cars_overview_dialog control_learning_dialog)
  foreach(name IN LISTS window_tests ITEMS debug_view window_utils_win)
    target_sources(test_app_${name} PRIVATE $<TARGET_OBJECTS:vx_test_resources>)
    add_custom_command(TARGET test_app_${name} POST_BUILD
                       COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VX_FACTORY_PROFILE} $<TARGET_FILE_DIR:test_app_${name}>)
  endforeach()

  # The built program itself, started under Wine.
  add_executable(test_app_program ${CMAKE_CURRENT_LIST_DIR}/program_check.cpp)
  target_link_libraries(test_app_program PRIVATE vx_testsupport GTest::gtest_main)
  target_link_options(test_app_program PRIVATE -static)
  add_test(NAME app.program COMMAND test_app_program)
  set_tests_properties(app.program PROPERTIES ENVIRONMENT "VORNELUX_EXE=Z:$<TARGET_FILE:Vornelux>")
  add_dependencies(test_app_program Vornelux)

  foreach(name IN LISTS window_tests ITEMS program debug_view)
    set_tests_properties(app.${name} PROPERTIES RESOURCE_LOCK desktop)
  endforeach()
  # The instance count is tried on copies of the stand-in game.
  set_property(TEST app.shell_start APPEND PROPERTY ENVIRONMENT "VORNELUX_STAND_IN_GAME=Z:$<TARGET_FILE:stand_in_game>")
  add_dependencies(test_app_shell_start stand_in_game)
endif()
