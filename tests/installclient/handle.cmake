# The download operations unpack archives written by the archive builder.
target_link_libraries(installclient_tests PRIVATE zolva_test_archive)
