# How every plug-in module of every format is made: a MODULE library with no
# "lib" prefix, built as one edition, hidden symbols and exactly the exports
# its format's list names (<format>/exports.map, a version script, on ELF;
# <format>/exports.def on Windows, whose DLLs link everything statically and
# carry no time stamp).
#
#   lumeno_add_plugin_module(<target> EDITION <n> FORMAT <vst2|vst3|lv2|clap>
#                            OUTPUT_NAME <name> DIR <dir> SOURCES <source>...
#                            [SUFFIX <.ext>] [LINK <library>...])
function(lumeno_add_plugin_module target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "EDITION;FORMAT;OUTPUT_NAME;DIR;SUFFIX" "SOURCES;LINK")
  foreach(required EDITION FORMAT OUTPUT_NAME DIR SOURCES)
    if(NOT arg_${required})
      message(FATAL_ERROR "lumeno_add_plugin_module(${target}): ${required} missing")
    endif()
  endforeach()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "lumeno_add_plugin_module(${target}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(exports ${PROJECT_SOURCE_DIR}/${arg_FORMAT}/exports)

  add_library(${target} MODULE ${arg_SOURCES})
  target_compile_definitions(${target} PRIVATE LUMENO_EDITION=${arg_EDITION})
  target_link_libraries(${target} PRIVATE ${arg_LINK} lumeno_engine lumeno_plugin_code lumeno_module_runtime)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${arg_OUTPUT_NAME}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${arg_DIR})
  if(arg_SUFFIX)
    set_target_properties(${target} PROPERTIES SUFFIX ${arg_SUFFIX})
  endif()
  if(LUMENO_OS STREQUAL "windows")
    target_sources(${target} PRIVATE ${exports}.def)
    target_link_options(${target} PRIVATE -static -Wl,--no-insert-timestamp,--disable-auto-image-base)
  else()
    target_link_options(${target} PRIVATE -Wl,--version-script=${exports}.map -Wl,--no-undefined)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${exports}.map)
  endif()
endfunction()

# Installs a module twice: for a full installation (component plugins, under
# DESTINATION) and for the release ZIP (component package, under
# PACKAGE_DESTINATION). A module is loaded, never run: no executable bit
# (Debian asks the same).
#
#   lumeno_install_plugin_module(<target> DESTINATION <dir> PACKAGE_DESTINATION <dir>)
function(lumeno_install_plugin_module target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESTINATION;PACKAGE_DESTINATION" "")
  install(TARGETS ${target} LIBRARY DESTINATION ${arg_DESTINATION} COMPONENT plugins
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  install(TARGETS ${target} LIBRARY DESTINATION ${arg_PACKAGE_DESTINATION} COMPONENT package EXCLUDE_FROM_ALL
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  get_target_property(name ${target} OUTPUT_NAME)
  get_target_property(suffix ${target} SUFFIX)
  if(NOT suffix)
    set(suffix ${LUMENO_MODULE_SUFFIX})
  endif()
  if(arg_PACKAGE_DESTINATION STREQUAL ".")
    lumeno_package_file(${name}${suffix})
  else()
    lumeno_package_file(${arg_PACKAGE_DESTINATION}/${name}${suffix})
  endif()
endfunction()

# binutils' strip stamps a PE file with the current time unless
# SOURCE_DATE_EPOCH says otherwise; the linker wrote none. Without a stamp a
# stripped DLL (cpack, cmake --install --strip) is the same on every build,
# and since cpack dates the ZIP's entries by the same variable, so is the
# Windows package. Before any module's install rules, so that it holds for
# all of them.
if(LUMENO_OS STREQUAL "windows")
  set(lumeno_no_stamp [[
    if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
      set(ENV{SOURCE_DATE_EPOCH} 0)
    endif()]])
  install(CODE "${lumeno_no_stamp}" COMPONENT plugins)
  install(CODE "${lumeno_no_stamp}" COMPONENT package EXCLUDE_FROM_ALL)
endif()
