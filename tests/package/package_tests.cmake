# The Debian package: built from the checkout's files by scripts/make-deb, checked by
# lintian, installed and removed again when the tests run as root.
zp_need_programs(package zp_have_packaging dpkg-buildpackage dh lintian)
if(zp_have_packaging)
  add_test(NAME package.deb COMMAND /usr/bin/python3 -m unittest -v test_deb
           WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
  set_tests_properties(package.deb PROPERTIES TIMEOUT 900 LABELS package
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
endif()
