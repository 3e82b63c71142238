# Benchmark programs; bench/run-all runs them beside their baselines.
add_library(zp_bench_pictures STATIC bench/bench_pictures.cpp)
target_link_libraries(zp_bench_pictures PRIVATE Qt6::Gui)
zp_include_root(zp_bench_pictures PUBLIC bench)

add_executable(zp-bench-frames bench/frame_bench.cpp)
target_link_libraries(zp-bench-frames PRIVATE zp_headless zp_program zp_bench_pictures)

add_executable(zp-bench-pictures bench/make_pictures.cpp)
target_link_libraries(zp-bench-pictures PRIVATE zp_bench_pictures)

add_executable(zp-bench-startup bench/startup_bench.cpp)
target_link_libraries(zp-bench-startup PRIVATE zp_headless zp_program zp_bench_pictures zp_codecs zp_qt_decoder)

add_executable(zp-bench-memory bench/memory_bench.cpp)
target_link_libraries(zp-bench-memory PRIVATE zp_headless zp_program)

# Counts the peer's frames by its own buffer swaps (LD_PRELOAD).
add_library(zp-swap-counter SHARED bench/swap_counter.cpp)
target_link_libraries(zp-swap-counter PRIVATE ${CMAKE_DL_LIBS})
set_target_properties(zp-swap-counter PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin PREFIX "lib")

# One photograph decoded to the size it is shown at (bench/decode_bench.py sets it beside
# vipsthumbnail).
add_executable(zp-bench-decode bench/decode_bench.cpp)
target_link_libraries(zp-bench-decode PRIVATE zp_forms zp_codecs)
