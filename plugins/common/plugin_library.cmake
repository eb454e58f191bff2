# A plug-in library under the exact file name its game loads, in <tree>/plugins, with the
# compiler's run-time linked in so that it needs no DLL beside the system's.
function(vx_plugin_library target name suffix)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${name}
    SUFFIX ${suffix}
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/plugins
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
endfunction()
