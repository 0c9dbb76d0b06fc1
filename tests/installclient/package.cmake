# The package tests also need the HTTP test server, detached signatures made
# with the test PKI and the signed test packages.
target_link_libraries(installclient_tests PRIVATE zolva_test_http zolva_test_signer zolva_test_packages)
