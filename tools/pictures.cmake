# The bundled pictures, the default settings file and the program icon, drawn at build time by
# two host tools. Other parts of the build find them through:
#   ZP_PICTURE_FILES  the eight pictures and Z_Palto.ini, in ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
#   ZP_ICON_ICO       the icon as .ico (one 32 x 32, 16-colour image)
#   ZP_ICON_PNG       the same icon as PNG, for a window icon
# and depend on the target zp_pictures.
add_executable(z_palto-make-pictures tools/make_pictures.cpp
  tools/pictures/canvas.cpp tools/pictures/fan.cpp tools/pictures/frame.cpp
  tools/pictures/landscape.cpp tools/pictures/landscape_figures.cpp)
zp_include_root(z_palto-make-pictures PRIVATE tools)
target_link_libraries(z_palto-make-pictures PRIVATE zp_encoders)
# Drawing is per sample; optimised even in debug builds, so a build does not wait on it.
target_compile_options(z_palto-make-pictures PRIVATE -O2)

add_executable(z_palto-make-icon tools/make_icon.cpp)
target_link_libraries(z_palto-make-icon PRIVATE zp_encoders)

set(_zp_picture_dir ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set(_zp_picture_files)
foreach(name Z_Palto0 Z_Palto1 Z_Palto2 Z_Palto3 Z_Palto4 Z_Palto5 Z_Palto6 Z_PaltoM)
  list(APPEND _zp_picture_files ${_zp_picture_dir}/${name}.dat)
endforeach()
list(APPEND _zp_picture_files ${_zp_picture_dir}/Z_Palto.ini)
set(ZP_PICTURE_FILES ${_zp_picture_files} CACHE INTERNAL "The bundled pictures and the default settings file")
set(ZP_ICON_ICO ${CMAKE_BINARY_DIR}/resources/Z_Palto.ico CACHE INTERNAL "The program icon (.ico)")
set(ZP_ICON_PNG ${CMAKE_BINARY_DIR}/resources/Z_Palto.png CACHE INTERNAL "The program icon (.png)")

add_custom_command(OUTPUT ${ZP_PICTURE_FILES}
  COMMAND z_palto-make-pictures ${_zp_picture_dir}
  DEPENDS z_palto-make-pictures
  COMMENT "Drawing the bundled pictures"
  VERBATIM)
add_custom_command(OUTPUT ${ZP_ICON_ICO} ${ZP_ICON_PNG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/resources
  COMMAND z_palto-make-icon ${ZP_ICON_ICO} ${ZP_ICON_PNG}
  DEPENDS z_palto-make-icon
  COMMENT "Drawing the program icon"
  VERBATIM)
add_custom_target(zp_pictures ALL DEPENDS ${ZP_PICTURE_FILES} ${ZP_ICON_ICO} ${ZP_ICON_PNG})
