# Packages, made by CPack from the install rules (included by the top
# CMakeLists.txt, after every install rule).
#
# A Linux tree makes a Debian package and a .tar.gz: the three programs in
# bin/, their man pages, gzipped, in share/man/man1, and README.md, the
# changelog (gzipped) and the copyright file in share/doc/cardrestore. The
# Debian package installs under /usr, with programs linked dynamically, as
# Debian's policy wants, and dependencies computed by dpkg-shlibdeps. The
# .tar.gz carries statically linked builds of the same programs (the
# targets <program>-static, in static/ of the build tree), which need
# nothing of the system they run on but a Linux kernel.
#
# A Windows cross tree makes a .zip: one folder with the three .exe files,
# stripped, and README.txt (the short text for the Windows user), README.md
# and LICENSE.txt with Windows line ends.
#
# Every package also holds the web page cardrestore.html, where
# CARDRESTORE_WEB_PAGE is on (the preset "package" sets it; trees with
# tests have it where emscripten is installed):
# the target web-page of a Linux tree builds it in web-page/ of the tree
# and installs it as share/cardrestore/cardrestore.html (web/CMakeLists.txt);
# the .zip holds it beside the programs.
#
# The target windows-zip of a Linux tree builds the programs of its Windows
# cross tree (windows/, the tree of the windows.* tests, configured once
# from the preset "windows") and makes the .zip of that tree beside the
# Linux packages (cmake/windows-zip.cmake). The
# workflow preset "package" makes all three in build/package/.

# CARDRESTORE_MAINTAINER, the maintainer field, and CARDRESTORE_WEB_PAGE_FILE,
# the page a Windows tree puts in its .zip, are set in the top
# CMakeLists.txt.
if(NOT CARDRESTORE_MAINTAINER MATCHES "^[^<>]*[^<> ] <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "CARDRESTORE_MAINTAINER is \"${CARDRESTORE_MAINTAINER}\"; "
                      "it must have the form: Name <address>")
endif()

# The changelog (the variable changelog) is read and checked by
# cmake/changelog.cmake, before the man pages.

# The copyright file, in Debian's machine-readable format, made from LICENSE:
# its copyright line and, as the licence text, what follows it (an empty line
# is written " .").
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n(.*)$")
  message(FATAL_ERROR "LICENSE: no line \"Copyright (c) <year> <holder>\"")
