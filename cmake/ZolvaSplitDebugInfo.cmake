# Debug information of the shipped programs, kept beside them.
#
# A RelWithDebInfo program is mostly debug information (the back end about
# four fifths of its file). The programs are hashed whole on every run (the
# back end's check of itself, the installer before its self-removing copy
# starts) and copied into every package, so the bytes only a debugger reads
# leave the program after linking:
#   <build>/debug/<program>.debug         the debug information, outside the
#                                         bundles (a bundle is checked and
#                                         copied as a whole)
#   <build>/debug/.build-id/xx/yyyy.debug a link to it by the program's build
#                                         ID, so a debugger finds it for any
#                                         copy of the program
# and the program keeps its symbol table and a debug link (name and CRC) to
# the file. A debugger finds it with the build folder's debug folder as its
# debug-file directory:
#   gdb -iex 'set debug-file-directory <build>/debug' <program>
# or, for addr2line, with the .debug file beside the program (or named with -e).
#
# Debug builds and sanitizer or fuzzing builds keep the information in place
# (the sanitizers' symbolizer reads it from the program).

option(ZOLVA_SPLIT_DEBUG_INFO
  "Move the shipped programs' debug information into <build>/debug after linking" ON)

set(ZOLVA_DEBUG_INFO_DIR ${PROJECT_BINARY_DIR}/debug)

if(ZOLVA_SPLIT_DEBUG_INFO AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT ZOLVA_SANITIZE AND NOT FUZZ)
  set(ZOLVA_SPLITS_DEBUG_INFO ON)
  if(NOT CMAKE_OBJCOPY OR NOT CMAKE_READELF)
    message(FATAL_ERROR "ZOLVA_SPLIT_DEBUG_INFO needs objcopy and readelf (binutils); "
                        "install them or configure with -DZOLVA_SPLIT_DEBUG_INFO=OFF")
  endif()
else()
  set(ZOLVA_SPLITS_DEBUG_INFO OFF)
endif()

# zolva_split_debug_info(<target>)
#   After each link of the program <target>, moves its debug information
#   into ${ZOLVA_DEBUG_INFO_DIR} (see above).
function(zolva_split_debug_info target)
  if(NOT ZOLVA_SPLITS_DEBUG_INFO)
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
            -DOBJCOPY=${CMAKE_OBJCOPY} -DREADELF=${CMAKE_READELF}
            -DPROGRAM=$<TARGET_FILE:${target}>
            -DDEBUG_DIR=${ZOLVA_DEBUG_INFO_DIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/split_debug_info.cmake
    COMMENT "Moving the debug information of ${target} into ${ZOLVA_DEBUG_INFO_DIR}"
    VERBATIM)
endfunction()

# zolva_install_debug_info(<target>)
#   Installs the debug file of <target> (component "debuginfo") into
#   <prefix>/debug with its build-ID link there.
function(zolva_install_debug_info target)
  if(NOT ZOLVA_SPLITS_DEBUG_INFO)
    return()
  endif()
  install(FILES ${ZOLVA_DEBUG_INFO_DIR}/$<TARGET_FILE_NAME:${target}>.debug
          DESTINATION debug COMPONENT debuginfo)
  install(CODE "
    execute_process(COMMAND \"${CMAKE_COMMAND}\" \"-DREADELF=${CMAKE_READELF}\"
        \"-DNAME=$<TARGET_FILE_NAME:${target}>\"
        \"-DDEBUG_DIR=\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/debug\"
        -P \"${PROJECT_SOURCE_DIR}/cmake/split_debug_info.cmake\"
      COMMAND_ERROR_IS_FATAL ANY)"
    COMPONENT debuginfo)
endfunction()
