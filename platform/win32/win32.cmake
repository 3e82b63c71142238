# Z_PALTO.SCR: the saver on the Win32 API, one statically linked 64-bit GUI program, with the
# bundled pictures and settings file of the host build (ZP_HOST_BIN) copied next to it.
enable_language(RC)
set(ZP_HOST_BIN "" CACHE PATH "Host-built tools and bundled data (build/linux/bin)")

set(zp_win32_dir ${CMAKE_SOURCE_DIR}/platform/win32)
set(zp_generated ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${zp_generated})

# The program icon at 16 to 256 pixels, drawn by the host's icon tool (the Linux build makes it
# first), as an .ico for the setup program and as resource-script data for the saver.
set(zp_icon ${zp_generated}/z_palto.ico)
set(zp_icon_tool ${ZP_HOST_BIN}/z_palto-make-icon)
if(NOT EXISTS ${zp_icon_tool})
  message(FATAL_ERROR "Z_PALTO.SCR needs the host tools: build the Linux tree first and pass "
                      "-DZP_HOST_BIN=<it>/bin (make build does both)")
endif()
add_custom_command(OUTPUT ${zp_icon} ${zp_generated}/icon_resource.rc
                   COMMAND ${zp_icon_tool} --windows ${zp_icon} ${zp_generated}/icon_resource.rc
                   DEPENDS ${zp_icon_tool} COMMENT "Drawing the program icon")
# The bundled pictures as resources, for a copy without its picture files.
set(zp_carried_pictures)
set(zp_carried_rc "")
set(zp_resource_id 0)
foreach(name Z_Palto0 Z_Palto1 Z_Palto2 Z_Palto3 Z_Palto4 Z_Palto5 Z_Palto6 Z_PaltoM)
  list(APPEND zp_carried_pictures ${ZP_HOST_BIN}/${name}.dat)
  string(APPEND zp_carried_rc "kBundledPicture0+${zp_resource_id} RCDATA \"${ZP_HOST_BIN}/${name}.dat\"\n")
  math(EXPR zp_resource_id "${zp_resource_id} + 1")
endforeach()
file(CONFIGURE OUTPUT ${zp_generated}/bundled_pictures.rc CONTENT "${zp_carried_rc}")
set_source_files_properties(${CMAKE_SOURCE_DIR}/resources/z_palto.rc PROPERTIES OBJECT_DEPENDS
  "${zp_generated}/icon_resource.rc;${zp_generated}/bundled_pictures.rc;${zp_carried_pictures};${CMAKE_SOURCE_DIR}/resources/z_palto.manifest;${zp_win32_dir}/resource_ids.h")

add_executable(z_palto_scr WIN32
  ${zp_win32_dir}/main.cpp ${zp_win32_dir}/bundled_pictures.cpp ${zp_win32_dir}/command_line.cpp ${zp_win32_dir}/dialog_window.cpp
  ${zp_win32_dir}/install_location.cpp ${zp_win32_dir}/exif_orientation.cpp
  ${zp_win32_dir}/frame_buffer.cpp ${zp_win32_dir}/preview_window.cpp ${zp_win32_dir}/saver_window.cpp
  ${zp_win32_dir}/monitors.cpp ${zp_win32_dir}/monitor_list.cpp
  ${zp_win32_dir}/wic_decoder.cpp ${zp_win32_dir}/win32_platform.cpp
  ${CMAKE_SOURCE_DIR}/resources/z_palto.rc)
