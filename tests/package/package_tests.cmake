# The Debian package: built from the checkout's files by scripts/make-deb, checked by
# lintian, installed and removed again when the tests run as root.
zp_need_programs(package zp_have_packaging dpkg-buildpackage dh lintian)
if(zp_have_packaging)
  add_test(NAME package.deb COMMAND /usr/bin/python3 -m unittest -v test_deb
           WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
  set_tests_properties(package.deb PROPERTIES TIMEOUT 900 LABELS package
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
endif()

# The README's set-up on a fresh minimal Debian 12 (debootstrap; skipped when not root).
zp_need_programs(fresh_machine zp_have_debootstrap debootstrap unshare git)
if(zp_have_debootstrap)
  add_test(NAME package.fresh_machine COMMAND /usr/bin/python3 -m unittest -v test_fresh_machine
           WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
  set_tests_properties(package.fresh_machine PROPERTIES TIMEOUT 3000 LABELS package
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1" SKIP_REGULAR_EXPRESSION "skipped '")
endif()
