# Where the editions are installed (editions 1 and 2 share a file name, so
# each has a folder of its own).
#
# A full `cmake --install <build> [--prefix <prefix>]` (under DESTDIR when
# that is set) puts them in
#   <prefix>/${LUMENO_INSTALL_PLUGINDIR}/edition{1,2,3}/   (lib/vst/lumeno)
# next to whatever else the project installs (cmake/InstallDirs.cmake);
# lumeno-render, installed in <prefix>/bin, looks for them there. The Debian
# packages are made from the same rules (cmake/DebianPackages.cmake).
#
# The component "package" is the release layout, and what cpack zips (as
# lumeno-<version>-<platform>.zip, platform one of linux-x86_64, linux-i686,
# windows-x86, windows-x64); `--component package` installs it into any
# folder, a host's plug-in folder for instance:
#   <prefix>/edition1/Lumeno.<so|dll>
#   <prefix>/edition2/Lumeno.<so|dll>
#   <prefix>/edition3/lumeno_ver2.<so|dll>
#   <prefix>/INSTALL.txt                   where to put them

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(LUMENO_PACKAGE_PLATFORM windows-x86)
  else()
    set(LUMENO_PACKAGE_PLATFORM windows-x64)
  endif()
  set(lumeno_suffix dll)
elseif(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
  set(LUMENO_PACKAGE_PLATFORM linux-i686)
  set(lumeno_suffix so)
else()
  set(LUMENO_PACKAGE_PLATFORM linux-${CMAKE_SYSTEM_PROCESSOR})
  set(lumeno_suffix so)
endif()

foreach(edition 1 2 3)
  # A module is loaded, never run: no executable bit (Debian asks the same).
  install(TARGETS lumeno_edition${edition}
          LIBRARY DESTINATION ${LUMENO_INSTALL_PLUGINDIR}/edition${edition} COMPONENT plugins
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  install(TARGETS lumeno_edition${edition}
          LIBRARY DESTINATION edition${edition} COMPONENT package EXCLUDE_FROM_ALL)
endforeach()

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(lumeno_bits "32-bit (x86)")
    set(lumeno_other_bits "64-bit")
    set(lumeno_folder [=[C:\Program Files (x86)\VSTPlugins (C:\Program Files\VSTPlugins
on 32-bit Windows)]=])
  else()
    set(lumeno_bits "64-bit (x64)")
    set(lumeno_other_bits "32-bit")
    set(lumeno_folder [=[C:\Program Files\VSTPlugins or
C:\Program Files\Steinberg\VSTPlugins]=])
  endif()
  set(lumeno_where "Copy the edition folders into a folder your host scans for VST 2 plug-ins,
for instance ${lumeno_folder}, or add this folder to the
host's plug-in folders. Then let the host rescan its plug-ins.")
else()
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(lumeno_bits "32-bit (i686)")
    set(lumeno_other_bits "64-bit")
  else()
    set(lumeno_bits "64-bit (${CMAKE_SYSTEM_PROCESSOR})")
    set(lumeno_other_bits "32-bit")
  endif()
  set(lumeno_where [=[
Copy the edition folders into ~/.vst (for yourself) or /usr/local/lib/vst
(for every user), or add this folder to the host's VST plug-in folders
(many hosts also read the VST_PATH environment variable). Then let the host
rescan its plug-ins.]=])
endif()

# The LV2 bundles (lv2/CMakeLists.txt), where the build has them.
set(lumeno_lv2_text "")
if(TARGET lumeno_lv2_edition1)
  set(lumeno_lv2_text [=[

  lumeno-edition1.lv2/         edition 1 as an LV2 plug-in
  lumeno-edition2.lv2/         edition 2 as an LV2 plug-in
  lumeno-edition3.lv2/         edition 3 as an LV2 plug-in

For LV2 hosts, copy the .lv2 folders into ~/.lv2 (for yourself) or
/usr/local/lib/lv2 (for every user).
]=])
endif()

set(lumeno_install_text "Lumeno ${PROJECT_VERSION}, VST 2.4 plug-ins for ${lumeno_bits} hosts

  edition1/Lumeno.${lumeno_suffix}         3 controls: low cut, high cut, strength
  edition2/Lumeno.${lumeno_suffix}         6 controls: adds low gain, high gain, output
  edition3/lumeno_ver2.${lumeno_suffix}    6 controls, shelving filters

${lumeno_where}
${lumeno_lv2_text}${LUMENO_VST3_INSTALL_TEXT}
- These are ${lumeno_bits} plug-ins: they load only in ${lumeno_bits} hosts.
  A ${lumeno_other_bits} host needs the ${lumeno_other_bits} package.
- Editions 1 and 2 have the same file name: keep each in its own folder, or
  install only one of them.
- Lumeno has no window of its own: hosts show its controls in their generic
  parameter view.
")
if(WIN32)
  set(lumeno_newlines CRLF)
else()
  set(lumeno_newlines LF)
endif()
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/INSTALL.txt CONTENT "${lumeno_install_text}" NEWLINE_STYLE ${lumeno_newlines})
install(FILES ${PROJECT_BINARY_DIR}/INSTALL.txt DESTINATION . COMPONENT package EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME lumeno)
set(CPACK_PACKAGE_VENDOR Quorrel)
set(CPACK_PACKAGE_FILE_NAME lumeno-${PROJECT_VERSION}-${LUMENO_PACKAGE_PLATFORM})
set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};package;/")
include(${CMAKE_CURRENT_LIST_DIR}/DebianPackages.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/RpmPackages.cmake)
include(CPack)
