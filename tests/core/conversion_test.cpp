/*
 * Pins the texts Conversion makes from byte counts: the unit steps by 1024, at most one decimal is
 * shown, and a pair of different sizes must stay distinguishable.
 */
#include "core/utils/conversion.h"

#include <gtest/gtest.h>

using ZolvaInstaller::Core::Utils::Conversion;

TEST(SizeToString, UnitsRoundingAndSigns)
{
    struct Case {
        double size;
        const char* text;
    };
    // The unit is chosen before rounding, so 1048575 stays in KB and its 1023.999 reads "1024 KB".
    // 1e6 GB is 976.5625 TB, shown as 976.6. The largest count becomes 2^63 as a double, and
    // divided by 2^50 that is 8192 PB.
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
        {1023.9 * 1073741824, "1023.9 GB"},
        {1e6 * 1073741824, "976.6 TB"},
        {9223372036854775807.0, "8192 PB"}, // the largest size a signed 64-bit count holds
        {-2048, "-2 KB"},
        {-0.0, "-0 Bytes"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Conversion::SizeToString(c.size), QString(c.text)) << c.size;
    }
}

TEST(SizesToCompare, DifferentSizesNeverReadTheSame)
{
    struct Case {
        qint64 first;
        qint64 second;
        const char* firstText;
        const char* secondText;
    };
    // One byte below 10 MB would also round to "10 MB", so both sizes of that pair are written in
    // bytes. Equal sizes keep the short form.
    const Case cases[] = {
        {10 * 1048576 - 1, 10 * 1048576, "10485759 Bytes", "10485760 Bytes"},
        {10 * 1048576, 10 * 1048576, "10 MB", "10 MB"},
        {6, 7, "6 Bytes", "7 Bytes"},
        {1536, 3 * 1048576, "1.5 KB", "3 MB"},
    };
    for (const Case& c : cases) {
        const QPair<QString, QString> texts = Conversion::SizesToCompare(c.first, c.second);
        EXPECT_EQ(texts.first, QString(c.firstText)) << c.first;
        EXPECT_EQ(texts.second, QString(c.secondText)) << c.second;
    }
}
