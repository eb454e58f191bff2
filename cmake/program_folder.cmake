# The program folder a user unpacks and runs: Vornelux.exe and the factory profile in bin/, and
# beside them "additional" with one folder per plug-in, where the set-up wizard looks for what it
# copies into games. The 64-bit plug-ins come from the 64-bit tree, which is built first.
if(NOT VX_TREE STREQUAL win32)
  return()
endif()

set(VX_ADDITIONAL_DIR ${PROJECT_BINARY_DIR}/bin/additional)
set(vx_laid_plugins)

# Lays one built plug-in under its folder in "additional".
function(vx_lay_plugin built folder)
  get_filename_component(name ${built} NAME)
  set(laid "${VX_ADDITIONAL_DIR}/${folder}/${name}")
  add_custom_command(OUTPUT ${laid}
                     COMMAND ${CMAKE_COMMAND} -E make_directory "${VX_ADDITIONAL_DIR}/${folder}"
                     COMMAND ${CMAKE_COMMAND} -E copy ${built} ${laid}
                     DEPENDS ${built} ${ARGN}
                     COMMENT "Laying ${name} in additional/${folder}")
  set(vx_laid_plugins ${vx_laid_plugins} ${laid} PARENT_SCOPE)
endfunction()

vx_lay_plugin(${PROJECT_BINARY_DIR}/plugins/proxy.dlo "Kart Racing PRO" proxy)
if(VORNELUX_WIN64_DIR)
  vx_lay_plugin(${VORNELUX_WIN64_DIR}/plugins/VorneluxPlugin_x64.dll "rFactorPro plugin")
  vx_lay_plugin(${VORNELUX_WIN64_DIR}/plugins/VorneluxPlugin_telemetry_x64.dll "ETS2 Plugin")
endif()
add_custom_target(vornelux_program_folder ALL DEPENDS ${vx_laid_plugins})
