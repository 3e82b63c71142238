# The Linux desktop program on Qt 6 Widgets: build/linux/bin/z_palto, and its installation.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_executable(z_palto
  platform/qt/main.cpp
  platform/qt/command_line.cpp
  platform/qt/display_choice.cpp
  platform/qt/startup_failure.cpp
  platform/qt/qt_platform.cpp
  platform/qt/qt_screens.cpp
  platform/x11/saver_window.cpp
  platform/x11/shm_presenter.cpp
  platform/x11/shared_frame_memory.cpp
  platform/qt/settings_dialog.cpp
  platform/posix/single_copy.cpp
  platform/posix/process_info.cpp
  platform/posix/termination_signals.cpp
  platform/posix/descriptor_limit.cpp
  platform/posix/page_release.cpp
  platform/posix/address_space_holder.cpp
  platform/posix/xscreensaver_programs.cpp
  platform/posix/add_to_xscreensaver.cpp
  platform/x11/raw_input.cpp
  platform/x11/x11_window.cpp)
set_target_properties(z_palto PROPERTIES AUTOMOC ON)
zp_include_root(z_palto PRIVATE platform/qt platform/x11 platform/posix)
target_compile_definitions(z_palto PRIVATE ZP_VERSION="${PROJECT_VERSION}")
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZP_XCB REQUIRED IMPORTED_TARGET xcb xcb-shm xcb-xinput)
include(platform/wayland/wayland.cmake)
target_link_libraries(z_palto PRIVATE zp_core zp_qt_decoder zp_wayland Qt6::Widgets PkgConfig::ZP_XCB)

# The program icon is drawn at build time by the pictures' generator (target zp_pictures,
# files ZP_ICON_PNG and ZP_ICON_ICO) and built into the program as a resource, so the program
# file carries it wherever it is copied. Without the generator the windows have no icon.
if(TARGET zp_pictures AND DEFINED ZP_ICON_PNG)
  set_source_files_properties(${ZP_ICON_PNG} PROPERTIES GENERATED TRUE QT_RESOURCE_ALIAS Z_Palto.png)
  qt_add_resources(z_palto zp_icon PREFIX /z_palto FILES ${ZP_ICON_PNG})
  add_dependencies(z_palto zp_pictures)
  target_compile_definitions(z_palto PRIVATE ZP_HAVE_ICON=1)
  set(ZP_QT_HAVE_ICON ON)
endif()

include(resources/linux/install.cmake)
