# The desktop program under stress (signals, kills, many launches, a vanishing X server).
add_test(NAME reliability.process_stress
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/reliability/test_process_stress.py -v)
set_tests_properties(reliability.process_stress PROPERTIES
  ENVIRONMENT "ZP_BIN=${CMAKE_BINARY_DIR}/bin" TIMEOUT 300)
