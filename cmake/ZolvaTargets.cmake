# Helpers that give every module and test suite the same shape.
#
# zolva_add_module(<target> [SHARED] LINKS <libs...> [PCH <headers...>])
#   One library per folder. Sources are the folder's .cpp files (recursively),
#   so adding a file to a module needs no edit here. Includes are written from
#   the repository root.
#
# zolva_add_test_suite(<module> LINKS <libs...> [EXCLUDE <regex...>] [LABELS <labels...>]
#                      [TIMEOUT <seconds>])
#   One GoogleTest program per module from tests/<module>/*.cpp, with the
#   shared main that creates a QCoreApplication. EXCLUDE leaves out sources
#   (a subfolder that is a suite of its own); LABELS are ctest labels of its
#   tests. TIMEOUT is each test's ctest time-out (default 120 s): a test must
#   end well within it on a busy machine of two cores (CI's), so a suite
#   whose tests do much work (whole installer runs, kill sweeps) gets more,
#   and each of its tests is sized to a small part of it.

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
  # File-local helpers of one module's sources have names of their own, so
  # that the sources can be compiled in batches (see zolva_add_test_suite).
  if(ZOLVA_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

function(zolva_add_test_suite module)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LINKS;EXCLUDE;LABELS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # Helper programs that tests start live in helpers/ and are not part of the suite.
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER _sources EXCLUDE REGEX "/helpers/")
  foreach(_pattern IN LISTS ARG_EXCLUDE)
    list(FILTER _sources EXCLUDE REGEX "${_pattern}")
  endforeach()
  set(_target ${module}_tests)
  add_executable(${_target} ${_sources})
  target_link_libraries(${_target} PRIVATE ${ARG_LINKS} zolva_test_support zolva_warnings)
  # The readable Qt values of qt_printers.h come with the shared precompiled
  # header (tests/support/CMakeLists.txt); without it they are included.
  if(ZOLVA_TEST_PCH)
    target_precompile_headers(${_target} REUSE_FROM zolva_test_support)
  else()
    target_compile_options(${_target} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/qt_printers.h)
  endif()
  target_compile_definitions(${_target} PRIVATE
    ZOLVA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    ZOLVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZOLVA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # A unity build compiles the suite's sources in batches, one translation
  # unit each: GoogleTest, Qt and the headers under test are read and their
  # templates instantiated once per batch instead of once per source. Where
  # two sources of a suite have file-local helpers of the same name, one of
  # them keeps its body in a namespace named after the file. A test fixture
  # in an anonymous namespace is fine in a source file, but GCC takes the
  # sources of a batch for headers and warns about it (subobject-linkage).
  if(ZOLVA_TEST_UNITY_BUILD)
    set_target_properties(${_target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZOLVA_TEST_UNITY_BATCH_SIZE})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${_target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  gtest_discover_tests(${_target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}")
endfunction()

# zolva_bundle_layout(<target> <BundleName>)
#   Lays a program out as an application bundle:
#   <build>/bundles/<BundleName>.app/Contents/MacOS/<program>, with
#   Contents/Resources beside it for translations and other resources.
#   The program finds its bundle (and the folder holding it) from its own path.
#   Its debug information is kept outside the bundle (zolva_split_debug_info).
function(zolva_bundle_layout target bundle)
  set(_contents ${PROJECT_BINARY_DIR}/bundles/${bundle}.app/Contents)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${_contents}/MacOS)
  file(MAKE_DIRECTORY ${_contents}/Resources)
  set_property(TARGET ${target} PROPERTY ZOLVA_BUNDLE_RESOURCES ${_contents}/Resources)
  set_property(TARGET ${target} PROPERTY ZOLVA_BUNDLE_INSTALL_CONTENTS ${bundle}.app/Contents)
  zolva_split_debug_info(${target})
endfunction()

# zolva_install_bundle(<target>)
#   Installs a program laid out by zolva_bundle_layout as the same bundle
#   below the install prefix: the program in Contents/MacOS and its
#   translations in Contents/Resources (see zolva_add_translations). The
#   programs load no library of this tree (the signature code is linked in),
#   so the bundle has no Frameworks folder and the program no run path.
#   Its debug file goes to <prefix>/debug (zolva_install_debug_info).
function(zolva_install_bundle target)
  get_property(_contents TARGET ${target} PROPERTY ZOLVA_BUNDLE_INSTALL_CONTENTS)
  install(TARGETS ${target} RUNTIME DESTINATION ${_contents}/MacOS)
  zolva_install_debug_info(${target})
endfunction()

# zolva_add_translations(<target> <baseName>)
#   Compiles the English texts of every user-visible key
#   (translations/*.en_US.ts, one file per module) with Qt's lrelease into
#   the Resources folder of the target's bundle as <baseName>.en_US.qm, the
#   file the program loads at start, and installs it where the bundle
#   installed by zolva_install_bundle has it. Call after zolva_bundle_layout.
#   The same file is also built into the program as the resource
#   ":/texts/<baseName>.en_US.qm": the English texts it shows when the file
#   in its bundle cannot be trusted or is gone.
function(zolva_add_translations target base)
  get_property(_resources TARGET ${target} PROPERTY ZOLVA_BUNDLE_RESOURCES)
  get_property(_contents TARGET ${target} PROPERTY ZOLVA_BUNDLE_INSTALL_CONTENTS)
  # One source file per module, all compiled into the program's one file.
  file(GLOB _ts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/translations/*.en_US.ts)
  set(_qm ${_resources}/${base}.en_US.qm)
  add_custom_command(OUTPUT ${_qm}
    COMMAND Qt6::lrelease -silent -nounfinished ${_ts} -qm ${_qm}
    DEPENDS ${_ts} Qt6::lrelease
    COMMENT "Compiling the English texts of ${target}")
  add_custom_target(${target}_translations DEPENDS ${_qm})
  add_dependencies(${target} ${target}_translations)
  qt_add_resources(${target} ${target}_built_in_texts PREFIX "/texts" BASE ${_resources} FILES ${_qm})
  install(FILES ${_qm} DESTINATION ${_contents}/Resources)
endfunction()
