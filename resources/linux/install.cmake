# make install (or the Debian package): the program in bin, the link XScreenSaver finds in
# libexec/xscreensaver, pictures and the default settings in share/z_palto, the desktop
# entry, icons, AppStream metainfo, the man page and the XScreenSaver description. Every
# file is installed by a plain rule, so the manifest lists each and DESTDIR holds for all.
include(GNUInstallDirs)

set(zp_datadir ${CMAKE_INSTALL_DATADIR}/z_palto)
set(zp_hackdir ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
set(zp_stage ${CMAKE_BINARY_DIR}/install)
file(MAKE_DIRECTORY ${zp_stage})

# The program finds an installed copy's data from its own directory by this relative path;
# the marker beside the data, put there by these rules only, says the copy is installed.
file(RELATIVE_PATH zp_data_from_program ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/z_palto)
target_compile_definitions(z_palto PRIVATE ZP_DATA_FROM_PROGRAM="${zp_data_from_program}")
file(WRITE ${zp_stage}/installed
  "This copy of z_palto is installed: each user's settings live in $XDG_CONFIG_HOME/z_palto.\n")
# The default is always normal speed, whatever a developer last chose in the build tree.
file(WRITE ${zp_stage}/Z_Palto.ini "1\r\n")

install(TARGETS z_palto RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
file(RELATIVE_PATH zp_program_from_hackdir ${CMAKE_INSTALL_FULL_LIBEXECDIR}/xscreensaver
     ${CMAKE_INSTALL_FULL_BINDIR}/z_palto)
file(CREATE_LINK ${zp_program_from_hackdir} ${zp_stage}/z_palto SYMBOLIC)
install(FILES ${zp_stage}/z_palto DESTINATION ${zp_hackdir})

set(zp_data_files)
foreach(n 0 1 2 3 4 5 6 M)
  list(APPEND zp_data_files ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Z_Palto${n}.dat)
endforeach()
if(TARGET zp_pictures)
  add_dependencies(z_palto zp_pictures)
endif()
install(FILES ${zp_data_files} ${zp_stage}/Z_Palto.ini ${zp_stage}/installed DESTINATION ${zp_datadir})

set(zp_linux ${CMAKE_CURRENT_LIST_DIR})
install(FILES ${zp_linux}/z_palto.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${zp_linux}/z_palto.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
configure_file(${zp_linux}/org.z_palto.z_palto.metainfo.xml ${zp_stage}/org.z_palto.z_palto.metainfo.xml @ONLY)
install(FILES ${zp_stage}/org.z_palto.z_palto.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
configure_file(${zp_linux}/z_palto.6 ${zp_stage}/z_palto.6 @ONLY)
install(FILES ${zp_stage}/z_palto.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The icon at each size of the hicolor theme, drawn by the icon tool.
if(TARGET z_palto-make-icon)
  set(zp_icons)
  foreach(size 16 24 32 48 64 128 256)
    set(png ${zp_stage}/icons/${size}x${size}/z_palto.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${zp_stage}/icons/${size}x${size}
      COMMAND z_palto-make-icon --size ${size} ${png}
      DEPENDS z_palto-make-icon
      VERBATIM)
    list(APPEND zp_icons ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(zp_desktop_icons ALL DEPENDS ${zp_icons})
endif()
