# libFuzzer target of the BMP and JPEG readers, included by fuzz/CMakeLists.txt
# (CARTARIS_FUZZ builds everything instrumented with clang). Run:
#   cmake --build build/fuzz --target fuzz_images
#   build/fuzz/fuzz/fuzz_images -max_len=4096 /tmp/corpus tests/fixtures/graphics/fuzz-corpus
# The corpus replay (tests/imgfuzz) runs the same harness in the normal build.
add_executable(fuzz_images ${CMAKE_CURRENT_LIST_DIR}/fuzz_images.cpp)
target_compile_options(fuzz_images PRIVATE ${CARTARIS_WARNINGS})
target_link_options(fuzz_images PRIVATE -fsanitize=fuzzer)
# The harness calls the decoders' internal entry points: the static copy.
target_link_libraries(fuzz_images PRIVATE cartaris::platform_static)
