# The update check's tests publish signed channel and package manifests on
# the HTTP test server.
target_link_libraries(installclient_tests PRIVATE zolva_test_update_site)
