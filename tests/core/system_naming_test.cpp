/*
 * Feeds os-release texts to LinuxSystemNaming and checks the names it derives from them, with the
 * type staying "Linux" throughout.
 */
#include "core/platform/system_naming.h"

#include <gtest/gtest.h>

#include <array>

using namespace ZolvaInstaller::Core::Platform;

namespace {

TEST(LinuxSystemNaming, TheFamilyNamesTheDistribution)
{
    struct Case {
        const char* osRelease;
        const char* family;
    };
    // NAME wins even when PRETTY_NAME comes first, PRETTY_NAME stands in when NAME is missing, and
    // "Linux" is the last resort, also for empty text. Double, single and no quotes are all
    // accepted and stripped.
    const std::array cases{
        Case{"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n",
             "Debian GNU/Linux"},
        Case{"NAME=Ubuntu\nPRETTY_NAME='Ubuntu 22.04.3 LTS'\n", "Ubuntu"},
        Case{"PRETTY_NAME=\"Rocky Linux 9.2 (Blue Onyx)\"\n", "Rocky Linux 9.2 (Blue Onyx)"},
        Case{"ID=unknown\n", "Linux"},
        Case{"", "Linux"},
    };
    for (const Case& c : cases) {
        const SystemNaming naming = LinuxSystemNaming(c.osRelease);
        EXPECT_EQ(naming.family, c.family) << c.osRelease;
        EXPECT_EQ(naming.type, "Linux") << c.osRelease;
    }
    EXPECT_EQ(LinuxSystemNaming("NAME=Ubuntu\nPRETTY_NAME=\"Ubuntu 22.04\"\n").friendlyNameFormat, "Ubuntu 22.04");
}

} // namespace
