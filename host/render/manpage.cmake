# lumeno-render's manual page, made by help2man from its --help and
# --version, so that it never disagrees with the program. Without help2man
# (apt-get install help2man) the build goes on without the page.
find_program(LUMENO_HELP2MAN help2man)
if(NOT LUMENO_HELP2MAN)
  message(STATUS "help2man not found: lumeno-render's manual page is left out")
  return()
endif()
find_program(LUMENO_GZIP gzip REQUIRED)

set(manpage ${CMAKE_CURRENT_BINARY_DIR}/lumeno-render.1)
add_custom_command(
  OUTPUT ${manpage}.gz
  COMMAND ${LUMENO_HELP2MAN} --no-info --section 1 --source Quorrel
          --name "process audio files through a stereo VST2 effect, Lumeno first"
          --include ${CMAKE_CURRENT_SOURCE_DIR}/manpage.h2m
          --output ${manpage} $<TARGET_PROPERTY:lumeno-render,LUMENO_RUNNABLE>
  # -n: no name or time stamp in the archive, so the page is the same on every build.
  COMMAND ${LUMENO_GZIP} -9nf ${manpage}
  DEPENDS lumeno-render ${CMAKE_CURRENT_SOURCE_DIR}/manpage.h2m
  COMMENT "Making lumeno-render's manual page"
  VERBATIM)
add_custom_target(lumeno_render_manpage ALL DEPENDS ${manpage}.gz)
install(FILES ${manpage}.gz DESTINATION share/man/man1 COMPONENT render)
