/*
 * Pins down the exact exception texts and the results of the byte, text, time and copy helpers in
 * the signature code. The tests are independent of each other and mostly call the functions with
 * literal input, so the expected values can be worked out by hand. Refusals are checked by
 * exception type and in some cases by the full text as well.
 */
#include "signature/base.h"
#include "signature/library_exceptions.h"
#include "signature/utilities.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// One throw and its full text; raise wraps the throw in a callable so that one table can hold
// exceptions of different types.
struct ExceptionCase {
    const char* name;
    std::function<void()> raise;
    std::string expected;
};

TEST(SignatureExceptions, TextsCarryTheHeadingsOfTheirTypes)
{
    // Headings of the file family stack: FileNotFoundException puts "File not found: " behind
    // "File operation error: ". The last three types carry no heading, so their text is the bare
    // message.
    const ExceptionCase cases[] = {
        {"FileIo", [] { throw FileIoException("x"); }, "File operation error: x"},
        {"FileNotFound", [] { throw FileNotFoundException(std::string("Cannot get status for '/x': No such file"));},
         "File operation error: File not found: Cannot get status for '/x': No such file"},
        {"NotSupportedFileFormat", [] { throw NotSupportedFileFormatException("x"); },
         "File operation error: File format is not supported: x"},
        {"InvalidFileStructure", [] { throw InvalidFileStructureException("x"); },
         "File operation error: Invalid structure of the file: x"},
        {"Digest", [] { throw DigestException("x"); }, "Digest calculation error: x"},
        {"Pkcs7Inner", [] { throw Pkcs7InnerException("x"); }, "Error during processing PKCS7 structure: x"},
        {"Pkcs7NotSigned", [] { throw Pkcs7NotSignedException("x"); }, "PKCS7 object is not signed: x"},
        {"OutOfRange", [] { throw OutOfRangeException("x"); }, "Out of range: x"},
        {"NotInitialized", [] { throw NotInitializedException("x"); }, "Use of a non initialized object: x"},
        {"NotImplemented", [] { throw NotImplementedException("x"); }, "Not implemented: x"},
        {"Argument", [] { throw ArgumentException("x"); }, "Invalid argument: x"},
        {"DigestMismatch", [] { throw DigestMismatchException("x"); }, "x"},
        {"InternalError", [] { throw InternalErrorException("x"); }, "x"},
        {"NotSupported", [] { throw NotSupportedException("x"); }, "x"},
    };
    for (const auto& c : cases) {
        try {
            c.raise();
            // Reached only when raise returned normally; the failure is recorded and the loop goes
            // on with the next case.
            ADD_FAILURE() << c.name << " did not throw";
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), c.expected) << c.name;
        }
    }
}

TEST(SignatureExceptions, FileFamilyIsCaughtAsFileIoException)
{
    // A handler for FileIoException receives these more specific errors only while they derive
    // from it publicly.
    EXPECT_THROW(throw InvalidFileStructureException("x"), FileIoException);
    EXPECT_THROW(throw FileNotFoundException("x"), FileIoException);
    EXPECT_THROW(throw NotSupportedFileFormatException("x"), FileIoException);
}