set_target_properties(z_palto_scr PROPERTIES OUTPUT_NAME Z_PALTO SUFFIX .SCR)
zp_include_root(z_palto_scr PRIVATE platform/win32)
target_include_directories(z_palto_scr PRIVATE ${CMAKE_SOURCE_DIR}/resources ${zp_generated})
target_compile_definitions(z_palto_scr PRIVATE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
target_link_libraries(z_palto_scr PRIVATE zp_core windowscodecs ole32 uuid winmm comctl32 shell32)
target_link_options(z_palto_scr PRIVATE -static -municode -mwindows -s)

# The uninstaller the setup program installs beside the saver.
add_executable(z_palto_uninstall WIN32 ${zp_win32_dir}/installer/uninstall.cpp)
set_target_properties(z_palto_uninstall PROPERTIES OUTPUT_NAME Uninstall)
zp_include_root(z_palto_uninstall PRIVATE platform/win32)
target_compile_definitions(z_palto_uninstall PRIVATE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
target_link_libraries(z_palto_uninstall PRIVATE shell32 ole32)
target_link_options(z_palto_uninstall PRIVATE -static -municode -mwindows -s)

add_custom_target(z_palto_data ALL
  COMMAND ${CMAKE_COMMAND} -DFROM=${ZP_HOST_BIN} -DTO=$<TARGET_FILE_DIR:z_palto_scr> -P ${zp_win32_dir}/copy_data.cmake
  COMMENT "Copying the bundled pictures next to Z_PALTO.SCR")
add_dependencies(z_palto_data z_palto_scr)

# Small programs the Wine tests drive, next to nothing else: tests/win32/NAME.cpp.
function(zp_test_program name)
  add_executable(zp_${name} WIN32 ${CMAKE_SOURCE_DIR}/tests/win32/${name}.cpp)
  set_target_properties(zp_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(zp_${name} PRIVATE ${ARGN})
  target_compile_definitions(zp_${name} PRIVATE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
  target_link_options(zp_${name} PRIVATE -static -municode -mwindows)
endfunction()
zp_test_program(preview_host shell32)     # a parent window for the saver's preview
zp_test_program(settings_host shell32)    # an owner window for the settings dialog
zp_test_program(close_saver)              # closes the saver's window as the window system would
zp_test_program(take_foreground)          # takes the foreground from the saver
zp_test_program(read_message shell32)     # reads the text of a message box
zp_test_program(dpi_change shell32)       # moves a window to another DPI, as the system does
zp_test_program(hold_file shell32)        # holds a file as a running program holds its own
# decodes picture files as the saver does, for the tests to read back
zp_test_program(wic_decode zp_forms windowscodecs ole32 uuid)
target_sources(zp_wic_decode PRIVATE ${zp_win32_dir}/wic_decoder.cpp ${zp_win32_dir}/exif_orientation.cpp)
zp_include_root(zp_wic_decode PRIVATE platform/win32)

# What a user downloads: the setup program (a per-user install) and the portable copy.
find_program(ZP_MAKENSIS makensis REQUIRED)
set(zp_installer_dir ${zp_win32_dir}/installer)
set(zp_setup ${CMAKE_BINARY_DIR}/Z_Palto-setup.exe)
set(zp_portable_zip ${CMAKE_BINARY_DIR}/Z_Palto-win64.zip)
set(zp_bundled)
foreach(name Z_Palto0.dat Z_Palto1.dat Z_Palto2.dat Z_Palto3.dat Z_Palto4.dat Z_Palto5.dat Z_Palto6.dat
             Z_PaltoM.dat Z_Palto.ini)
  list(APPEND zp_bundled ${ZP_HOST_BIN}/${name})
endforeach()
add_custom_command(OUTPUT ${zp_setup}
  COMMAND ${ZP_MAKENSIS} -V2 -INPUTCHARSET UTF8 -DBIN=$<TARGET_FILE_DIR:z_palto_scr> -DICON=${zp_icon}
          -DLICENSE=${CMAKE_SOURCE_DIR}/LICENSE -DOUT=${zp_setup} ${zp_installer_dir}/z_palto.nsi
  DEPENDS z_palto_scr z_palto_uninstall ${zp_bundled} ${zp_icon} ${zp_installer_dir}/z_palto.nsi
          ${CMAKE_SOURCE_DIR}/LICENSE
  COMMENT "Making the setup program")
add_custom_command(OUTPUT ${zp_portable_zip}
  COMMAND ${CMAKE_COMMAND} -DFROM=$<TARGET_FILE_DIR:z_palto_scr> -DLICENSE=${CMAKE_SOURCE_DIR}/LICENSE
          -DPOLICIES=${zp_win32_dir}/policies -DOUT=${zp_portable_zip} -P ${zp_installer_dir}/portable_zip.cmake
  DEPENDS z_palto_scr ${zp_bundled} ${zp_installer_dir}/portable_zip.cmake ${CMAKE_SOURCE_DIR}/LICENSE
          ${zp_win32_dir}/policies/Z_Palto.admx ${zp_win32_dir}/policies/en-US/Z_Palto.adml
          ${zp_win32_dir}/policies/ja-JP/Z_Palto.adml
  COMMENT "Zipping the portable copy")
# The per-machine package, and for the upgrade test the same one a version later.
find_program(ZP_WIXL wixl REQUIRED)
set(zp_policies ${zp_win32_dir}/policies)
set(zp_policy_files ${zp_policies}/Z_Palto.admx ${zp_policies}/en-US/Z_Palto.adml ${zp_policies}/ja-JP/Z_Palto.adml)
set(zp_msi ${CMAKE_BINARY_DIR}/Z_Palto.msi)
set(zp_next_msi ${CMAKE_BINARY_DIR}/tests/Z_Palto-next.msi)
# wixl takes sources by paths relative to where it runs.
file(RELATIVE_PATH zp_rel_license ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/LICENSE)
file(RELATIVE_PATH zp_rel_policies ${CMAKE_BINARY_DIR} ${zp_policies})
file(RELATIVE_PATH zp_rel_icon ${CMAKE_BINARY_DIR} ${zp_icon})
foreach(package msi next_msi)
  set(version 1.0.0)
  if(package STREQUAL next_msi)
    set(version 1.0.1)
  endif()
  add_custom_command(OUTPUT ${zp_${package}}
    COMMAND ${ZP_WIXL} -a x64 -D Version=${version} -D BinDir=bin -D License=${zp_rel_license}
            -D PolicyDir=${zp_rel_policies} -D Icon=${zp_rel_icon} -o ${zp_${package}} ${zp_installer_dir}/z_palto.wxs
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DEPENDS z_palto_scr ${zp_bundled} ${zp_icon} ${zp_policy_files} ${zp_installer_dir}/z_palto.wxs
            ${CMAKE_SOURCE_DIR}/LICENSE
    COMMENT "Making the per-machine package ${version}")
endforeach()
add_custom_target(z_palto_packages ALL DEPENDS ${zp_setup} ${zp_portable_zip} ${zp_msi} ${zp_next_msi})
add_dependencies(z_palto_packages z_palto_data)
