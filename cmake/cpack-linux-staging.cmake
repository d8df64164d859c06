# Run by CPack on the staging tree of each Linux package, before the package
# is made (CPACK_PRE_BUILD_SCRIPTS, see cmake/packaging.cmake): the man pages
# are gzipped with maximum compression and without name or time stamp, as
# Debian keeps them, and the Debian package refuses to be made without
# dpkg-shlibdeps, which computes its dependencies.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT DPKG_SHLIBDEPS)
    message(FATAL_ERROR "The Debian package needs dpkg-shlibdeps to compute its dependencies; "
                        "it is not installed (Debian package dpkg-dev).")
  endif()
endif()

find_program(GZIP gzip REQUIRED)
file(GLOB_RECURSE files "${CPACK_TEMPORARY_DIRECTORY}/*")
set(pages ${files})
list(FILTER pages INCLUDE REGEX "/man/man[1-9]/[^/]+\\.[1-9]$")
foreach(page IN LISTS pages)
  execute_process(COMMAND ${GZIP} -9nf ${page} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${page} failed")
  endif()
endforeach()
