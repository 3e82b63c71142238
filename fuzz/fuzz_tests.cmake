# The fuzz targets run briefly in every test run; their own clang build is made by the
# first test, which the others wait for. ZP_FUZZ_SECONDS sets how long each one runs.
set(ZP_FUZZ_SECONDS 30 CACHE STRING "Seconds each fuzz target runs in the tests")
zp_need_programs(fuzz zp_have_fuzz_tools clang++)
if(zp_have_fuzz_tools)
  set(zp_fuzz_build ${CMAKE_BINARY_DIR}/fuzz)

  add_test(NAME fuzz.build COMMAND bash ${CMAKE_SOURCE_DIR}/fuzz/run-fuzzer ${zp_fuzz_build} build)
  set_tests_properties(fuzz.build PROPERTIES FIXTURES_SETUP zp_fuzz_build TIMEOUT 600)
  foreach(target settings picture args)
    add_test(NAME fuzz.${target} COMMAND bash ${CMAKE_SOURCE_DIR}/fuzz/run-fuzzer ${zp_fuzz_build} ${target} ${ZP_FUZZ_SECONDS})
    set_tests_properties(fuzz.${target} PROPERTIES FIXTURES_REQUIRED zp_fuzz_build TIMEOUT 300)
  endforeach()
endif()