endif()
set(copyright_holder ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" license_text)
string(REGEX REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " license_text " ${license_text}")
file(WRITE ${PROJECT_BINARY_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}

Files: *
Copyright: ${copyright_holder}
License: Expat
Comment: The MIT licence, known as Expat in this format.

License: Expat
${license_text}
")

if(WIN32)
  install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES README.md ${changelog} ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # bash completion of the three programs' options, found by bash-completion
  # under each program's name in share/bash-completion/completions.
  foreach(program cardrestore cardrestore-plain cardrestore-onepass)
    install(FILES completion/cardrestore.bash DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
      RENAME ${program})
  endforeach()
endif()
# The sample lists, to try the programs on (README: "Trying the examples").
install(FILES sample/scrambled.txt sample/reference.txt DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the cardrestore authors")
set(CPACK_PACKAGE_CONTACT ${CARDRESTORE_MAINTAINER})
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
  # The programs were stripped by the linker (CMakeLists.txt), which keeps
  # their header free of a time stamp; strip would put one in.
  set(CPACK_STRIP_FILES OFF)
  # The .zip holds only its own component: the programs at the top of the
  # folder, beside three texts with Windows line ends, a short one for the
  # Windows user (doc/windows-readme.txt, its version filled in), the full
  # README.md, which it and the programs' warnings point to, and the
  # licence, and the sample lists in examples/. A plain `cmake --install`
  # leaves that component out.
  set(zip_texts "")
  foreach(pair doc/windows-readme.txt=README.txt README.md=README.md LICENSE=LICENSE.txt)
    string(REPLACE "=" ";" pair ${pair})
    list(GET pair 0 from)
    list(GET pair 1 to)
    file(READ ${PROJECT_SOURCE_DIR}/${from} text)
    if(from STREQUAL "doc/windows-readme.txt")
      string(CONFIGURE "${text}" text @ONLY)
    endif()
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${PROJECT_BINARY_DIR}/windows-zip/${to} "${text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${from})
    list(APPEND zip_texts ${PROJECT_BINARY_DIR}/windows-zip/${to})
  endforeach()
  install(TARGETS cardrestore cardrestore-plain cardrestore-onepass
    RUNTIME DESTINATION . COMPONENT windows-zip EXCLUDE_FROM_ALL)
  install(FILES ${zip_texts} DESTINATION . COMPONENT windows-zip EXCLUDE_FROM_ALL)
  install(FILES sample/scrambled.txt sample/reference.txt DESTINATION examples COMPONENT windows-zip EXCLUDE_FROM_ALL)
  if(CARDRESTORE_WEB_PAGE_FILE)
    install(FILES ${CARDRESTORE_WEB_PAGE_FILE} DESTINATION . COMPONENT windows-zip EXCLUDE_FROM_ALL)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};windows-zip;/")
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_SYSTEM_NAME linux-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

  # The statically linked programs of the .tar.gz: each program's sources,
  # libraries and compile settings once more, linked with -static
  # (-static-pie where the tree makes position-independent programs), into
  # static/ of the build tree. Their component is left out of a plain
  # `cmake --install` and of the Debian package. Not in sanitizer and fuzz
  # builds, whose runtimes link dynamically.
  set(static_component "")
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CARDRESTORE_SANITIZE AND NOT CARDRESTORE_BUILD_FUZZ)
    set(static_component static)
    # -static-pie must follow the -pie of a position-independent link, so it
    # goes after the objects; clang, which takes it in place of -pie, would
    # warn about the -pie.
    set(static_link -static)
    if(CMAKE_POSITION_INDEPENDENT_CODE AND CMAKE_CXX_LINK_PIE_SUPPORTED)
      set(static_link -static-pie)
      if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        list(APPEND static_link -Wno-unused-command-line-argument)
      endif()
    endif()
    foreach(program cardrestore cardrestore-plain cardrestore-onepass)
      get_target_property(dir ${program} SOURCE_DIR)
      get_target_property(sources ${program} SOURCES)
      get_target_property(libraries ${program} LINK_LIBRARIES)
      list(TRANSFORM sources PREPEND ${dir}/ REGEX "^[^/]")
      add_executable(${program}-static ${sources})
      target_link_libraries(${program}-static PRIVATE ${libraries} ${static_link})
      foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
        get_target_property(value ${program} ${property})
        if(value)
          set_property(TARGET ${program}-static PROPERTY ${property} ${value})
        endif()
      endforeach()
      set_target_properties(${program}-static PROPERTIES OUTPUT_NAME ${program}
        RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/static)
      install(TARGETS ${program}-static RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT static EXCLUDE_FROM_ALL)
    endforeach()
  endif()

  # What lintian reports wrongly of the Debian package, each with its reason:
  # those of the programs, and of the web page where the package holds it
  # (an override of a file the package lacks is itself reported).
  file(READ ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides lintian_overrides)
  if(CARDRESTORE_WEB_PAGE_FILE)
    file(READ ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides-web-page page_overrides)
    string(APPEND lintian_overrides "\n${page_overrides}")
  endif()
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/lintian-overrides CONTENT "${lintian_overrides}" @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
    RENAME ${PROJECT_NAME} COMPONENT debian EXCLUDE_FROM_ALL)

  # Which components go into which package (cmake/cpack-linux-contents.cmake):
  # the Debian package the programs and its lintian overrides, the .tar.gz
  # the programs' static builds, both the man pages and texts.
  set(CPACK_CARDRESTORE_STATIC_COMPONENT ${static_component})
  set(CPACK_CARDRESTORE_BUILD_DIR ${PROJECT_BINARY_DIR})
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-linux-contents.cmake)
  # Gzips the man pages and the changelog in the staging tree, strips the
  # programs' notes and comments, and makes sure that dpkg-shlibdeps is there
  # to compute the dependencies.
  set(CPACK_CARDRESTORE_STRIP ${CMAKE_STRIP})
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/cpack-linux-staging.cmake)

  add_custom_target(windows-zip
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DTREE=${PROJECT_BINARY_DIR}/windows
            -DOUTPUT_DIR=${PROJECT_BINARY_DIR} -DWERROR=${CARDRESTORE_WERROR} -DCPACK=${CMAKE_CPACK_COMMAND}
            -DWEB_PAGE=${CARDRESTORE_WEB_PAGE_FILE} -P ${CMAKE_CURRENT_LIST_DIR}/windows-zip.cmake
    COMMENT "Cross-compiling the programs for 64-bit Windows and making their .zip"
    VERBATIM USES_TERMINAL)
  if(CARDRESTORE_WEB_PAGE)
    add_dependencies(windows-zip web-page)
  endif()
endif()

include(CPack)
