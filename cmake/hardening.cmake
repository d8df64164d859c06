# The hardening that Debian builds its own packages with, for every target
# of the tree (included by the top CMakeLists.txt before any target):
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
# On by default; off in sanitizer and fuzz builds, whose runtimes replace the
# checked functions and which are not for shipping. The benchmark compares
# a tree with and without it (-DCARDRESTORE_HARDENING=OFF).
set(hardening_default ON)
if(CARDRESTORE_SANITIZE OR CARDRESTORE_BUILD_FUZZ)
  set(hardening_default OFF)
endif()
option(CARDRESTORE_HARDENING "Build with the hardening flags of Debian's packages" ${hardening_default})
unset(hardening_default)

if(CARDRESTORE_HARDENING AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  # -U first: some compilers define _FORTIFY_SOURCE themselves.
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
                      -fstack-protector-strong -Wformat -Werror=format-security)
  if(WIN32)
    # mingw-w64 takes the stack protector's and the checked functions'
    # runtime from libssp, which the flag at link time brings in.
    add_link_options(-fstack-protector-strong)
  else()
    add_link_options(LINKER:-z,relro LINKER:-z,now)
  endif()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported(OUTPUT_VARIABLE pie_message LANGUAGES CXX)
  if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED AND NOT WIN32)
    message(WARNING "The linker makes no position-independent programs: ${pie_message}")
  endif()
endif()
