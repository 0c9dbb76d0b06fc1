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

find_program(ZOLVA_CCACHE ccache)
if(ZOLVA_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${ZOLVA_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ZOLVA_CCACHE})
endif()

# Debug information is the bulk of link time; keep it light.
if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
  string(REPLACE "-g" "-g1" CMAKE_CXX_FLAGS_RELWITHDEBINFO "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
  string(REPLACE "-g" "-g1" CMAKE_C_FLAGS_RELWITHDEBINFO "${CMAKE_C_FLAGS_RELWITHDEBINFO}")
endif()
