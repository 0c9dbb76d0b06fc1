# Moves the debug information of one linked program into a file of the
# debug folder and links the program to it (see ZolvaSplitDebugInfo.cmake).
#   cmake -DOBJCOPY=... -DREADELF=... -DPROGRAM=<program> -DDEBUG_DIR=<folder>
#         -P split_debug_info.cmake
# With -DNAME=<program name> instead of OBJCOPY and PROGRAM it only makes
# the build-ID link in DEBUG_DIR to <name>.debug there (used by the install
# of the debug folder, which may come without the programs).

cmake_minimum_required(VERSION 3.25)

if(PROGRAM)
  get_filename_component(_name "${PROGRAM}" NAME)
else()
  set(_name "${NAME}")
endif()
set(_debug_file "${DEBUG_DIR}/${_name}.debug")
file(MAKE_DIRECTORY "${DEBUG_DIR}")

if(PROGRAM)
  # The program keeps its symbol table: back traces still name functions.
  execute_process(COMMAND "${OBJCOPY}" --only-keep-debug "${PROGRAM}" "${_debug_file}"
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${OBJCOPY}" --strip-debug "--add-gnu-debuglink=${_debug_file}" "${PROGRAM}"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()

# The debug file keeps the program's build ID note. (readelf complains on
# stderr that the debug file's program interpreter has no contents.)
execute_process(COMMAND "${READELF}" --notes "${_debug_file}"
                OUTPUT_VARIABLE _notes ERROR_VARIABLE _complaints COMMAND_ERROR_IS_FATAL ANY)
if(NOT _notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  message(FATAL_ERROR "${_debug_file} has no build ID: a debugger could not find it for copies of "
                      "${_name}. ${_complaints}")
endif()
set(_id_folder "${DEBUG_DIR}/.build-id/${CMAKE_MATCH_1}")
set(_id_link "${_id_folder}/${CMAKE_MATCH_2}.debug")

# Links of the program's earlier builds name the same file, which no longer
# matches their build ID; they go.
file(GLOB _links LIST_DIRECTORIES false "${DEBUG_DIR}/.build-id/*/*.debug")
foreach(_link IN LISTS _links)
  if(IS_SYMLINK "${_link}")
    file(READ_SYMLINK "${_link}" _target)
    if(_target STREQUAL "../../${_name}.debug")
      file(REMOVE "${_link}")
    endif()
  endif()
endforeach()
file(MAKE_DIRECTORY "${_id_folder}")
file(CREATE_LINK "../../${_name}.debug" "${_id_link}" SYMBOLIC)
