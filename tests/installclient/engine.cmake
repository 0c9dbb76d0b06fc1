# The engine tests share the graph notation and generator of tests/support.
target_sources(installclient_tests PRIVATE
  ${PROJECT_SOURCE_DIR}/tests/support/in_memory_manifest_source.h
  ${PROJECT_SOURCE_DIR}/tests/support/graph_notation.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/graph_notation.h
  ${PROJECT_SOURCE_DIR}/tests/support/graph_generator.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/graph_generator.h)

# Cyclic packages must fail quickly, not run until the stack or the ctest
# time-out gives up.
add_test(NAME installclient_dependency_cycles_end_quickly
  COMMAND timeout 20 $<TARGET_FILE:installclient_tests>
          --gtest_filter=DependencyBuilderTest.DependencyCyclesFailWithThePathAndLeaveNoTrace)
