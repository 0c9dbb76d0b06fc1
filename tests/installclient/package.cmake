# The package tests also need the HTTP test server, detached signatures made
# with the test PKI, the signed test packages and signal spies.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(installclient_tests PRIVATE zolva_test_http zolva_test_signer zolva_test_packages Qt6::Test)

# Rewrites a package's state manifest, killed part-way by the fault shim.
add_executable(state_writer_probe ${CMAKE_CURRENT_LIST_DIR}/package/helpers/state_writer_probe.cpp)
target_link_libraries(state_writer_probe PRIVATE zolva_installclient zolva_test_signer zolva_warnings)
add_dependencies(installclient_tests state_writer_probe zolva_fault_shim)
target_compile_definitions(installclient_tests PRIVATE
  STATE_WRITER_PROBE_PROGRAM="$<TARGET_FILE:state_writer_probe>"
  FAULT_SHIM_LIBRARY="$<TARGET_FILE:zolva_fault_shim>")
