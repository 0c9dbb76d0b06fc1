# The engine tests share the graph notation and generator of tests/support.
target_sources(installclient_tests PRIVATE
  ${PROJECT_SOURCE_DIR}/tests/support/in_memory_manifest_source.h)
