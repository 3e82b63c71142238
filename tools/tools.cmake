# Host tools: the frame renderer, and the generators of the bundled pictures and the icon.
add_executable(z_palto-render tools/render.cpp)
target_link_libraries(z_palto-render PRIVATE zp_headless zp_program zp_encoders)

include(tools/pictures.cmake)
