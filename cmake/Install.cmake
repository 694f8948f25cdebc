# What an install and the packages hold. Windows keeps one flat folder, the
# catalogue beside the program where its lookup finds it; Linux follows the
# file system hierarchy, where nothing lies beside a program in bin/, so its
# users name the catalogue with -c.
set(MANUAL_SOURCE ${CMAKE_SOURCE_DIR}/docs/rom-size-validator.1)

if(WIN32)
  # Windows has no man: the manual comes as a page for the browser.
  find_program(MANDOC mandoc REQUIRED)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/rom-size-validator.1.html
    COMMAND ${MANDOC} -T html ${MANUAL_SOURCE} > rom-size-validator.1.html
    DEPENDS ${MANUAL_SOURCE}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  # README.txt is the README's part for Windows, so the two never disagree.
  find_program(AWK awk REQUIRED)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/README.txt
    COMMAND ${AWK} -f ${CMAKE_SOURCE_DIR}/package/readme-txt.awk ${CMAKE_SOURCE_DIR}/README.md > README.txt
    DEPENDS ${CMAKE_SOURCE_DIR}/package/readme-txt.awk ${CMAKE_SOURCE_DIR}/README.md
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  add_custom_target(manual ALL DEPENDS ${CMAKE_BINARY_DIR}/rom-size-validator.1.html)
  add_custom_target(readme-txt ALL DEPENDS ${CMAKE_BINARY_DIR}/README.txt)
  install(TARGETS rom-size-validator RUNTIME DESTINATION .)
  install(FILES examples/products.json examples/products.schema.json ${CMAKE_BINARY_DIR}/README.txt
                ${CMAKE_BINARY_DIR}/rom-size-validator.1.html
          DESTINATION .)
  # `scripts/package`: a ZIP holding one folder with all of it.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-windows-x86_64)
else()
  include(GNUInstallDirs)
  # Debian keeps manuals compressed; -n leaves the time out, so the package
  # is the same from build to build.
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/rom-size-validator.1.gz
    COMMAND gzip -9 -n -c ${MANUAL_SOURCE} > rom-size-validator.1.gz
    DEPENDS ${MANUAL_SOURCE}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  # Debian wants the package's changelog beside its copyright, compressed.
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
    COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/package/changelog > changelog.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/package/changelog
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  add_custom_target(manual ALL
    DEPENDS ${CMAKE_BINARY_DIR}/rom-size-validator.1.gz ${CMAKE_BINARY_DIR}/changelog.gz)
  install(TARGETS rom-size-validator RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_BINARY_DIR}/rom-size-validator.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md examples/products.json examples/products.schema.json package/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.md")

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "rom-size-validator developers <rom-size-validator@ostrel.invalid>")
  # The libraries the program links, ISA-L among them, as dpkg-shlibdeps
  # finds them in the built program.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "ostrel")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tells whether firmware images fit their product's flash")
set(CPACK_PACKAGE_DESCRIPTION
    "rom-size-validator reads the U-Boot legacy header of each firmware image,
looks its product up in a catalogue of flash sizes and partitions, and tells
whether the image fits the space the product leaves for firmware. It checks
one image or a directory tree; -gate adds every check a release gate wants:
the header and data checksums as the boot loader verifies them, a sweep
that finds no image, and mistakes in the catalogue. Budgets fail an image
that leaves less free space than -min-free asks or, compared by -baseline
with the report of an earlier run, grew by more than -max-growth allows.
Beside the text report it writes JSON and JUnit reports, a SARIF log for
code scanning (-sarif), a summary for a pull request or a CI job
(-markdown), and a page with a picture of each product's flash (-html).")
set(CPACK_STRIP_FILES ON)
include(CPack)
