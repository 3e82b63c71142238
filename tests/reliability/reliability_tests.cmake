# Hostile files, nothing lost on a failed save, and the 24-hour soak, on the headless platform.
add_executable(zp_reliability_tests
  ${CMAKE_SOURCE_DIR}/tests/reliability/hostile_files_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/reliability/nothing_lost_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/reliability/soak_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/reliability/parallel_load_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/reliability/support.cpp
  ${CMAKE_SOURCE_DIR}/tests/test_main.cpp)
target_link_libraries(zp_reliability_tests PRIVATE zp_test_fixture GTest::gtest)
gtest_discover_tests(zp_reliability_tests TEST_PREFIX reliability. DISCOVERY_MODE PRE_TEST PROPERTIES LABELS core)
