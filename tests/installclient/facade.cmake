# The facade tests run the facade unprivileged in a fresh process, which
# asks for the rights once, through this probe.
add_executable(installer_location_probe ${CMAKE_CURRENT_LIST_DIR}/facade/helpers/installer_location_probe.cpp)
target_link_libraries(installer_location_probe PRIVATE zolva_installclient zolva_signature zolva_warnings)
add_dependencies(installclient_tests installer_location_probe)
target_compile_definitions(installclient_tests PRIVATE
  INSTALLER_LOCATION_PROBE_PROGRAM="$<TARGET_FILE:installer_location_probe>")
