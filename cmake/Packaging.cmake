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

# x86 and x64 are the names Windows users know their hosts by.
set(lumeno_arch_text ${LUMENO_ARCH})
if(LUMENO_OS STREQUAL "windows")
  string(REPLACE "windows-" "" lumeno_arch_text "${LUMENO_PACKAGE_PLATFORM}")
endif()
if(LUMENO_X86_32)
  set(lumeno_bits "32-bit (${lumeno_arch_text})")
  set(lumeno_other_bits "\n  A 64-bit host needs the 64-bit package.")
else()
  set(lumeno_bits "64-bit (${lumeno_arch_text})")
  set(lumeno_other_bits "\n  A 32-bit host needs the 32-bit package.")
endif()
if(LUMENO_ARCH STREQUAL "aarch64")
  set(lumeno_other_bits "")
endif()
get_property(lumeno_formats_text GLOBAL PROPERTY LUMENO_INSTALL_TEXT)

set(lumeno_install_text "Lumeno ${PROJECT_VERSION}, VST 2.4 plug-ins for ${lumeno_bits} hosts
${lumeno_formats_text}
- These are ${lumeno_bits} plug-ins: they load only in ${lumeno_bits} hosts.${lumeno_other_bits}
- Editions 1 and 2 have the same file name: keep each in its own folder, or
  install only one of them.
- Lumeno has no window of its own: hosts show its controls in their generic
  parameter view.
")
if(LUMENO_OS STREQUAL "windows")
  set(lumeno_newlines CRLF)
else()
  set(lumeno_newlines LF)
endif()
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/INSTALL.txt CONTENT "${lumeno_install_text}" NEWLINE_STYLE ${lumeno_newlines})
install(FILES ${PROJECT_BINARY_DIR}/INSTALL.txt DESTINATION . COMPONENT package EXCLUDE_FROM_ALL)
lumeno_package_file(INSTALL.txt)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT package EXCLUDE_FROM_ALL)
lumeno_package_file(LICENSE)

# What the ZIP must hold, one path a line, for the stages that check it
# (scripts/lib.sh check_package_zip).
get_property(lumeno_package_files GLOBAL PROPERTY LUMENO_PACKAGE_FILES)
list(JOIN lumeno_package_files "\n" lumeno_package_files)
file(WRITE ${PROJECT_BINARY_DIR}/package-contents.txt "${lumeno_package_files}\n")

set(CPACK_PACKAGE_NAME lumeno)
set(CPACK_PACKAGE_VENDOR Quorrel)
set(CPACK_PACKAGE_FILE_NAME lumeno-${PROJECT_VERSION}-${LUMENO_PACKAGE_PLATFORM})
set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};package;/")
include(${CMAKE_CURRENT_LIST_DIR}/DebianPackages.cmake)
include(CPack)
