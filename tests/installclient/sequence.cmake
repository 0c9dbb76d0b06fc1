# The collectors fetch payloads from the HTTP test server and read manifests
# written by the test package builder.
target_link_libraries(installclient_tests PRIVATE zolva_test_http zolva_test_packages Qt6::Test)
