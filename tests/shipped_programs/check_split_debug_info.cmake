# Checks each program of PROGRAMS (built) and INSTALLED (below the prefix of
# an install of BUILD_DIR made here):
# - the program has no debug section, but its symbol table and a debug link;
# - its debug file in DEBUG_DIR holds the debug and line information;
# - gdb, given DEBUG_DIR as its debug-file directory, finds the source line
#   of main for a copy of the program in another folder (by build ID);
# - addr2line finds it for the program with its debug file beside it (by
#   the debug link, whose CRC must match);
# - the same for the installed program with <prefix>/debug;
# - an install of the debug files alone serves the built programs.

cmake_minimum_required(VERSION 3.25)

function(run out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${_rc}): ${_out}${_err}")
  endif()
  set(${out} "${_out}${_err}" PARENT_SCOPE)
endfunction()

function(expect text regex what)
  if(NOT text MATCHES "${regex}")
    message(FATAL_ERROR "${what}: expected /${regex}/ in:\n${text}")
  endif()
endfunction()

function(expect_not text regex what)
  if(text MATCHES "${regex}")
    message(FATAL_ERROR "${what}: unexpected /${regex}/ (${CMAKE_MATCH_0}) in:\n${text}")
  endif()
endfunction()

# gdb and addr2line name main's source file for <program>.
function(expect_main_found program debug_dir what)
  run(_gdb ${GDB} -nx -batch -iex "set debug-file-directory ${debug_dir}" -ex "info line main" ${program})
  expect("${_gdb}" "Line [0-9]+ of \"[^\"]*main\\.cpp\"" "${what}: gdb with ${debug_dir}")
endfunction()

function(check_program program debug_dir what)
  get_filename_component(_name "${program}" NAME)
  run(_sections ${READELF} --sections --wide ${program})
  expect_not("${_sections}" "\\.debug_[a-z]+" "${what}: ${program}")
  expect("${_sections}" "\\.gnu_debuglink" "${what}: ${program}")
  expect("${_sections}" "\\.symtab" "${what}: ${program}")

  set(_debug_file "${debug_dir}/${_name}.debug")
  run(_debug_sections ${READELF} --sections --wide ${_debug_file})
  expect("${_debug_sections}" "\\.debug_info" "${what}: ${_debug_file}")
  expect("${_debug_sections}" "\\.debug_line" "${what}: ${_debug_file}")

  # A copy of the program alone, as the packages and the self-removing copy
  # hold it: found by its build ID.
  set(_copy "${WORK_DIR}/copy/${what}")
  file(REMOVE_RECURSE "${_copy}")
  file(COPY "${program}" DESTINATION "${_copy}")
  expect_main_found("${_copy}/${_name}" "${debug_dir}" "${what}")

  # The program with its debug file beside it: found by the debug link.
  set(_beside "${WORK_DIR}/beside/${what}")
  file(REMOVE_RECURSE "${_beside}")
  file(COPY "${program}" "${_debug_file}" DESTINATION "${_beside}")
  run(_symbols ${NM} --defined-only ${program})
  if(NOT _symbols MATCHES "(^|\n)0*([0-9a-f]+) T main\n")
    message(FATAL_ERROR "${what}: no main in the symbol table of ${program}")
  endif()
  set(_main "0x${CMAKE_MATCH_2}")
  run(_line ${ADDR2LINE} -e "${_beside}/${_name}" ${_main})
  expect("${_line}" "main\\.cpp:[0-9]+" "${what}: addr2line beside its debug file")
  # Without it, nothing is left to find.
  file(REMOVE "${_beside}/${_name}.debug")
  run(_line ${ADDR2LINE} -e "${_beside}/${_name}" ${_main})
  expect_not("${_line}" "main\\.cpp" "${what}: addr2line without its debug file")
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
foreach(_program IN LISTS PROGRAMS)
  get_filename_component(_name "${_program}" NAME)
  check_program("${_program}" "${DEBUG_DIR}" "build-${_name}")
endforeach()

set(_prefix "${WORK_DIR}/prefix")
run(_install ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${_prefix})
foreach(_program IN LISTS INSTALLED)
  get_filename_component(_name "${_program}" NAME)
  check_program("${_prefix}/${_program}" "${_prefix}/debug" "install-${_name}")
endforeach()

set(_debug_prefix "${WORK_DIR}/debuginfo")
run(_install ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${_debug_prefix} --component debuginfo)
foreach(_program IN LISTS PROGRAMS)
  get_filename_component(_name "${_program}" NAME)
  expect_main_found("${_program}" "${_debug_prefix}/debug" "debuginfo-only-${_name}")
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
