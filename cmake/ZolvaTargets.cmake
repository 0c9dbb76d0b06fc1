# Helpers that give every module and test suite the same shape.
#
# zolva_add_module(<target> [SHARED] LINKS <libs...> [PCH <headers...>])
#   One library per folder. Sources are the folder's .cpp files (recursively),
#   so adding a file to a module needs no edit here. Includes are written from
#   the repository root.
#
# zolva_add_test_suite(<module> LINKS <libs...> [EXCLUDE <regexes...>])
#   One GoogleTest program per module from tests/<module>/*.cpp, with the
#   shared main that creates a QCoreApplication. EXCLUDE leaves out sources
#   of helper programs kept beside the tests.

function(zolva_add_module target)
  cmake_parse_arguments(ARG "SHARED" "" "LINKS;PCH;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(_pattern IN LISTS ARG_EXCLUDE)
    list(FILTER _sources EXCLUDE REGEX "${_pattern}")
  endforeach()
  if(ARG_SHARED)
    add_library(${target} SHARED ${_sources})
  else()
    add_library(${target} STATIC ${_sources})
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LINKS} PRIVATE zolva_warnings)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(ARG_PCH)
    target_precompile_headers(${target} PRIVATE ${ARG_PCH})
  endif()
  if(ZOLVA_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
  endif()
endfunction()

function(zolva_add_test_suite module)
  cmake_parse_arguments(ARG "" "" "LINKS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(_pattern IN LISTS ARG_EXCLUDE)
    list(FILTER _sources EXCLUDE REGEX "${_pattern}")
  endforeach()
  set(_target ${module}_tests)
  add_executable(${_target} ${_sources})
  target_link_libraries(${_target} PRIVATE ${ARG_LINKS} zolva_test_support zolva_warnings)
  target_compile_definitions(${_target} PRIVATE
    ZOLVA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    ZOLVA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${_target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES TIMEOUT 120)
endfunction()
