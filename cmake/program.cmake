# The main program's code as libraries: vornelux_core holds every platform-neutral source
# (built in every tree, so the host tree tests it under the sanitizers), vornelux_platform the
# Win32 edges of the 32-bit program. The HID transport and the program entry are in neither,
# so that tests can link the simulated bus in the transport's place.
set(VX_PROGRAM_DIRS app settings games hardware shared)
set(VX_PROGRAM_ONLY_SOURCES
  ${PROJECT_SOURCE_DIR}/app/main_win.cpp
  ${PROJECT_SOURCE_DIR}/hardware/hid_transport_win.cpp)
set(VX_SYSTEM_LIBS user32 gdi32 comctl32 shell32 advapi32 crypt32 ws2_32 setupapi hid ole32
                   windowscodecs comdlg32 uuid dinput8 dxguid wintrust)

vx_glob_sources(core_sources ${VX_PROGRAM_DIRS})
add_library(vornelux_core STATIC ${core_sources})
target_link_libraries(vornelux_core PUBLIC vx_shared tinyxml2::tinyxml2 CURL::libcurl)
if(WIN32)
  # Neutral files may hold a small #ifdef _WIN32 branch (log, clock, mutexes, secrets).
  target_link_libraries(vornelux_core PUBLIC ${VX_SYSTEM_LIBS})
endif()

vx_glob_win_sources(win_sources ${VX_PROGRAM_DIRS})
list(REMOVE_ITEM win_sources ${VX_PROGRAM_ONLY_SOURCES})
if(VX_TREE STREQUAL win32 AND win_sources)
  add_library(vornelux_platform STATIC ${win_sources})
  target_link_libraries(vornelux_platform PUBLIC vornelux_core ${VX_SYSTEM_LIBS})
  # Neutral code calls Win32 edges too (the UI-command bridge calls its window half), so the
  # two archives need each other; CMake repeats a cycle of static libraries on the link line,
  # often enough for the chains between them (the shell's table names the update check, which
  # names its neutral half, and so on).
  target_link_libraries(vornelux_core PUBLIC vornelux_platform)
  set_property(TARGET vornelux_core vornelux_platform PROPERTY LINK_INTERFACE_MULTIPLICITY 4)
elseif(WIN32)
  add_library(vornelux_platform INTERFACE)
  target_link_libraries(vornelux_platform INTERFACE vornelux_core ${VX_SYSTEM_LIBS})
else()
  add_library(vornelux_platform INTERFACE)
  target_link_libraries(vornelux_platform INTERFACE vornelux_core)
endif()

if(VX_TREE STREQUAL win32)
  # The resources: dialogs, menu, manifest, and the images that make_images.py draws into the
  # build tree at build time.
  enable_language(RC)
  set(VX_IMAGES_DIR ${PROJECT_BINARY_DIR}/resources)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  # The script names what it draws; a change of the script configures again.
  execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/resources/make_images.py --list
                  OUTPUT_VARIABLE vx_image_names OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/make_images.py)
  string(REPLACE "\n" ";" vx_image_names "${vx_image_names}")
  list(TRANSFORM vx_image_names PREPEND ${VX_IMAGES_DIR}/ OUTPUT_VARIABLE vx_images)
  add_custom_command(OUTPUT ${vx_images}
                     COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/resources/make_images.py ${VX_IMAGES_DIR}
                     DEPENDS ${PROJECT_SOURCE_DIR}/resources/make_images.py
                     COMMENT "Drawing the program's images")
  add_custom_target(vornelux_images DEPENDS ${vx_images})
  add_library(vornelux_resources OBJECT ${PROJECT_SOURCE_DIR}/resources/vornelux.rc)
  target_include_directories(vornelux_resources PRIVATE ${PROJECT_SOURCE_DIR}/resources ${VX_IMAGES_DIR})
  set_source_files_properties(${PROJECT_SOURCE_DIR}/resources/vornelux.rc PROPERTIES
                              OBJECT_DEPENDS "${vx_images};${PROJECT_SOURCE_DIR}/resources/vornelux.manifest")
  add_dependencies(vornelux_resources vornelux_images)
  # The factory profile lies beside the program.
  set(VX_FACTORY_PROFILE ${PROJECT_SOURCE_DIR}/resources/settings.default)

  set(program_sources)
  foreach(source IN LISTS VX_PROGRAM_ONLY_SOURCES)
    if(EXISTS ${source})
      list(APPEND program_sources ${source})
    endif()
  endforeach()
  add_executable(Vornelux WIN32 ${program_sources} $<TARGET_OBJECTS:vornelux_resources>)
  target_link_libraries(Vornelux PRIVATE vornelux_platform)
  add_custom_command(TARGET Vornelux POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VX_FACTORY_PROFILE} $<TARGET_FILE_DIR:Vornelux>)
  target_link_options(Vornelux PRIVATE -static)
  set_target_properties(Vornelux PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endif()
