# RPM packages (Fedora, openSUSE, RHEL), made by `cpack -G RPM` in a Linux
# build folder from the same install rules as the Debian ones:
#   lumeno-plugins-<version>-1.<arch>.rpm  the component "plugins"
#   lumeno-render-<version>-1.<arch>.rpm   the component "render"
# These distributions keep 64-bit libraries in /usr/lib64: a build for them
# is configured with every LUMENO_INSTALL_<FORMAT>DIR under lib64 (the
# packages stage does so), and the plug-ins land in /usr/lib64/vst/lumeno,
# /usr/lib64/lv2, /usr/lib64/vst3 and so on. The folders a host scans
# belong to the system (or to no package); the package owns only what it
# puts inside them.
if(LUMENO_OS STREQUAL "windows")
  return()
endif()

# The folders hosts scan, one per install folder of a format (lib64/lv2 of
# lib64/lv2, lib64/vst of lib64/vst/lumeno), and the library folder itself.
set(lumeno_rpm_shared_dirs)
get_cmake_property(lumeno_cache_variables CACHE_VARIABLES)
foreach(variable IN LISTS lumeno_cache_variables)
  if(variable MATCHES "^LUMENO_INSTALL_[A-Z0-9]*DIR$" AND ${variable} MATCHES "^([^/]+)/([^/]+)")
    list(APPEND lumeno_rpm_shared_dirs /usr/${CMAKE_MATCH_1} /usr/${CMAKE_MATCH_1}/${CMAKE_MATCH_2})
  endif()
endforeach()
list(APPEND lumeno_rpm_shared_dirs /usr/share/man /usr/share/man/man1)
list(REMOVE_DUPLICATES lumeno_rpm_shared_dirs)

set(lumeno_rpm_settings [=[
if(CPACK_GENERATOR STREQUAL "RPM")
  set(CPACK_INSTALL_CMAKE_PROJECTS "@PROJECT_BINARY_DIR@;@PROJECT_NAME@;ALL;/")
  set(CPACK_RPM_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL plugins render)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_SET_DESTDIR OFF)
  list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION @lumeno_rpm_shared_dirs@)
endif()
]=])
string(CONFIGURE "${lumeno_rpm_settings}" lumeno_rpm_settings @ONLY)
file(WRITE ${PROJECT_BINARY_DIR}/CPackRpm.cmake "${lumeno_rpm_settings}")
file(APPEND ${PROJECT_BINARY_DIR}/CPackDebian.cmake "include(${PROJECT_BINARY_DIR}/CPackRpm.cmake)\n")

set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_ARCHITECTURE ${LUMENO_RPM_ARCH})
set(CPACK_RPM_PACKAGE_GROUP "Applications/Multimedia")
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_CURRENT_LIST_DIR}/rpm/changelog)
# The packager, and no /usr/lib/.build-id links: they would belong to a
# debuginfo package, which these are not.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${LUMENO_DEB_MAINTAINER}
%define _build_id_links none")

set(CPACK_RPM_PLUGINS_PACKAGE_NAME lumeno-plugins)
set(CPACK_RPM_PLUGINS_PACKAGE_SUMMARY "Centre-suppression audio effect plug-ins")
set(CPACK_RPM_PLUGINS_PACKAGE_DESCRIPTION "Lumeno takes out what a stereo mix has in its centre, in practice the lead
voice of a song, and keeps the low and high end of the centre and the whole
of the sides. Three editions: 1 with low cut, high cut and strength; 2 adds
gains for the two bands and an output level; 3 has shelving filters. VST2,
LV2 and VST3 plug-ins in the folders Linux hosts scan.")

set(CPACK_RPM_RENDER_PACKAGE_NAME lumeno-render)
set(CPACK_RPM_RENDER_PACKAGE_SUMMARY "Render audio files through a VST2 effect, Lumeno first")
set(CPACK_RPM_RENDER_PACKAGE_DESCRIPTION "lumeno-render processes audio files, folders of them or a stream on
standard input through any stereo VST2 effect, and through Lumeno's
editions by number. It reads and writes what libsndfile does and sits in
pipelines with - for standard input and output.")
