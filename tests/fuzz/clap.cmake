# The CLAP fuzz target: all three .clap files through our CLAP test host,
# the edition picked by each input's first byte. Included by CMakeLists.txt;
# as with the other targets, a libFuzzer program under LUMENO_FUZZ and a
# replay of the committed seeds (corpus-clap/) in every other build.
lumeno_fuzz_format_program(clap clap_test_host lumeno_clap_edition)
foreach(edition IN LISTS LUMENO_EDITIONS)
  target_compile_definitions(fuzz_clap PRIVATE
    LUMENO_FUZZ_CLAP_FILE${edition}="${LUMENO_TEST_PATH_PREFIX}$<TARGET_FILE:lumeno_clap_edition${edition}>")
endforeach()
