# The VST3 fuzz target: all three bundles through our VST3 test host, the
# edition picked by each input's first byte. Included by CMakeLists.txt; as
# with the VST2 targets, a libFuzzer program under LUMENO_FUZZ and a replay
# of the committed seeds (corpus-vst3/) in every other build.
lumeno_fuzz_format_program(vst3 vst3_test_host lumeno_vst3_edition)
foreach(edition 1 2 3)
  target_compile_definitions(fuzz_vst3 PRIVATE
    LUMENO_FUZZ_VST3_BUNDLE${edition}="${LUMENO_TEST_PATH_PREFIX}${LUMENO_VST3_BUNDLE_DIR}/${LUMENO_EDITION${edition}_VST3_BUNDLE}.vst3")
endforeach()
