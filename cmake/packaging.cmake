# Packages, made by CPack from the install rules (included by the top
# CMakeLists.txt, after every install rule).
#
# A Linux tree makes a Debian package and a .tar.gz: the three programs in
# bin/, their man pages, gzipped, in share/man/man1, and README.md and
# LICENSE in share/doc/cardrestore. The Debian package installs under /usr
# and its dependencies are computed by dpkg-shlibdeps.
#
# A Windows cross tree makes a .zip: one folder with the three .exe files,
# stripped, and README.txt and LICENSE.txt with Windows line ends.
#
# The target windows-zip of a Linux tree configures and builds a Windows
# cross tree inside it (windows-package/, tests off) and makes the .zip of
# that tree beside the Linux packages (cmake/windows-zip.cmake). The
# workflow preset "package" makes all three in build/package/.

install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CARDRESTORE_PACKAGE_MAINTAINER "the cardrestore authors" CACHE STRING
  "Maintainer field of the Debian package, for example: Name <address>")

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the cardrestore authors")
set(CPACK_PACKAGE_CONTACT ${CARDRESTORE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "repair misspelt card names in a card list")
set(CPACK_PACKAGE_DESCRIPTION [[
Three console programs, cardrestore, cardrestore-plain and
cardrestore-onepass, read a card list (scrambled.txt) and a list of
correctly spelt names (reference.txt) from the current directory, give
every card the first reference name within an edit-distance tolerance of
its own name, and write the repaired cards to repairedCards.txt.]])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build/" "/run/")

if(WIN32)
  # The .zip holds only its own component: the programs at the top of the
  # folder, beside the two texts with Windows line ends. A plain
  # `cmake --install` leaves that component out.
  set(zip_texts "")
  foreach(pair README.md=README.txt LICENSE=LICENSE.txt)
    string(REPLACE "=" ";" pair ${pair})
    list(GET pair 0 from)
    list(GET pair 1 to)
    file(READ ${PROJECT_SOURCE_DIR}/${from} text)
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${PROJECT_BINARY_DIR}/windows-zip/${to} "${text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${from})
    list(APPEND zip_texts ${PROJECT_BINARY_DIR}/windows-zip/${to})
  endforeach()
  install(TARGETS cardrestore cardrestore-plain cardrestore-onepass
    RUNTIME DESTINATION . COMPONENT windows-zip EXCLUDE_FROM_ALL)
  install(FILES ${zip_texts} DESTINATION . COMPONENT windows-zip EXCLUDE_FROM_ALL)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};windows-zip;/")
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_SYSTEM_NAME linux-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Gzips the man pages in the staging tree and makes sure that
  # dpkg-shlibdeps is there to compute the dependencies.
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/cpack-linux-staging.cmake)

  add_custom_target(windows-zip
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DTREE=${PROJECT_BINARY_DIR}/windows-package
            -DOUTPUT_DIR=${PROJECT_BINARY_DIR} -DGENERATOR=${CMAKE_GENERATOR} -DCPACK=${CMAKE_CPACK_COMMAND}
            -P ${CMAKE_CURRENT_LIST_DIR}/windows-zip.cmake
    COMMENT "Cross-compiling the programs for 64-bit Windows and making their .zip"
    VERBATIM USES_TERMINAL)
endif()

include(CPack)
