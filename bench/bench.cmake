# Benchmark programs; bench/run-all runs them beside their baselines.
add_library(zp_bench_pictures STATIC bench/bench_pictures.cpp)
target_link_libraries(zp_bench_pictures PRIVATE Qt6::Gui)
zp_include_root(zp_bench_pictures PUBLIC bench)

add_executable(zp-bench-frames bench/frame_bench.cpp)
target_link_libraries(zp-bench-frames PRIVATE zp_headless zp_bench_pictures)

add_executable(zp-bench-pictures bench/make_pictures.cpp)
target_link_libraries(zp-bench-pictures PRIVATE zp_bench_pictures)

add_executable(zp-bench-startup bench/startup_bench.cpp)
target_link_libraries(zp-bench-startup PRIVATE zp_headless zp_bench_pictures Qt6::Gui)

add_executable(zp-bench-memory bench/memory_bench.cpp)
target_link_libraries(zp-bench-memory PRIVATE zp_headless)
