# Build rules shared by every folder.

set(VX_WARNINGS -Wall -Wextra -Werror)

option(VORNELUX_SANITIZE "Build the host tree with AddressSanitizer and UBSan" ON)

if(VX_TREE STREQUAL host AND VORNELUX_SANITIZE)
  set(VX_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${VX_SANITIZE})
  add_link_options(${VX_SANITIZE})
endif()
if(WIN32)
  # Windows binaries run under Wine in the tests; the prefix lives in the build folder.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
endif()
add_compile_options(${VX_WARNINGS})

# Platform-neutral sources of a folder: every *.cpp but the *_win.cpp ones, which call Win32
# and so build only into the Windows trees.
function(vx_glob_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB neutral CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(FILTER neutral EXCLUDE REGEX "_win\\.cpp$")
    list(APPEND result ${neutral})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(vx_glob_win_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB win CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*_win.cpp)
    list(APPEND result ${win})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# One test executable per test file, registered with ctest as <folder>.<name>.
function(vx_add_test folder file)
  cmake_parse_arguments(T "" "" "LIBS;ARGS" ${ARGN})
  get_filename_component(stem ${file} NAME_WE)
  string(REGEX REPLACE "_(win)?test$" "" name ${stem})
  set(target test_${folder}_${name})
  add_executable(${target} ${file})
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest_main)
  if(WIN32)
    target_link_options(${target} PRIVATE -static)
  endif()
  add_test(NAME ${folder}.${name} COMMAND ${target} ${T_ARGS})
endfunction()
