# The Wayland saver surfaces: libwayland-client with bindings made by wayland-scanner at
# build time, from the protocols Debian ships and the project's own layer-shell file.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZP_WAYLAND REQUIRED IMPORTED_TARGET wayland-client)
pkg_get_variable(ZP_WAYLAND_SCANNER wayland-scanner wayland_scanner)
pkg_get_variable(ZP_WAYLAND_PROTOCOLS wayland-protocols pkgdatadir)
if(NOT ZP_WAYLAND_SCANNER)
  find_program(ZP_WAYLAND_SCANNER wayland-scanner REQUIRED)
endif()

set(ZP_WAYLAND_GENERATED ${CMAKE_BINARY_DIR}/wayland-protocols)
file(MAKE_DIRECTORY ${ZP_WAYLAND_GENERATED})

# zp_wayland_protocol(<target> <name> <xml>): <name>-client.h and <name>.c, added to <target>.
function(zp_wayland_protocol target name xml)
  set(header ${ZP_WAYLAND_GENERATED}/${name}-client.h)
  set(code ${ZP_WAYLAND_GENERATED}/${name}.c)
  add_custom_command(OUTPUT ${header} COMMAND ${ZP_WAYLAND_SCANNER} client-header ${xml} ${header}
                     DEPENDS ${xml} VERBATIM)
  add_custom_command(OUTPUT ${code} COMMAND ${ZP_WAYLAND_SCANNER} private-code ${xml} ${code}
                     DEPENDS ${xml} VERBATIM)
  target_sources(${target} PRIVATE ${header} ${code})
endfunction()

enable_language(C)
add_library(zp_wayland STATIC
  platform/wayland/output_surface.cpp
  platform/wayland/scaled_copy.cpp
  platform/wayland/shm_buffer.cpp
  platform/wayland/wayland_display.cpp
  platform/wayland/wayland_input.cpp
  platform/wayland/wayland_saver.cpp)
zp_wayland_protocol(zp_wayland xdg-shell ${ZP_WAYLAND_PROTOCOLS}/stable/xdg-shell/xdg-shell.xml)
zp_wayland_protocol(zp_wayland viewporter ${ZP_WAYLAND_PROTOCOLS}/stable/viewporter/viewporter.xml)
zp_wayland_protocol(zp_wayland fractional-scale
  ${ZP_WAYLAND_PROTOCOLS}/staging/fractional-scale/fractional-scale-v1.xml)
zp_wayland_protocol(zp_wayland xdg-output ${ZP_WAYLAND_PROTOCOLS}/unstable/xdg-output/xdg-output-unstable-v1.xml)
zp_wayland_protocol(zp_wayland layer-shell ${CMAKE_SOURCE_DIR}/platform/wayland/protocols/layer-shell.xml)
target_include_directories(zp_wayland PUBLIC ${ZP_WAYLAND_GENERATED})
zp_include_root(zp_wayland PUBLIC platform/wayland)
set_target_properties(zp_wayland PROPERTIES AUTOMOC ON)
find_package(Qt6 REQUIRED COMPONENTS Core)
target_link_libraries(zp_wayland PUBLIC zp_core PkgConfig::ZP_WAYLAND Qt6::Core)
