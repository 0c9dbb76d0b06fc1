# The package tests also need the HTTP test server, detached signatures made
# with the test PKI, the signed test packages and signal spies.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(installclient_tests PRIVATE zolva_test_http zolva_test_signer zolva_test_packages Qt6::Test)
