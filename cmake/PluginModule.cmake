# How every plug-in module of every format is made: a MODULE library with no
# "lib" prefix, built as one edition, hidden symbols and exactly the exports
# its format's list names (a version script on ELF, a .def file on Windows,
# whose DLLs link everything statically and carry no time stamp).
#
#   lumeno_plugin_module(TARGET EDITION OUTPUT_NAME OUTPUT_DIR EXPORTS_MAP EXPORTS_DEF)
function(lumeno_plugin_module target edition output_name output_dir exports_map exports_def)
  target_compile_definitions(${target} PRIVATE LUMENO_EDITION=${edition})
  target_link_libraries(${target} PRIVATE lumeno_engine lumeno_plugin_code lumeno_module_runtime)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${output_name}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${output_dir})
  if(WIN32)
    target_sources(${target} PRIVATE ${exports_def})
    target_link_options(${target} PRIVATE -static -Wl,--no-insert-timestamp,--disable-auto-image-base)
  else()
    target_link_options(${target} PRIVATE -Wl,--version-script=${exports_map} -Wl,--no-undefined)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${exports_map})
  endif()
endfunction()

# binutils' strip stamps a PE file with the current time unless
# SOURCE_DATE_EPOCH says otherwise; the linker wrote none. Without a stamp a
# stripped DLL (cpack, cmake --install --strip) is the same on every build,
# and since cpack dates the ZIP's entries by the same variable, so is the
# Windows package. Before any module's install rules, so that it holds for
# all of them.
if(WIN32)
  set(lumeno_no_stamp [[
    if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
      set(ENV{SOURCE_DATE_EPOCH} 0)
    endif()]])
  install(CODE "${lumeno_no_stamp}" COMPONENT plugins)
  install(CODE "${lumeno_no_stamp}" COMPONENT package EXCLUDE_FROM_ALL)
endif()
