# Debian packages, made by `cpack -G DEB` in a Linux build folder:
#   lumeno-plugins_<version>_<arch>.deb  whatever the component "plugins"
#                                        installs: the VST2 editions in
#                                        /usr/lib/vst/lumeno/edition{1,2,3}/,
#                                        the LV2 bundles in /usr/lib/lv2, the
#                                        VST3 bundles in /usr/lib/vst3 and the
#                                        CLAP files in /usr/lib/clap
#   lumeno-render_<version>_<arch>.deb   the component "render": the program
#                                        and its manual page
# <arch> is LUMENO_DEB_ARCH (cmake/Platform.cmake): amd64, i386 or arm64. The
# plain `cpack` still makes the ZIP of the component "package".
if(NOT LUMENO_OS STREQUAL "linux")
  return()
endif()

set(LUMENO_DEB_MAINTAINER "Quorrel <packages@quorrel.invalid>" CACHE STRING
    "Maintainer of the Debian packages: name and address")

# The copyright file (machine-readable; the licence is LICENSE at the
# root, MIT, which Debian names Expat) and the changelog that Debian asks of every package.
# The changelog's date is the build's SOURCE_DATE_EPOCH when there is one,
# so that a rebuild of the same sources gives the same package.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  string(TIMESTAMP LUMENO_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
else()
  set(LUMENO_DEB_DATE "Mon, 21 Dec 2026 00:00:00 +0000")
endif()
set(lumeno_deb_dir ${PROJECT_BINARY_DIR}/debian)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${lumeno_deb_dir}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${lumeno_deb_dir}/changelog @ONLY)
find_program(LUMENO_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${lumeno_deb_dir}/changelog.gz
                   COMMAND ${LUMENO_GZIP} -9nc ${lumeno_deb_dir}/changelog > ${lumeno_deb_dir}/changelog.gz
                   DEPENDS ${lumeno_deb_dir}/changelog)
add_custom_target(lumeno_deb_changelog ALL DEPENDS ${lumeno_deb_dir}/changelog.gz)
foreach(component plugins render)
  install(FILES ${lumeno_deb_dir}/copyright ${lumeno_deb_dir}/changelog.gz
          DESTINATION share/doc/lumeno-${component} COMPONENT ${component})
endforeach()

# Read by cpack only for the DEB generator: every component it packages, at
# /usr, instead of the ZIP's one.
set(lumeno_deb_settings [=[
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_CMAKE_PROJECTS "@PROJECT_BINARY_DIR@;@PROJECT_NAME@;ALL;/")
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL plugins render)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_SET_DESTDIR OFF)
  # Each component's description starts with its own summary line.
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
]=])
string(CONFIGURE "${lumeno_deb_settings}" lumeno_deb_settings @ONLY)
file(WRITE ${PROJECT_BINARY_DIR}/CPackDebian.cmake "${lumeno_deb_settings}")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackDebian.cmake)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LUMENO_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${LUMENO_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Dependencies from the libraries each file links (dpkg-shlibdeps): the C
# library for the plug-ins, libsndfile and the C++ runtime for the renderer.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

set(CPACK_DEBIAN_PLUGINS_PACKAGE_NAME lumeno-plugins)
set(CPACK_DEBIAN_PLUGINS_PACKAGE_SECTION sound)
set(CPACK_COMPONENT_PLUGINS_DESCRIPTION "centre-suppression audio effect plug-ins
Lumeno takes out what a stereo mix has in its centre, in practice the lead
voice of a song, and keeps the low and high end of the centre and the whole
of the sides. Three editions: 1 with low cut, high cut and strength; 2 adds
gains for the two bands and an output level; 3 has shelving filters.
.
The VST2 editions are installed in /usr/lib/vst/lumeno (one folder each,
since editions 1 and 2 share a file name), where Linux hosts look for VST2
plug-ins; LV2 and VST3 bundles, where built, in /usr/lib/lv2 and
/usr/lib/vst3; the CLAP plug-ins in /usr/lib/clap.")

set(CPACK_DEBIAN_RENDER_PACKAGE_NAME lumeno-render)
set(CPACK_DEBIAN_RENDER_PACKAGE_SECTION sound)
# --edition renders through the installed editions; any other VST2 effect
# works without them.
set(CPACK_DEBIAN_RENDER_PACKAGE_RECOMMENDS lumeno-plugins)
set(CPACK_COMPONENT_RENDER_DESCRIPTION "render audio files through a VST2 effect, Lumeno first
lumeno-render processes audio files, folders of them or a stream on
standard input through any stereo VST2 effect, and through Lumeno's
editions by number. It reads and writes what libsndfile does (WAV, FLAC,
AIFF, Ogg, MP3 and more) and sits in pipelines with - for standard input
and output. It also renders a demo mix through the three editions and
plots their responses.")
