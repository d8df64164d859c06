# Read by CPack for each generator of a Linux tree (CPACK_PROJECT_CONFIG_FILE,
# see cmake/packaging.cmake): the Debian package holds the programs as built,
# linked dynamically, and its lintian overrides (component debian); the
# .tar.gz the programs' statically linked builds (component static), where
# the tree has them. Both hold the man pages and texts (the components
# without a name of their own).
set(components Unspecified programs debian)
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(components Unspecified programs)
  if(CPACK_CARDRESTORE_STATIC_COMPONENT)
    set(components Unspecified ${CPACK_CARDRESTORE_STATIC_COMPONENT})
  endif()
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS "")
foreach(component IN LISTS components)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS ${CPACK_CARDRESTORE_BUILD_DIR} ${CPACK_PACKAGE_NAME} ${component} /)
endforeach()
unset(components)
