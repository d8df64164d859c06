# The flags of the checked builds (included by the top CMakeLists.txt, which
# declares the options): CARDRESTORE_SANITIZE builds everything with
# AddressSanitizer and UndefinedBehaviorSanitizer, any error fatal;
# CARDRESTORE_BUILD_FUZZ the same, and the code instrumented for libFuzzer,
# whose targets in fuzz/ link its driver.
if(CARDRESTORE_BUILD_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "CARDRESTORE_BUILD_FUZZ needs clang, for example: cmake --preset fuzz")
endif()
if(CARDRESTORE_SANITIZE OR CARDRESTORE_BUILD_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(CARDRESTORE_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
