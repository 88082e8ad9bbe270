# The Debian package, made by CPack's DEB generator (scripts/package).
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
string(TIMESTAMP CLINIC_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${CMAKE_BINARY_DIR}/packaging/changelog
  "clinic (${PROJECT_VERSION}) stable; urgency=medium\n\n"
  "  * The clinic's data in the user's data folder; installable package.\n\n"
  " -- Clinic developers <clinic@example.org>  ${CLINIC_PACKAGE_DATE}\n")
configure_file(${CMAKE_SOURCE_DIR}/packaging/clinic.1 ${CMAKE_BINARY_DIR}/packaging/clinic.1 COPYONLY)
foreach(page changelog clinic.1)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${page}.gz
    COMMAND gzip -9nf -k ${CMAKE_BINARY_DIR}/packaging/${page}
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/${page}
    VERBATIM)
endforeach()
add_custom_target(package_files ALL DEPENDS
  ${CMAKE_BINARY_DIR}/packaging/changelog.gz ${CMAKE_BINARY_DIR}/packaging/clinic.1.gz)

# Installing builds only what is installed, not every test and benchmark.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME clinic)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Clinic developers <clinic@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "outpatient records of a village clinic")
set(CPACK_PACKAGE_DESCRIPTION
  "The outpatient program of a village clinic: patient register, visits with\n vital signs, prescriptions, examinations, treatments and fees, prints,\n catalogs, the book of unpaid fees, and backup and restore of its one\n SQLite database file.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/clinic")
# The libraries' packages from dpkg-shlibdeps, plus what is loaded at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-noto-cjk | fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
