# cmake -DBUILD=DIR -DWORK=DIR -DARCH=ARCH -DSUFFIX=.so|.vst3 -DVST3DIR=lib/vst3 -P check-install-layout.cmake
#
# Installs the build's "package" component (the ZIP's layout) and its
# "plugins" component (a full installation) into WORK and checks that each
# edition's bundle is where hosts look: NAME.vst3/Contents/ARCH/NAME.SUFFIX
# at the package's top level, next to the VST2 edition folders, and under
# VST3DIR in the installation.
foreach(var BUILD WORK ARCH SUFFIX VST3DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})

function(install_component component prefix)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --component ${component} --prefix ${prefix}
                  RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "installing the ${component} component failed (${status})")
  endif()
endfunction()
install_component(package ${WORK}/package)
install_component(plugins ${WORK}/full)

set(failed FALSE)
function(expect_only root want)
  file(GLOB_RECURSE found RELATIVE ${root} ${root}/Lumeno-edition*)
  # Other formats' files (the CLAP editions) share the folder and the name.
  list(FILTER found INCLUDE REGEX "\\.vst3/")
  list(SORT found)
  if(NOT found STREQUAL want)
    message(SEND_ERROR "${root} holds [${found}], expected [${want}]")
  else()
    message(STATUS "ok ${root}: ${found}")
  endif()
endfunction()
set(want "")
foreach(edition 1 2 3)
  list(APPEND want Lumeno-edition${edition}.vst3/Contents/${ARCH}/Lumeno-edition${edition}${SUFFIX})
endforeach()
expect_only(${WORK}/package "${want}")
expect_only(${WORK}/full/${VST3DIR} "${want}")
foreach(edition 1 2 3)
  file(GLOB vst2 ${WORK}/package/edition${edition}/*)
  if(NOT vst2)
    message(SEND_ERROR "the package lost its VST2 edition${edition} folder")
  endif()
endforeach()
