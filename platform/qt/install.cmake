# make install PREFIX=~/.local: the program and its data in PREFIX/lib/z_palto, a link in
# PREFIX/bin, a desktop entry that opens the settings, and an XScreenSaver description.
install(TARGETS z_palto RUNTIME DESTINATION lib/z_palto)
set(zp_data_files)
foreach(n 0 1 2 3 4 5 6 M)
  list(APPEND zp_data_files ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Z_Palto${n}.dat)
endforeach()
# Installing builds the pictures first.
if(TARGET zp_pictures)
  add_dependencies(z_palto zp_pictures)
endif()
# The pictures are the generator's; an installed settings file is kept as the user left it.
install(FILES ${zp_data_files} DESTINATION lib/z_palto OPTIONAL)
# The desktop entry shows the program icon where there is one.
set(zp_icon_line "")
if(ZP_QT_HAVE_ICON)
  install(FILES ${ZP_ICON_PNG} DESTINATION share/icons/hicolor/32x32/apps RENAME z_palto.png)
  set(zp_icon_line "Icon=\${CMAKE_INSTALL_PREFIX}/share/icons/hicolor/32x32/apps/z_palto.png")
endif()
install(CODE "
  set(prefix \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(ini \"${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Z_Palto.ini\")
  if(EXISTS \"\${ini}\" AND NOT EXISTS \"\${prefix}/lib/z_palto/Z_Palto.ini\")
    file(INSTALL \"\${ini}\" DESTINATION \"\${prefix}/lib/z_palto\")
  endif()
  file(MAKE_DIRECTORY \"\${prefix}/bin\")
  file(CREATE_LINK ../lib/z_palto/z_palto \"\${prefix}/bin/z_palto\" SYMBOLIC)
  message(STATUS \"Installing: \${prefix}/bin/z_palto -> ../lib/z_palto/z_palto\")
  set(ZP_BIN \"\${CMAKE_INSTALL_PREFIX}/bin/z_palto\")
  set(ZP_ICON_LINE \"${zp_icon_line}\")
  configure_file(\"${CMAKE_SOURCE_DIR}/platform/qt/z_palto.desktop.in\"
                 \"\${prefix}/share/applications/z_palto.desktop\" @ONLY)
  message(STATUS \"Installing: \${prefix}/share/applications/z_palto.desktop\")
  configure_file(\"${CMAKE_SOURCE_DIR}/platform/qt/z_palto.xml.in\"
                 \"\${prefix}/share/xscreensaver/config/z_palto.xml\" @ONLY)
  message(STATUS \"Installing: \${prefix}/share/xscreensaver/config/z_palto.xml\")
")
