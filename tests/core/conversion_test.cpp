#include "core/utils/conversion.h"

#include <gtest/gtest.h>

using ZolvaInstaller::Core::Utils::Conversion;

TEST(SizeToString, UnitsRoundingAndSigns)
{
    struct Case {
        double size;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 Bytes"},
        {1023, "1023 Bytes"},
        {1023.4, "1023 Bytes"},
        {1023.5, "1024 Bytes"},
        {1024, "1 KB"},
        {1536, "1.5 KB"},
        {1048575, "1024 KB"},
        {1048576, "1 MB"},
        {700.0 * 1048576, "700 MB"},
        {1073741824, "1 GB"},
        {2.3 * 1073741824, "2.3 GB"},
        {1e6 * 1073741824, "1e+06 GB"},
        {-2048, "-2 KB"},
        {-0.0, "-0 Bytes"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Conversion::SizeToString(c.size), QString(c.text)) << c.size;
    }
}
