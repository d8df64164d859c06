# Makes the .zip of the Windows programs from a Linux tree (the target
# windows-zip, see cmake/packaging.cmake): builds the programs in the
# Windows cross tree of the Linux tree, the one its windows.* tests use
# (configured from the preset "windows" where it is not there yet, as
# tests/windows/build_tree.sh does), and runs CPack's ZIP generator on it.
#
#   cmake -DSOURCE_DIR=<source> -DTREE=<cross tree> -DOUTPUT_DIR=<dir>
#         -DWERROR=<ON|OFF> -DCPACK=<cpack> [-DWEB_PAGE=<cardrestore.html>] -P windows-zip.cmake
#
# Fails, saying what to install, when the cross compiler is missing.
foreach(var SOURCE_DIR TREE OUTPUT_DIR WERROR CPACK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "windows-zip.cmake: ${var} is not set")
  endif()
endforeach()

set(missing "")
find_program(MINGW_CXX x86_64-w64-mingw32-g++)
if(NOT MINGW_CXX)
  string(APPEND missing "\n  x86_64-w64-mingw32-g++ (Debian package g++-mingw-w64-x86-64)")
endif()
find_program(MINGW_STRIP x86_64-w64-mingw32-strip)
if(NOT MINGW_STRIP)
  string(APPEND missing "\n  x86_64-w64-mingw32-strip (Debian package binutils-mingw-w64-x86-64)")
endif()
if(missing)
  message(FATAL_ERROR "The Windows .zip is cross-compiled with mingw-w64; not installed:${missing}\n"
                      "Install it (apt-get install g++-mingw-w64-x86-64) and build the target windows-zip again.")
endif()

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "The Windows .zip: ${what} failed")
  endif()
endfunction()

if(NOT EXISTS ${TREE}/CMakeCache.txt)
  execute_process(COMMAND ${CMAKE_COMMAND} --preset windows -B ${TREE} -DCARDRESTORE_WERROR=${WERROR}
                  "-DCARDRESTORE_WEB_PAGE_FILE=${WEB_PAGE}" WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "The Windows .zip: configuring the cross tree ${TREE} failed")
  endif()
else()
  # The page, if any, as this Linux tree has it now.
  run("configuring the cross tree ${TREE}" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${TREE} "-DCARDRESTORE_WEB_PAGE_FILE=${WEB_PAGE}")
endif()
run("building the programs in ${TREE}"
  ${CMAKE_COMMAND} --build ${TREE} --parallel 4 --target cardrestore cardrestore-plain cardrestore-onepass)
run("cpack -G ZIP" ${CPACK} -G ZIP --config ${TREE}/CPackConfig.cmake -B ${OUTPUT_DIR})
