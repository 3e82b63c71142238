# The core in two layers, each a library with an include root of its own, so a layer sees
# only the headers of the layers it links:
#   zp_forms    ui/: windows, controls, the session, the compositor; knows no program
#   zp_program  program/, startup/, animation/, settings/: the event table and the saver's
#               handlers, built on zp_forms
# The program build and the fuzz build (fuzz/CMakeLists.txt) both take the core from here.
# ZP_ROOT is the source tree.

# Off, the build needs no toolkit: the core, the headless platform, its tests and the tools
# build alone, and the desktop program and what needs Qt are left out (each says so).
option(ZP_QT "Build the desktop program and the parts that need Qt 6" ON)

# zp_include_root(TARGET SCOPE DIR...): gives TARGET an include root that holds only the
# listed source directories (as links), so `#include "DIR/x.h"` finds them and nothing else.
function(zp_include_root target scope)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  foreach(dir IN LISTS ARGN)
    get_filename_component(parent ${root}/${dir} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${root}/${dir})
      file(CREATE_LINK ${ZP_ROOT}/${dir} ${root}/${dir} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

set(zp_forms_sources
  ui/background.cpp ui/band_pool.cpp ui/reveal_cache.cpp ui/compositor.cpp ui/dialog_description.cpp ui/dialog_keyboard.cpp ui/effects.cpp ui/files.cpp ui/fitted_frame.cpp
  ui/dialog.cpp ui/fx_settings.cpp ui/fximage.cpp ui/image_loader.cpp ui/kept_part.cpp ui/picture_scaler.cpp ui/picture_file.cpp ui/pictures/fitted_picture.cpp ui/pictures/resample.cpp ui/session.cpp ui/session_dialog.cpp ui/session_input.cpp ui/session_screens.cpp ui/session_visible.cpp
  ui/pictures/fitted_layout.cpp ui/pictures/folder_slots.cpp ui/pictures/folder_walk.cpp ui/pictures/picture_choice.cpp
  ui/pictures/picture_folder.cpp ui/pictures/picture_index.cpp ui/pictures/shuffled_order.cpp ui/pictures/slot_picture.cpp ui/trace.cpp ui/window.cpp)
set(zp_program_sources
  program/event_table.cpp startup/form1_description.cpp startup/form1_input.cpp startup/form1_layout.cpp startup/form1_load.cpp startup/form1_pictures.cpp
  animation/timer1.cpp animation/transition_done.cpp
  settings/form2_description.cpp settings/form2_events.cpp settings/further_settings.cpp settings/pictures_group.cpp settings/settings_location.cpp settings/settings_policy.cpp settings/speed_file.cpp)
# What each system does its own way with files (ui/system_files.h).
if(WIN32)
  list(APPEND zp_forms_sources platform/win32/system_files.cpp platform/win32/picture_folders.cpp)
else()
  list(APPEND zp_forms_sources platform/posix/system_files.cpp platform/posix/picture_folders.cpp)
endif()
list(TRANSFORM zp_forms_sources PREPEND ${ZP_ROOT}/)
list(TRANSFORM zp_program_sources PREPEND ${ZP_ROOT}/)

add_library(zp_forms STATIC ${zp_forms_sources})
zp_include_root(zp_forms PUBLIC ui)

# The program's handlers take the forms layer's types, so its users see that layer too.
add_library(zp_program STATIC ${zp_program_sources})
zp_include_root(zp_program PUBLIC program startup animation settings)
target_link_libraries(zp_program PUBLIC zp_forms)

# GCC 12 warns wrongly about copying short strings (`"text" + std::string`, assigning a
# literal) when it inlines them at -O3, as the Windows build's release mode does (its bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(zp_forms PRIVATE -Wno-restrict)
  target_compile_options(zp_program PRIVATE -Wno-restrict)
endif()

# Both layers together, for the platforms, tools and tests that run the whole saver.
add_library(zp_core INTERFACE)
target_link_libraries(zp_core INTERFACE zp_program zp_forms)

if(WIN32)
  return()
endif()

# The desktop's decoder, where the build has Qt (ZP_QT).
if(ZP_QT)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui)
  add_library(zp_qt_decoder STATIC ${ZP_ROOT}/platform/qt/qt_image_decoder.cpp)
  zp_include_root(zp_qt_decoder PUBLIC platform/qt)
  target_link_libraries(zp_qt_decoder PUBLIC zp_forms PRIVATE zp_codecs Qt6::Gui)
endif()

# Pictures decoded by the system's image libraries and a BMP reader of our own: no toolkit.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
add_library(zp_codecs STATIC
  ${ZP_ROOT}/platform/codecs/picture_codecs.cpp ${ZP_ROOT}/platform/codecs/png_codec.cpp
  ${ZP_ROOT}/platform/codecs/jpeg_codec.cpp ${ZP_ROOT}/platform/codecs/gif_codec.cpp
  ${ZP_ROOT}/platform/codecs/bmp_codec.cpp ${ZP_ROOT}/platform/codecs/webp_codec.cpp
  ${ZP_ROOT}/platform/codecs/heif_codec.cpp ${ZP_ROOT}/platform/codecs/avif_codec.cpp)
zp_include_root(zp_codecs PUBLIC platform/codecs)
# Photographs in WebP, HEIF and AVIF through the system's own libraries.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZP_PHOTO_CODECS REQUIRED IMPORTED_TARGET libwebp libwebpdemux libheif libavif)
target_link_libraries(zp_codecs PUBLIC zp_forms PRIVATE PNG::PNG JPEG::JPEG GIF::GIF PkgConfig::ZP_PHOTO_CODECS)

# Pictures written by the same libraries, for the tools and the tests' fixtures.
add_library(zp_encoders STATIC
  ${ZP_ROOT}/platform/codecs/png_writer.cpp ${ZP_ROOT}/platform/codecs/jpeg_writer.cpp
  ${ZP_ROOT}/platform/codecs/gif_writer.cpp ${ZP_ROOT}/platform/codecs/bmp_writer.cpp
  ${ZP_ROOT}/platform/codecs/picture_file_writer.cpp)
zp_include_root(zp_encoders PUBLIC platform/codecs)
target_link_libraries(zp_encoders PRIVATE PNG::PNG JPEG::JPEG GIF::GIF)

add_library(zp_headless STATIC ${ZP_ROOT}/platform/headless/headless_platform.cpp)
zp_include_root(zp_headless PUBLIC platform/headless)
# The program to run is handed to it (ProgramEvents()), so it knows none.
target_link_libraries(zp_headless PUBLIC zp_forms PRIVATE zp_codecs)
