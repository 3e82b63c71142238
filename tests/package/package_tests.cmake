# The Debian package: built from the checkout's files by scripts/make-deb, checked by
# lintian, installed and removed again when the tests run as root.
zp_need_programs(package zp_have_packaging dpkg-buildpackage dh lintian)
if(zp_have_packaging)
  add_test(NAME package.deb COMMAND /usr/bin/python3 -m unittest -v test_deb
           WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
  set_tests_properties(package.deb PROPERTIES TIMEOUT 900 LABELS package
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
endif()

# Build-Depends as install-deps reads it; in a fresh minimal Debian 12 (debootstrap, made
# once and kept in /var/cache/z_palto-tests), the README's set-up as written and the
# source package built from its Build-Depends alone. Where a fresh root cannot be made
# (not root, inside a chroot) these say why and are skipped.
add_test(NAME package.build_depends COMMAND /usr/bin/python3 -m unittest -v test_source_package.BuildDependsList
         WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(package.build_depends PROPERTIES LABELS package ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
zp_need_programs(fresh_machine zp_have_debootstrap debootstrap unshare git dpkg-parsechangelog)
if(zp_have_debootstrap)
  foreach(case test_fresh_machine test_source_package.CleanRoot)
    add_test(NAME package.${case} COMMAND /usr/bin/python3 -m unittest -v ${case}
             WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
    set_tests_properties(package.${case} PROPERTIES TIMEOUT 3000 LABELS package
      ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1" SKIP_REGULAR_EXPRESSION "skipped '")
  endforeach()
endif()
