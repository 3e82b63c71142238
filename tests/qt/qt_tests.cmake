# The Qt platform's own pieces that need no display, as unit tests.
add_executable(zp_qt_unit_tests
  ${CMAKE_CURRENT_LIST_DIR}/address_space_holder_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fitted_frame_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_release_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xscreensaver_programs_test.cpp
  ${CMAKE_SOURCE_DIR}/platform/posix/address_space_holder.cpp
  ${CMAKE_SOURCE_DIR}/platform/posix/page_release.cpp
  ${CMAKE_SOURCE_DIR}/platform/posix/xscreensaver_programs.cpp
  ${CMAKE_SOURCE_DIR}/platform/posix/add_to_xscreensaver.cpp
  ${CMAKE_SOURCE_DIR}/tests/test_main.cpp)
zp_include_root(zp_qt_unit_tests PRIVATE platform/qt platform/posix)
target_link_libraries(zp_qt_unit_tests PRIVATE zp_forms GTest::gtest)
gtest_discover_tests(zp_qt_unit_tests DISCOVERY_MODE PRE_TEST)

# The settings dialog's widgets as Qt lays them out, on Qt's offscreen platform.
add_executable(zp_qt_dialog_tests
  ${CMAKE_CURRENT_LIST_DIR}/settings_dialog_test.cpp
  ${CMAKE_SOURCE_DIR}/platform/qt/settings_dialog.cpp)
set_target_properties(zp_qt_dialog_tests PROPERTIES AUTOMOC ON)
zp_include_root(zp_qt_dialog_tests PRIVATE platform/qt)
target_link_libraries(zp_qt_dialog_tests PRIVATE zp_program Qt6::Widgets GTest::gtest)
gtest_discover_tests(zp_qt_dialog_tests DISCOVERY_MODE PRE_TEST)

# End-to-end tests of the desktop program: each case starts its own Xvfb, drives the
# program with real X input (xdotool) and reads the screen back.
zp_need_programs(qt zp_have_qt_tools Xvfb xdotool import)
if(zp_have_qt_tools)
  set(zp_qt_cases
    test_saver.SaverTimeline
    test_saver.SaverInput
    test_saver.SingleCopy
    test_saver.TerminationSignals
    test_saver.PictureMessages
    test_saver.Presenting
    test_dialog.Dialog
    test_command_line.Options
    test_environment.NoDisplay
    test_environment.ArgumentText
    test_environment.XScreenSaverWindow
    test_environment.HiDpi
    test_environment.SeveralMonitors
    test_screens.EveryScreen
    test_environment.Installed
    test_install.InstallTree
    test_install.PerUserSettings
    test_xscreensaver.Daemon
    test_xscreensaver.Described
    test_xscreensaver.Listed
    test_environment.WindowIcon
    test_pictures.FolderOnScreen)
  set(zp_qt_have_icon 0)
  if(ZP_QT_HAVE_ICON)
    set(zp_qt_have_icon 1)
  endif()
  foreach(case ${zp_qt_cases})
    add_test(NAME qt.${case} COMMAND /usr/bin/python3 -m unittest -v ${case}
             WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/qt)
    set_tests_properties(qt.${case} PROPERTIES TIMEOUT 120 LABELS qt
      ENVIRONMENT "ZP_QT_BIN=$<TARGET_FILE:z_palto>;ZP_BUILD_DIR=${CMAKE_BINARY_DIR};ZP_QT_HAVE_ICON=${zp_qt_have_icon};LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/qt/lsan.supp:print_suppressions=0;PYTHONDONTWRITEBYTECODE=1")
  endforeach()
  # These need root (a user made for the test): without it they show as skipped.
  set_tests_properties(qt.test_install.PerUserSettings qt.test_xscreensaver.Daemon qt.test_xscreensaver.Listed
    qt.test_xscreensaver.Described
    PROPERTIES SKIP_REGULAR_EXPRESSION "skipped '")
  # Installing from the build tree rewrites its manifest: one at a time.
  set_tests_properties(qt.test_environment.Installed qt.test_install.InstallTree qt.test_install.PerUserSettings
    PROPERTIES RESOURCE_LOCK zp_install_manifest)
endif()
