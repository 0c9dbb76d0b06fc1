# Moves the debug information of one linked program into a file of the
# debug folder and links the program to it (see ZolvaSplitDebugInfo.cmake).
#   cmake -DOBJCOPY=... -DREADELF=... -DPROGRAM=<program> -DDEBUG_DIR=<folder>
#         -P split_debug_info.cmake
# With -DLINK_ONLY=ON it only makes the build-ID link in DEBUG_DIR to
# <program>.debug there (used by the install of the debug folder).

cmake_minimum_required(VERSION 3.25)

get_filename_component(_name "${PROGRAM}" NAME)
set(_debug_file "${DEBUG_DIR}/${_name}.debug")
file(MAKE_DIRECTORY "${DEBUG_DIR}")

if(NOT LINK_ONLY)
  # The program keeps its symbol table: back traces still name functions.
  execute_process(COMMAND "${OBJCOPY}" --only-keep-debug "${PROGRAM}" "${_debug_file}"
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${OBJCOPY}" --strip-debug "--add-gnu-debuglink=${_debug_file}" "${PROGRAM}"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()

execute_process(COMMAND "${READELF}" --notes "${PROGRAM}"
                OUTPUT_VARIABLE _notes COMMAND_ERROR_IS_FATAL ANY)
if(NOT _notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  message(FATAL_ERROR "${PROGRAM} has no build ID: a debugger could not find ${_debug_file} for its copies")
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
