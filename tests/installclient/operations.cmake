# The operation tests start the fake back end of tests/support and wait on
# signals with QSignalSpy.
find_package(Qt6 REQUIRED COMPONENTS Test)
add_dependencies(installclient_tests zolva_fake_backend)
target_compile_definitions(installclient_tests PRIVATE
  ZOLVA_FAKE_BACKEND_PROGRAM="$<TARGET_FILE:zolva_fake_backend>")
target_link_libraries(installclient_tests PRIVATE Qt6::Test)
# The cases with the real back end kill it with the fault shim.
add_dependencies(installclient_tests zolva_fault_shim)
target_compile_definitions(installclient_tests PRIVATE
  ZOLVA_FAULT_SHIM_LIBRARY="$<TARGET_FILE:zolva_fault_shim>")
