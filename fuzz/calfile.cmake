# libFuzzer target of the calibration-section readers, included by
# fuzz/CMakeLists.txt (CARTARIS_FUZZ builds everything instrumented with
# clang). Run:
#   cmake --build build/fuzz --target fuzz_calfile
#   build/fuzz/fuzz/fuzz_calfile -max_len=2048 -dict=fuzz/calfile.dict /tmp/corpus \
#         tests/fixtures/map/fuzz-corpus tests/fixtures/map/calfiles
# Minimise into the committed folder (small inputs, edge coverage only):
#   build/fuzz/fuzz/fuzz_calfile -merge=1 -use_counters=0 -max_len=2048 \
#         tests/fixtures/map/fuzz-corpus /tmp/corpus
# The corpus replay (tests/map/test_gmcalfuzz.cpp) runs the same harness in
# the normal build.
add_executable(fuzz_calfile ${CMAKE_CURRENT_LIST_DIR}/fuzz_calfile.cpp)
target_compile_options(fuzz_calfile PRIVATE ${CARTARIS_WARNINGS})
target_link_options(fuzz_calfile PRIVATE -fsanitize=fuzzer)
target_link_libraries(fuzz_calfile PRIVATE cartaris::cartaris_rt)
