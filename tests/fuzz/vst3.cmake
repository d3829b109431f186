# The VST3 fuzz target: all three bundles through our VST3 test host, the
# edition picked by each input's first byte. Included by CMakeLists.txt; as
# with the VST2 targets, a libFuzzer program under LUMENO_FUZZ and a replay
# of the committed seeds (corpus-vst3/) in every other build.
if(LUMENO_FUZZ)
  foreach(edition 1 2 3)
    target_link_options(lumeno_vst3_edition${edition} PRIVATE -Wl,-z,undefs)
  endforeach()
endif()

file(GLOB LUMENO_FUZZ_VST3_SEEDS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/corpus-vst3/*)
list(SORT LUMENO_FUZZ_VST3_SEEDS)

add_executable(fuzz_vst3 vst3_fuzzer.cpp)
target_include_directories(fuzz_vst3 PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(fuzz_vst3 PRIVATE vst3_test_host lumeno_numerics lumeno_warnings)
foreach(edition 1 2 3)
  target_compile_definitions(fuzz_vst3 PRIVATE
    LUMENO_FUZZ_VST3_BUNDLE${edition}="${LUMENO_TEST_PATH_PREFIX}${LUMENO_VST3_BUNDLE_DIR}/${LUMENO_EDITION${edition}_VST3_BUNDLE}.vst3")
endforeach()
add_dependencies(fuzz_vst3 lumeno_vst3_plugins)
lumeno_fuzz_program(fuzz_vst3 fuzz_corpus_vst3 "${LUMENO_FUZZ_VST3_SEEDS}")
