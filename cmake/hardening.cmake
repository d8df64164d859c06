# The hardening that Debian builds its own packages with, for every target
# of the tree (included by the top CMakeLists.txt before any target, when
# CARDRESTORE_HARDENING is on):
#
#   -D_FORTIFY_SOURCE=2             checked variants of the string and I/O
#                                   functions; needs optimisation, so only in
#                                   the optimised build types
#   -fstack-protector-strong        canaries in functions with local arrays
#   -Wformat -Werror=format-security
#   -Wl,-z,relro -Wl,-z,now         relocations read-only after start-up,
#                                   every symbol bound at start (ELF only)
#   PIE                             position-independent programs, for
#                                   address space layout randomisation
#
# Each is added only where the build's own flags (CXXFLAGS and LDFLAGS, or
# CMAKE_CXX_FLAGS and CMAKE_EXE_LINKER_FLAGS and those of the build type)
# and the compiler's defaults do not already choose it: a distribution that
# builds with -D_FORTIFY_SOURCE=3, or a compiler that defines
# _FORTIFY_SOURCE itself, keeps its level; -fno-stack-protector, -no-pie or
# -z,lazy stay as given. The benchmark compares a tree with and without it
# (-DCARDRESTORE_HARDENING=OFF).
if(NOT CARDRESTORE_HARDENING OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  return()
endif()

string(TOUPPER "${CMAKE_BUILD_TYPE}" hardening_type)
set(own_compile "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${hardening_type}}")
set(own_link "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${hardening_type}}")

if(NOT own_compile MATCHES "_FORTIFY_SOURCE")
  # Some compilers define it at every optimisation level (Ubuntu's GCC).
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS -O2)
  # CMake's own line would end in "- Failed" for the usual answer, which
  # reads as an error: the check is quiet and the answer said in words.
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("#ifndef _FORTIFY_SOURCE\n#error none\n#endif\nint main() { return 0; }"
                            CARDRESTORE_COMPILER_FORTIFIES)
  unset(CMAKE_REQUIRED_QUIET)
  unset(CMAKE_REQUIRED_FLAGS)
  if(NOT CARDRESTORE_COMPILER_FORTIFIES)
    message(STATUS "The compiler does not set _FORTIFY_SOURCE itself: the build adds -D_FORTIFY_SOURCE=2")
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>")
  else()
    message(STATUS "The compiler sets _FORTIFY_SOURCE itself: the build keeps its level")
  endif()
endif()
if(NOT own_compile MATCHES "-f(no-)?stack-protector")
  add_compile_options(-fstack-protector-strong)
  if(WIN32)
    # mingw-w64 takes the stack protector's and the checked functions'
    # runtime from libssp, which the flag at link time brings in.
    add_link_options(-fstack-protector-strong)
  endif()
endif()
if(NOT own_compile MATCHES "-W(no-)?format")
  add_compile_options(-Wformat -Werror=format-security)
endif()
if(NOT WIN32)
  if(NOT own_link MATCHES "z,? *(no)?relro")
    add_link_options(LINKER:-z,relro)
  endif()
  if(NOT own_link MATCHES "z,? *(now|lazy)")
    add_link_options(LINKER:-z,now)
  endif()
endif()
if(NOT DEFINED CMAKE_POSITION_INDEPENDENT_CODE AND NOT "${own_compile} ${own_link}" MATCHES "-f(no-)?(pie|PIE)|-(no-)?pie")
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported(OUTPUT_VARIABLE pie_message LANGUAGES CXX)
  if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED AND NOT WIN32)
    message(WARNING "The linker makes no position-independent programs: ${pie_message}")
  endif()
endif()
unset(hardening_type)
unset(own_compile)
unset(own_link)
