# The bundled pictures and the icon, read back as the saver reads them; and, where the build
# has Qt, the headless decoder beside the desktop's.
add_executable(zp_pictures_tests
  ${CMAKE_CURRENT_LIST_DIR}/bmp_bitfields_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bmp_rle_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bundled_pictures_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gif_codec_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/icon_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture_encoders_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_files.cpp
  ${CMAKE_SOURCE_DIR}/tests/test_main.cpp)
target_link_libraries(zp_pictures_tests PRIVATE zp_test_fixture zp_codecs zp_encoders GTest::gtest)
target_compile_definitions(zp_pictures_tests PRIVATE
  ZP_PICTURE_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
  ZP_ICON_ICO="${ZP_ICON_ICO}"
  ZP_ICON_PNG="${ZP_ICON_PNG}"
  ZP_MAKE_PICTURES="$<TARGET_FILE:z_palto-make-pictures>"
  ZP_MAKE_ICON="$<TARGET_FILE:z_palto-make-icon>")
add_dependencies(zp_pictures_tests zp_pictures)
gtest_discover_tests(zp_pictures_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS core)

if(ZP_QT)
  add_executable(zp_codecs_vs_qt_tests
    ${CMAKE_CURRENT_LIST_DIR}/picture_codecs_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/test_main.cpp)
  target_link_libraries(zp_codecs_vs_qt_tests PRIVATE zp_test_fixture zp_qt_decoder zp_codecs zp_encoders GTest::gtest Qt6::Gui)
  gtest_discover_tests(zp_codecs_vs_qt_tests DISCOVERY_MODE PRE_TEST)
else()
  zp_skipped_suite(codecs_vs_qt "built without Qt (ZP_QT=OFF): the headless decoder is not compared with the desktop's")
endif()

# Photographs in every format and orientation, decoded to the size they are shown at; the
# WebP, HEIF and AVIF ones written by the system's encoders at test time.
pkg_check_modules(ZP_PHOTO_ENCODERS REQUIRED IMPORTED_TARGET libwebp libwebpmux libheif libavif)
add_executable(zp_photo_tests
  ${CMAKE_CURRENT_LIST_DIR}/photo_formats_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/photo_fixtures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resample_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/test_main.cpp)
target_link_libraries(zp_photo_tests PRIVATE zp_test_fixture zp_codecs zp_encoders GTest::gtest PkgConfig::ZP_PHOTO_ENCODERS)
if(ZP_QT)
  target_link_libraries(zp_photo_tests PRIVATE zp_qt_decoder)
  target_compile_definitions(zp_photo_tests PRIVATE ZP_WITH_QT_DECODER)
endif()
gtest_discover_tests(zp_photo_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS core)
