# The Debian package, made by CPack's DEB generator from the build folder
# (scripts/package). The version and its date come from the project
# (CMakeLists.txt): the manual pages, the AppStream release and the changelog
# take them from there.

# The program has no public web address yet: the package names no homepage
# until one is given, and the AppStream screenshots (which must be web
# addresses) are listed once the folder where docs/ is published is given.
set(CLINIC_HOMEPAGE "" CACHE STRING "The program's public web address (Homepage of the package)")
set(CLINIC_SCREENSHOTS_URL "" CACHE STRING
  "The web address of the published docs/ folder, for the AppStream screenshots")

# Whoever builds the package vouches for it: the maintainer comes from
# Debian's DEBFULLNAME and DEBEMAIL (as dch takes them), else from the git
# identity of the source tree (or the author of its last commit), unless
# CLINIC_PACKAGE_MAINTAINER names one.
set(CLINIC_PACKAGE_MAINTAINER "" CACHE STRING "Maintainer of the package: Name <address>")
set(clinic_maintainer "${CLINIC_PACKAGE_MAINTAINER}")
if(NOT clinic_maintainer AND DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(clinic_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
endif()
if(NOT clinic_maintainer)
  find_program(GIT_PROGRAM git)
  if(GIT_PROGRAM)
    execute_process(COMMAND ${GIT_PROGRAM} config user.name WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE git_name OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT_PROGRAM} config user.email WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE git_email OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(git_name AND git_email)
      set(clinic_maintainer "${git_name} <${git_email}>")
    else()
      # A clone with no identity configured (a CI machine): the author of the
      # commit being packaged.
      execute_process(COMMAND ${GIT_PROGRAM} log -1 "--format=%an <%ae>"
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
        OUTPUT_VARIABLE clinic_maintainer OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
  endif()
endif()

# The day of the release as Debian's changelog writes it (RFC 2822), noon UTC.
set(clinic_changelog_date "")
find_program(DATE_PROGRAM date)
if(DATE_PROGRAM)
  execute_process(COMMAND ${DATE_PROGRAM} -u -R -d "${CLINIC_RELEASE_DATE} 12:00:00 UTC"
    OUTPUT_VARIABLE clinic_changelog_date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()

set(generated ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${generated})
# scripts/package reads it and stops, saying what to set, when it is empty.
file(WRITE ${generated}/maintainer "${clinic_maintainer}\n")
file(WRITE ${generated}/changelog.new
  "clinic (${PROJECT_VERSION}) stable; urgency=medium\n\n"
  "  * The clinic's data in the user's data folder; installable package with\n"
  "    manual pages, checked by lintian on every run.\n\n"
  " -- ${clinic_maintainer}  ${clinic_changelog_date}\n")
configure_file(${generated}/changelog.new ${generated}/changelog COPYONLY)
file(REMOVE ${generated}/changelog.new)
configure_file(${CMAKE_SOURCE_DIR}/packaging/clinic.1.in ${generated}/clinic.1 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/clinic-migrate.1.in ${generated}/clinic-migrate.1 @ONLY)

set(CLINIC_METAINFO_URLS "")
if(CLINIC_HOMEPAGE)
  string(APPEND CLINIC_METAINFO_URLS "  <url type=\"homepage\">${CLINIC_HOMEPAGE}</url>\n")
endif()
if(CLINIC_SCREENSHOTS_URL)
  string(APPEND CLINIC_METAINFO_URLS
    "  <screenshots>\n"
    "    <screenshot type=\"default\">\n"
    "      <caption>Reception: a visit with its western prescription</caption>\n"
    "      <caption xml:lang=\"zh_CN\">接诊：一次就诊和它的西药处方</caption>\n"
    "      <image>${CLINIC_SCREENSHOTS_URL}/reception-western.png</image>\n"
    "    </screenshot>\n"
    "    <screenshot>\n"
    "      <caption>The patient register</caption>\n"
    "      <caption xml:lang=\"zh_CN\">患者资料库</caption>\n"
    "      <image>${CLINIC_SCREENSHOTS_URL}/patient_list.png</image>\n"
    "    </screenshot>\n"
    "    <screenshot>\n"
    "      <caption>Income statement of a month</caption>\n"
    "      <caption xml:lang=\"zh_CN\">收入统计</caption>\n"
    "      <image>${CLINIC_SCREENSHOTS_URL}/income-statement.png</image>\n"
    "    </screenshot>\n"
    "  </screenshots>\n")
endif()
configure_file(${CMAKE_SOURCE_DIR}/packaging/cn.chengxi.Clinic.metainfo.xml.in
  ${generated}/cn.chengxi.Clinic.metainfo.xml @ONLY)

foreach(page changelog clinic.1 clinic-migrate.1)
  add_custom_command(OUTPUT ${generated}/${page}.gz
    COMMAND gzip -9nf -k ${generated}/${page}
    DEPENDS ${generated}/${page}
    VERBATIM)
  list(APPEND clinic_package_files ${generated}/${page}.gz)
endforeach()
add_custom_target(package_files ALL DEPENDS ${clinic_package_files})

install(FILES ${generated}/cn.chengxi.Clinic.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME clinic)
install(FILES ${generated}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${generated}/clinic.1.gz ${generated}/clinic-migrate.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Stripped as Debian's dh_strip strips: besides the symbols, the compiler's
# .comment and .note sections go too.
install(CODE [[
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program bin/clinic bin/clinic-migrate lib/clinic/clinic-initdb)
      execute_process(COMMAND strip --remove-section=.comment --remove-section=.note
          --strip-unneeded "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${program}"
        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()
]])

# Installing builds only what is installed, not every test and benchmark.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME clinic)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${clinic_maintainer}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "outpatient records of a village clinic")
set(CPACK_PACKAGE_DESCRIPTION
  "The outpatient program of a village clinic: patient register, visits with\nvital signs, prescriptions, examinations, treatments and fees, prints,\ncatalogs, the drug stock, the book of unpaid fees, and backup and restore of\nits database: one SQLite file, or a PostgreSQL server shared by several\ndesks. Its windows and printouts are in Chinese.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(CLINIC_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${CLINIC_HOMEPAGE}")
endif()
# The libraries' packages from dpkg-shlibdeps, plus what is loaded at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-noto-cjk | fonts-wqy-microhei")
# Printing goes through CUPS; Qt's file dialogs speak Chinese with the
# translations; the backup on the server engine runs pg_dump.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "postgresql-client")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
