# The editions' names, read from the identity rows of src/identity.h, so
# that the files the build makes are named where the plug-in's identity is:
#   LUMENO_EDITIONS                 1;2;3
#   LUMENO_EDITION<N>_VST2_FILE     the VST2 library, without extension
#   LUMENO_EDITION<N>_LV2_BUNDLE    the LV2 bundle, without .lv2
#   LUMENO_EDITION<N>_LV2_URI
#   LUMENO_EDITION<N>_VST3_BUNDLE   the VST3 bundle, without .vst3
#   LUMENO_EDITION<N>_CLAP_FILE     the CLAP file, without .clap
#   LUMENO_EDITION<N>_CLAP_ID
set(lumeno_identity_header ${CMAKE_CURRENT_LIST_DIR}/../src/identity.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${lumeno_identity_header})

set(lumeno_text "\"([^\"]*)\"")
set(lumeno_row_pattern "^ *\\{([0-9]+), ${lumeno_text}, ${lumeno_text}, ${lumeno_text}, ${lumeno_text}, ${lumeno_text}, ${lumeno_text},")
file(STRINGS ${lumeno_identity_header} lumeno_rows REGEX "${lumeno_row_pattern}")
set(LUMENO_EDITIONS "")
foreach(row IN LISTS lumeno_rows)
  string(REGEX MATCH "${lumeno_row_pattern}" row "${row}")
  set(n ${CMAKE_MATCH_1})
  list(APPEND LUMENO_EDITIONS ${n})
  set(LUMENO_EDITION${n}_VST2_FILE ${CMAKE_MATCH_2})
  set(LUMENO_EDITION${n}_LV2_BUNDLE ${CMAKE_MATCH_3})
  set(LUMENO_EDITION${n}_LV2_URI ${CMAKE_MATCH_4})
  set(LUMENO_EDITION${n}_VST3_BUNDLE ${CMAKE_MATCH_5})
  set(LUMENO_EDITION${n}_CLAP_FILE ${CMAKE_MATCH_6})
  set(LUMENO_EDITION${n}_CLAP_ID ${CMAKE_MATCH_7})
endforeach()
if(NOT LUMENO_EDITIONS STREQUAL "1;2;3")
  message(FATAL_ERROR "src/identity.h: expected the rows of editions 1, 2 and 3, found '${LUMENO_EDITIONS}'")
endif()

# The files a release ZIP holds, listed as the format layers add them
# (lumeno_package_file), written to <build>/package-contents.txt at the end
# of the configure step for the stages that check a package.
function(lumeno_package_file path)
  set_property(GLOBAL APPEND PROPERTY LUMENO_PACKAGE_FILES ${path})
endfunction()

# A format's paragraph of the release's INSTALL.txt, in the order the
# formats are added.
function(lumeno_install_text text)
  set_property(GLOBAL APPEND_STRING PROPERTY LUMENO_INSTALL_TEXT "${text}")
endfunction()
