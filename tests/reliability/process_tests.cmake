# The desktop program under stress (signals, kills, many launches, a vanishing X server).
add_test(NAME reliability.process_stress
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/reliability/test_process_stress.py -v)
set_tests_properties(reliability.process_stress PROPERTIES
  ENVIRONMENT "ZP_BIN=${CMAKE_BINARY_DIR}/bin" TIMEOUT 300)

# Faults that must never keep the screen: hung files, short memory and threads, picture
# bombs, other users' locks, windows taken away, few descriptors, a resized host.
add_test(NAME reliability.faults
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/reliability/test_faults.py -v)
set_tests_properties(reliability.faults PROPERTIES
  ENVIRONMENT "ZP_BIN=${CMAKE_BINARY_DIR}/bin" TIMEOUT 600)

# Slow files for the tests above: opens of chosen paths made to wait (LD_PRELOAD).
add_library(zp-slow-files SHARED ${CMAKE_CURRENT_LIST_DIR}/slow_files.cpp)
target_link_libraries(zp-slow-files PRIVATE ${CMAKE_DL_LIBS})
set_target_properties(zp-slow-files PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin PREFIX "lib")
