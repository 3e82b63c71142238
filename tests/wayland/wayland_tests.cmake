# The Wayland saver on a headless compositor, run as an unprivileged user of the test's
# own; and the choice of window system as a table.
if(TARGET z_palto AND TARGET zp_wayland)
  add_executable(zp-wl-pointer ${CMAKE_SOURCE_DIR}/tests/wayland/virtual_pointer.cpp)
  zp_wayland_protocol(zp-wl-pointer virtual-pointer ${CMAKE_SOURCE_DIR}/tests/wayland/virtual-pointer.xml)
  target_include_directories(zp-wl-pointer PRIVATE ${ZP_WAYLAND_GENERATED})
  target_link_libraries(zp-wl-pointer PRIVATE PkgConfig::ZP_WAYLAND)

  # Input on KWin goes through its fake-input protocol (Debian: plasma-wayland-protocols).
  set(zp_fake_input_xml /usr/share/plasma-wayland-protocols/fake-input.xml)
  set(zp_fake_input "")
  if(EXISTS ${zp_fake_input_xml})
    add_executable(zp-wl-fake-input ${CMAKE_SOURCE_DIR}/tests/wayland/fake_input.cpp)
    zp_wayland_protocol(zp-wl-fake-input fake-input ${zp_fake_input_xml})
    target_include_directories(zp-wl-fake-input PRIVATE ${ZP_WAYLAND_GENERATED})
    target_link_libraries(zp-wl-fake-input PRIVATE PkgConfig::ZP_WAYLAND)
    set(zp_fake_input $<TARGET_FILE:zp-wl-fake-input>)
  endif()

  add_executable(zp_wayland_unit_tests
    ${CMAKE_SOURCE_DIR}/tests/wayland/display_choice_test.cpp ${CMAKE_SOURCE_DIR}/platform/qt/display_choice.cpp
    ${CMAKE_SOURCE_DIR}/tests/wayland/scaled_copy_test.cpp ${CMAKE_SOURCE_DIR}/platform/wayland/scaled_copy.cpp
    ${CMAKE_SOURCE_DIR}/tests/wayland/held_keys_test.cpp)
  zp_include_root(zp_wayland_unit_tests PRIVATE platform/qt platform/wayland ui)
  target_link_libraries(zp_wayland_unit_tests PRIVATE GTest::gtest GTest::gtest_main)
  gtest_discover_tests(zp_wayland_unit_tests DISCOVERY_MODE PRE_TEST)

  foreach(case test_sway.Screen test_sway.Input test_sway.Life test_sway.Idle test_sway.Dialog test_choice.FallBack
          test_kwin.Screen test_kwin.Input test_kwin.Idle test_mutter.Screen test_mutter.Input test_mutter.Monitors
          test_screens.EveryOutput)
    add_test(NAME wayland.${case} COMMAND /usr/bin/python3 -m unittest -v ${case}
             WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/wayland)
    set_tests_properties(wayland.${case} PROPERTIES TIMEOUT 180 LABELS wayland
      ENVIRONMENT "ZP_QT_BIN=$<TARGET_FILE:z_palto>;ZP_WL_POINTER=$<TARGET_FILE:zp-wl-pointer>;ZP_WL_FAKE_INPUT=${zp_fake_input};PYTHONDONTWRITEBYTECODE=1")
  endforeach()
  # Without the compositor, its input helper or root they show as skipped, with the reason.
  set_tests_properties(wayland.test_kwin.Screen wayland.test_kwin.Input wayland.test_kwin.Idle
    wayland.test_mutter.Screen wayland.test_mutter.Input wayland.test_mutter.Monitors PROPERTIES SKIP_REGULAR_EXPRESSION "skipped '")
endif()
