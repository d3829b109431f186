# The CLAP fuzz target: all three .clap files through our CLAP test host,
# the edition picked by each input's first byte. Included by CMakeLists.txt;
# as with the other targets, a libFuzzer program under LUMENO_FUZZ and a
# replay of the committed seeds (corpus-clap/) in every other build.
if(LUMENO_FUZZ)
  foreach(edition IN LISTS LUMENO_EDITIONS)
    target_link_options(lumeno_clap_edition${edition} PRIVATE -Wl,-z,undefs)
  endforeach()
endif()

file(GLOB LUMENO_FUZZ_CLAP_SEEDS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/corpus-clap/*)
list(SORT LUMENO_FUZZ_CLAP_SEEDS)

add_executable(fuzz_clap clap_fuzzer.cpp)
target_include_directories(fuzz_clap PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(fuzz_clap PRIVATE clap_test_host lumeno_numerics lumeno_warnings)
foreach(edition IN LISTS LUMENO_EDITIONS)
  target_compile_definitions(fuzz_clap PRIVATE
    LUMENO_FUZZ_CLAP_FILE${edition}="${LUMENO_TEST_PATH_PREFIX}$<TARGET_FILE:lumeno_clap_edition${edition}>")
endforeach()
add_dependencies(fuzz_clap lumeno_clap_plugins)
lumeno_fuzz_program(fuzz_clap fuzz_corpus_clap "${LUMENO_FUZZ_CLAP_SEEDS}")
