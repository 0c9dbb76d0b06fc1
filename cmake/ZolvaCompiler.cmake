# Compiler settings shared by every target of the repository.

add_library(zolva_warnings INTERFACE)
target_compile_options(zolva_warnings INTERFACE -Wall -Wextra)
if(ZOLVA_WERROR)
  target_compile_options(zolva_warnings INTERFACE -Werror)
endif()

if(ZOLVA_SANITIZE)
  add_compile_options(-fsanitize=${ZOLVA_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${ZOLVA_SANITIZE})
endif()

# A fuzzing build instruments every library, not only the fuzzers' own files:
# libFuzzer's coverage then reaches the code under test, and the sanitizers
# check it. Reports from inside system headers that are known and harmless
# are left out by the ignore list (see fuzz/README.md).
if(FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "FUZZ=ON needs clang (libFuzzer)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fsanitize-ignorelist=${PROJECT_SOURCE_DIR}/fuzz/sanitizer_ignorelist.txt)
  add_link_options(-fsanitize=address,undefined)
endif()

find_program(ZOLVA_CCACHE ccache)
if(ZOLVA_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${ZOLVA_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ZOLVA_CCACHE})
endif()

# lld links the programs and test suites in about a fifth of the time the
# default linker takes.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" ZOLVA_HAVE_LLD)
option(ZOLVA_USE_LLD "Link with lld" ${ZOLVA_HAVE_LLD})
if(ZOLVA_USE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Debug information is the bulk of link time; keep it light.
if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
  string(REPLACE "-g" "-g1" CMAKE_CXX_FLAGS_RELWITHDEBINFO "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
  string(REPLACE "-g" "-g1" CMAKE_C_FLAGS_RELWITHDEBINFO "${CMAKE_C_FLAGS_RELWITHDEBINFO}")
endif()
