# Run by CPack on the staging tree of each Linux package, before the package
# is made (CPACK_PRE_BUILD_SCRIPTS, see cmake/packaging.cmake): the man pages
# and the changelog, and in the Debian package README.md, are gzipped with
# maximum compression and without name or time stamp, as Debian keeps them; the programs lose the compilers' comments
# and notes (.comment, .note), which the plain strip of the install leaves;
# and the Debian package refuses to be made without dpkg-shlibdeps, which
# computes its dependencies.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT DPKG_SHLIBDEPS)
    message(FATAL_ERROR "The Debian package needs dpkg-shlibdeps to compute its dependencies; "
                        "it is not installed (Debian package dpkg-dev).")
  endif()
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command} failed")
  endif()
endfunction()

find_program(GZIP gzip REQUIRED)
file(GLOB_RECURSE files "${CPACK_TEMPORARY_DIRECTORY}/*")
set(gzipped ${files})
list(FILTER gzipped INCLUDE REGEX "(/man/man[1-9]/[^/]+\\.[1-9]|/doc/${CPACK_PACKAGE_NAME}/changelog)$")
# The Debian package also has README.md gzipped, as Debian's tools gzip
# every file over 4 kB in its documentation but the copyright file and the
# examples.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(readme ${files})
  list(FILTER readme INCLUDE REGEX "/doc/${CPACK_PACKAGE_NAME}/README\\.md$")
  list(APPEND gzipped ${readme})
endif()
foreach(file IN LISTS gzipped)
  run(${GZIP} -9nf ${file})
endforeach()

set(programs ${files})
list(FILTER programs INCLUDE REGEX "/bin/[^/]+$")
foreach(program IN LISTS programs)
  run(${CPACK_CARDRESTORE_STRIP} --remove-section=.comment --remove-section=.note ${program})
endforeach()