TEST(SignatureBase, ByteHelpers)
{
    unsigned char odd[] = {1, 2, 3};
    Base::SwapEndian(odd, 3);
    EXPECT_EQ(Base::DumpBufferToString(odd, 3), "030201");
    // With an odd length the middle byte, here 5, must stay in place while four pairs swap around
    // it.
    unsigned char nine[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    Base::SwapEndian(nine, 9);
    EXPECT_EQ(Base::DumpBufferToString(nine, 9), "090807060504030201");

    const unsigned char bytes[] = {0x0A, 0xFF};
    EXPECT_EQ(Base::DumpBufferToString(bytes, 2), "0aff");
    EXPECT_EQ(Base::DumpBufferToString(bytes, 2, true), "0AFF");

    // 13 goes up to the next multiple of 8, while 16 is one already and must not move on to 24.
    EXPECT_EQ(Base::AlignUp(13, 8), 16u);
    EXPECT_EQ(Base::AlignUp(16, 8), 16u);
}

TEST(SignatureBase, RoundUpAcceptsOnlyTheListedPowers)
{
    // The second argument is an exponent: 2 means multiples of 4, so 5 becomes 8, and 15 means
    // multiples of 32768, so 4097 becomes 32768.
    EXPECT_EQ(Base::RoundUp(5, 2), 8u);
    EXPECT_EQ(Base::RoundUp(8, 2), 8u);
    EXPECT_EQ(Base::RoundUp(1, 12), 4096u);
    EXPECT_EQ(Base::RoundUp(4097, 15), 32768u);
    for (uint8_t bits : {0, 5, 11, 16}) {
        try {
            Base::RoundUp(7, bits);
            ADD_FAILURE() << "bits " << int(bits) << " accepted";
        } catch (const NotImplementedException& e) {
            EXPECT_STREQ(e.what(), "Not implemented: Not supported value to round up to a power of 2.");
        }
    }
}

TEST(SignatureBase, TextHelpers)
{
    EXPECT_EQ(Base::StrTrim(" \t\n "), "");
    EXPECT_EQ(Base::StrTrim("  a b\t"), "a b");

    std::string text = "aaaa";
    EXPECT_EQ(Base::Replace(text, 0, 4, "aa", "b"), "bb");
    text = "aaaa";
    // The length bounds where a match may begin, not where it ends: the match at 0 runs past the
    // range of one character and is still replaced, while the one at 2 stays.
    EXPECT_EQ(Base::Replace(text, 0, 1, "aa", "b"), "baa");
    text = "x.y.z";
    EXPECT_EQ(Base::Replace(text, 0, 5, ".", "::"), "x::y::z") << "inserted text is not searched again";
    text = "abc";
    EXPECT_EQ(Base::Replace(text, 0, 3, "", "z"), "abc");
}

TEST(SignatureBase, RFindFindsTheRightmostMatchIncludingPositionZero)
{
    const auto* buffer = reinterpret_cast<const unsigned char*>("abcbc");
    const auto* bc = reinterpret_cast<const unsigned char*>("bc");
    const auto* ab = reinterpret_cast<const unsigned char*>("ab");
    // "bc" stands at 1 and 3 and the later one wins; "ab" stands only at 0, which a backward
    // search that stops one step early would miss.
    EXPECT_EQ(Base::RFind(buffer, 5, bc, 2), 3);
    EXPECT_EQ(Base::RFind(buffer, 5, ab, 2), 0);
    EXPECT_EQ(Base::RFind(buffer, 5, buffer, 5), 0) << "a pattern as long as the buffer";
    EXPECT_EQ(Base::RFind(bc, 2, buffer, 5), -1);
    // An empty pattern counts as not found, not as a match at the end.
    EXPECT_EQ(Base::RFind(buffer, 5, bc, 0), -1);
    EXPECT_EQ(Base::RFind(buffer, 5, reinterpret_cast<const unsigned char*>("cb "), 3), -1);
}

// Takes calendar numbers and stores them as struct tm wants them: years from 1900 and months from
// 0, so month 13 becomes tm_mon 12, one past December.
struct tm Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

TEST(SignatureTime, MktimeUtcCountsSecondsWithoutTimeZone)
{
    EXPECT_EQ(mktime_utc(Date(1970, 1, 1)), 0);
    EXPECT_EQ(mktime_utc(Date(2000, 3, 1)), 951868800);
    EXPECT_EQ(mktime_utc(Date(2024, 2, 29, 12)), 1709208000);
    // This moment is 2^32 seconds after the epoch, the first that an unsigned 32-bit count cannot
    // hold.
    EXPECT_EQ(mktime_utc(Date(2106, 2, 7, 6, 28, 16)), 4294967296LL) << "past the 32-bit range";
    EXPECT_EQ(mktime_utc(Date(9999, 12, 31, 23, 59, 59)), 253402300799LL);
    EXPECT_THROW(mktime_utc(Date(10000, 1, 1)), ArgumentException);
    EXPECT_THROW(mktime_utc(Date(2000, 13, 1)), ArgumentException);
    EXPECT_TRUE(is_leap_year(2000));
    EXPECT_FALSE(is_leap_year(1900));
    EXPECT_TRUE(is_leap_year(2024));
    // 2016 ended with a leap second, yet the expected result is 0, in line with Unix time, which
    // does not count them.
    EXPECT_EQ(leap_seconds(2016), 0);
}

TEST(SignatureTime, UtcTimeFormatsTheCurrentUtcTime)
{
    const time_t now = time(nullptr);
    struct tm broken {};
    gmtime_r(&now, &broken);
    const std::string year = utc_time("%Y");
    EXPECT_EQ(year.size(), 4u);
    // The tolerance of one covers a change of year between the two clock readings.
    EXPECT_NEAR(std::stoi(year), broken.tm_year + 1900, 1);
    EXPECT_EQ(utc_time(std::string(200, 'x').c_str()), "") << "longer than 127 characters";
}

TEST(SignatureStrcpySafe, CopiesWithTerminatorOrRefuses)
{
    // Three bytes hold "ab" and its terminator; "abc" would need four and is refused rather than
    // cut short.
    char buffer[3];
    EXPECT_STREQ(strcpy_safe(buffer, 3, "ab"), "ab");
    try {
        strcpy_safe(buffer, 3, "abc");
        ADD_FAILURE() << "copied past the buffer";
    } catch (const OutOfRangeException& e) {
        EXPECT_STREQ(e.what(), "Out of range: Destination buffer is too small");
    }
    EXPECT_THROW(strcpy_safe(nullptr, 3, "a"), ArgumentException);
    EXPECT_THROW(strcpy_safe(buffer, 3, nullptr), ArgumentException);
}

}  // namespace
