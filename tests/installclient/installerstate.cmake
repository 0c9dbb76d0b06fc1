# The strategy tests count signals with QSignalSpy.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(installclient_tests PRIVATE Qt6::Test)
