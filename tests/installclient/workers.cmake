# The selector's walks over lattices whose paths double with every layer must
# end quickly, not once per path.
add_test(NAME installclient_selector_walks_end_quickly
  COMMAND timeout 20 $<TARGET_FILE:installclient_tests>
          --gtest_filter=ComponentSelectorTest.WalksEnterEachNodeOfALatticeOnce)
