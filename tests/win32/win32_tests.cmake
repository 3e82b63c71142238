# Tests of Z_PALTO.SCR, run from the Linux build: its command line here, and the program
# itself, cross-built into build/win64, under Wine and read back from the file.
add_executable(zp_win32_tests ${CMAKE_SOURCE_DIR}/tests/win32/command_line_test.cpp
                              ${CMAKE_SOURCE_DIR}/platform/win32/command_line.cpp
                              ${CMAKE_SOURCE_DIR}/tests/win32/install_location_test.cpp
                              ${CMAKE_SOURCE_DIR}/platform/win32/install_location.cpp
                              ${CMAKE_SOURCE_DIR}/tests/win32/exif_orientation_test.cpp
                              ${CMAKE_SOURCE_DIR}/platform/win32/exif_orientation.cpp
                              ${CMAKE_SOURCE_DIR}/tests/win32/monitors_test.cpp
                              ${CMAKE_SOURCE_DIR}/platform/win32/monitors.cpp)
zp_include_root(zp_win32_tests PRIVATE platform/win32 ui)
target_link_libraries(zp_win32_tests PRIVATE GTest::gtest GTest::gtest_main)
gtest_discover_tests(zp_win32_tests DISCOVERY_MODE PRE_TEST)

set(ZP_WIN64_DIR ${CMAKE_SOURCE_DIR}/build/win64 CACHE PATH "The cross-built Windows tree (make build-win64)")
set(zp_scr ${ZP_WIN64_DIR}/bin/Z_PALTO.SCR)
set(zp_preview_host ${ZP_WIN64_DIR}/tests/zp_preview_host.exe)
set(zp_wine_tests ${CMAKE_SOURCE_DIR}/tests/win32/wine_tests.py)
set(zp_prefix_file ${CMAKE_CURRENT_BINARY_DIR}/wine-prefix-path)
set(zp_python /usr/bin/python3)

add_test(NAME win32.identity
         COMMAND ${zp_python} ${CMAKE_SOURCE_DIR}/tests/win32/identity_test.py ${zp_scr}
                 ${ZP_WIN64_DIR}/generated/z_palto.ico ${ZP_WIN64_DIR}/Z_Palto-setup.exe)

add_test(NAME win32.policy_templates
         COMMAND ${zp_python} ${CMAKE_SOURCE_DIR}/tests/win32/policy_templates_test.py
                 ${CMAKE_SOURCE_DIR}/platform/win32/policies)

zp_need_programs(win32.wine zp_have_wine_tools wine Xvfb xdotool)
if(zp_have_wine_tools)
  # One fresh prefix for the run, made first and removed last; the Wine tests take turns,
  # each with its own Xvfb.
  add_test(NAME win32.wine.prefix COMMAND ${zp_python} ${zp_wine_tests} setup ${zp_prefix_file})
  add_test(NAME win32.wine.prefix_cleanup COMMAND ${zp_python} ${zp_wine_tests} cleanup ${zp_prefix_file})
  set_tests_properties(win32.wine.prefix PROPERTIES FIXTURES_SETUP zp_wine TIMEOUT 180)
  set_tests_properties(win32.wine.prefix_cleanup PROPERTIES FIXTURES_CLEANUP zp_wine)
  foreach(test run-mode formats copies dialog dialog-write-fails preview configure refused deactivate power
               user-settings installer dpi orientation dialog-enter dialog-pictures wheel alone photos screens monitors
               installer-upgrade msi folder
               policy signing)
    add_test(NAME win32.wine.${test}
             COMMAND ${zp_python} ${zp_wine_tests} ${test} ${zp_prefix_file} ${zp_scr} ${zp_preview_host}
                     ${CMAKE_CURRENT_BINARY_DIR}/dialog-wine.png)
    set_tests_properties(win32.wine.${test} PROPERTIES FIXTURES_REQUIRED zp_wine RESOURCE_LOCK zp_wine_prefix
                                                       TIMEOUT 120)
  endforeach()
endif()
