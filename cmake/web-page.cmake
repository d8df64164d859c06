# Builds cardrestore.html for the packages of a Linux tree (the target
# web-page, see cmake/packaging.cmake): configures the tree TREE from the
# preset "web" without its tests where it is not there yet, and builds the
# page in it, TREE/cardrestore.html.
#
#   cmake -DSOURCE_DIR=<source> -DTREE=<web tree> -P web-page.cmake
#
# Fails, saying what to install, when emscripten is missing.
foreach(var SOURCE_DIR TREE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "web-page.cmake: ${var} is not set")
  endif()
endforeach()

find_program(EMXX em++)
if(NOT EMXX OR NOT EXISTS /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
  message(FATAL_ERROR "cardrestore.html is built with emscripten, which is not installed.\n"
                      "Install it (apt-get install emscripten), or configure with -DCARDRESTORE_WEB_PAGE=OFF.")
endif()

# emscripten's optimizer needs Debian's acorn module. The tree is built by
# a make of its own, not by the jobserver of the make that runs this.
set(ENV{NODE_PATH} /usr/share/nodejs)
unset(ENV{MAKEFLAGS})
unset(ENV{MFLAGS})
if(NOT EXISTS ${TREE}/CMakeCache.txt)
  execute_process(COMMAND ${CMAKE_COMMAND} --preset web -B ${TREE} -DCARDRESTORE_BUILD_TESTS=OFF
                  WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cardrestore.html: configuring the tree ${TREE} failed")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${TREE} --parallel 4 --target cardrestore-html RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cardrestore.html: building it in ${TREE} failed")
endif()
