/*
 * Table-driven tests for judging whether an HTTP answer can serve the byte range asked for. Small
 * builders make a question (range, known file size, stored validator) and an answer (status and
 * raw header text), CheckRangeAnswer turns the pair into a verdict, and the loop compares only the
 * fields that have a meaning for that kind of verdict. The remaining tests pin down what that
 * decision rests on: strict reading of decimal numbers, and entity tags, which guard a range
 * request by one rule and are compared between answers by another.
 */
#include "downloadmanager/range_answer.h"

#include <gtest/gtest.h>

namespace {

using namespace ZolvaInstaller::Core::DownloadManager;
using Kind = RangeVerdict::Kind;

// Marks a question asked before the file size is known. The size then comes from the answer:
// 0-1023 answered by "bytes 0-9/10" is accepted with end 9 and size 10.
constexpr quint64 unknown = RangeQuestion::unknownSize;

// Both ends are inclusive, so 100 to 199 asks for 100 bytes. Without an etag there is no earlier
// version to compare with, and a verdict of Changed is not expected.
RangeQuestion Question(quint64 start, quint64 end, quint64 fileSize, const QByteArray& etag = {})
{
    RangeQuestion question;
    question.start = start;
    question.end = end;
    question.fileSize = fileSize;
    question.validator.etag = etag;
    return question;
}

// Headers stay raw text, so a row can carry values no integer could hold, such as a total beyond
// 64 bits.
RangeAnswer Answer(int status, const QByteArray& contentRange, const QByteArray& contentLength,
                   const QByteArray& etag = {})
{
    RangeAnswer answer;
    answer.status = status;
    answer.contentRange = contentRange;
    answer.contentLength = contentLength;
    answer.validator.etag = etag;
    return answer;
}

// One row of the table. The expected start is not stored because an accepted range has to begin
// where the question did.
struct AnswerCase {
    const char* name;
    RangeQuestion question;
    RangeAnswer answer;
    Kind kind;
    quint64 end;      // checked when accepted
    quint64 fileSize; // checked unless refused
};

TEST(RangeAnswerCheckTest, DecidesOnEveryKindOfAnswer)
{
    // The oversized numbers are picked to catch wrap-around: 18446744073709551616 is 2^64 and
    // would wrap to the start 0 that was asked for, and 18446744073709551621 would wrap to 5, the
    // right length of 0-4. A 200 is accepted only when the question covers the whole file or its
    // size was unknown. With a known etag, a later range answered by another version gives Changed
    // and the new size, while a question for the whole file simply accepts the new content.
    const AnswerCase cases[] = {
        {"the range asked for", Question(100, 199, 1000), Answer(206, "bytes 100-199/1000", "100"), Kind::Accept, 199,
         1000},
        {"total unknown to the server", Question(100, 199, 1000), Answer(206, "bytes 100-199/*", ""), Kind::Accept, 199,
         1000},
        {"first request of a small file", Question(0, 1023, unknown), Answer(206, "bytes 0-9/10", "10"), Kind::Accept,
         9, 10},
        {"first request of a large file", Question(0, 1023, unknown), Answer(206, "bytes 0-1023/5000", "1024"),
         Kind::Accept, 1023, 5000},
        {"first request, size not told", Question(0, 1023, unknown), Answer(206, "bytes 0-1023/*", ""), Kind::Refuse, 0,
         0},
        {"shifted range", Question(100, 199, 1000), Answer(206, "bytes 101-200/1000", "100"), Kind::Refuse, 0, 0},
        {"other file size", Question(100, 199, 1000), Answer(206, "bytes 100-199/1001", "100"), Kind::Refuse, 0, 0},
        {"length not the range's", Question(100, 199, 1000), Answer(206, "bytes 100-199/1000", "99"), Kind::Refuse, 0,
         0},
        {"start beyond 64 bits", Question(0, 4, 5), Answer(206, "bytes 18446744073709551616-4/5", "5"), Kind::Refuse, 0,
         0},
        {"total beyond 64 bits", Question(0, 4, unknown), Answer(206, "bytes 0-4/18446744073709551616", "5"),
         Kind::Refuse, 0, 0},
        {"total of all ones", Question(100, 199, 1000), Answer(206, "bytes 100-199/18446744073709551615", "100"),
         Kind::Refuse, 0, 0},
        {"length beyond 64 bits", Question(0, 4, 5), Answer(206, "bytes 0-4/5", "18446744073709551621"), Kind::Refuse,
         0, 0},
        {"signed number", Question(0, 4, 5), Answer(206, "bytes +0-4/5", "5"), Kind::Refuse, 0, 0},
        {"end before start", Question(0, 4, 5), Answer(206, "bytes 4-0/5", "5"), Kind::Refuse, 0, 0},
        {"end beyond total", Question(0, 4, unknown), Answer(206, "bytes 0-4/4", "5"), Kind::Refuse, 0, 0},
        {"no Content-Range", Question(0, 4, 5), Answer(206, "", "5"), Kind::Refuse, 0, 0},
        {"whole file for its only range", Question(0, 2999, 3000), Answer(200, "", "3000"), Kind::Accept, 2999, 3000},
        {"whole file, wrong length", Question(0, 2999, 3000), Answer(200, "", "2999"), Kind::Refuse, 0, 0},
        {"whole file without length", Question(0, 2999, 3000), Answer(200, "", ""), Kind::Refuse, 0, 0},
        {"whole file for one of several ranges", Question(0, 1023, 3000), Answer(200, "", "3000"), Kind::Refuse, 0, 0},
        {"whole file for a later range", Question(1024, 2047, 3000), Answer(200, "", "3000"), Kind::Refuse, 0, 0},
        {"whole file learnt", Question(0, 1023, unknown), Answer(200, "", "3000"), Kind::Accept, 2999, 3000},
        {"whole file of unknown length", Question(0, 1023, unknown), Answer(200, "", ""), Kind::Stream, 0, unknown},
        {"empty file learnt", Question(0, 1023, unknown), Answer(200, "", "0"), Kind::Accept, 0, 0},
        {"empty file answered 416", Question(0, 1023, unknown), Answer(416, "bytes */0", ""), Kind::Accept, 0, 0},
        {"416 for a known file", Question(0, 1023, 3000), Answer(416, "bytes */3000", ""), Kind::Refuse, 0, 0},
        {"another version", Question(1024, 2047, 3000, "\"a\""), Answer(200, "", "4000", "\"b\""), Kind::Changed, 0,
         4000},
        {"another version of a one-range file", Question(0, 2999, 3000, "\"a\""), Answer(200, "", "3000", "\"b\""),
         Kind::Accept, 2999, 3000},
        {"same version, range ignored", Question(1024, 2047, 3000, "\"a\""), Answer(200, "", "3000", "\"a\""),
         Kind::Refuse, 0, 0},
        {"range of another version", Question(1024, 2047, 3000, "\"a\""),
         Answer(206, "bytes 1024-2047/5000", "1024", "\"b\""), Kind::Changed, 0, 5000},
        {"range of the same version", Question(1024, 2047, 3000, "\"a\""),
         Answer(206, "bytes 1024-2047/3000", "1024", "\"a\""), Kind::Accept, 2047, 3000},
        {"range without validator", Question(1024, 2047, 3000, "\"a\""), Answer(206, "bytes 1024-2047/3000", "1024"),
         Kind::Accept, 2047, 3000},
        {"whole file, validator not told, other length", Question(1024, 2047, 3000, "\"a\""), Answer(200, "", "4000"),
         Kind::Changed, 0, 4000},
        {"whole file, validator not told, same length", Question(1024, 2047, 3000, "\"a\""), Answer(200, "", "3000"),
         Kind::Refuse, 0, 0},
        {"server error", Question(0, 4, 5), Answer(500, "", "5"), Kind::Refuse, 0, 0},
    };
    for (const AnswerCase& c : cases) {
        const RangeVerdict verdict = CheckRangeAnswer(c.question, c.answer);
        // Compared as ints so that a mismatch prints plain numbers, together with the reason the
        // checker gave.
        EXPECT_EQ(int(verdict.kind), int(c.kind)) << c.name << ": " << verdict.why.toStdString();
        // Branches on the actual verdict, not the expected one; a wrong kind has already been
        // recorded above. A refusal has to explain itself, and its end and size are not looked at.
        if (verdict.kind == Kind::Refuse) {
            EXPECT_FALSE(verdict.why.isEmpty()) << c.name;
            continue;
        }
        // Checked for Stream and Changed too: Stream leaves the size unknown, Changed reports the
        // size of the new version.
        EXPECT_EQ(verdict.fileSize, c.fileSize) << c.name;
        // The accepted end can differ from the one asked for: 0-1023 of an unknown file answered
        // by a whole body of 3000 bytes ends at 2999. An empty file gives end 0 as well, so only
        // its size of 0 tells it from a file of one byte.
        if (verdict.kind == Kind::Accept) {
            EXPECT_EQ(verdict.start, c.question.start) << c.name;
            EXPECT_EQ(verdict.end, c.end) << c.name;
        }
    }
}

// The whole text has to be digits and fit in 64 bits. Leading zeros do not count towards the size,
// so 24 digits ending in 1 still read as 1, while 2^64 - 1 is the largest value taken.
TEST(RangeAnswerCheckTest, NumbersAreReadWholeOrNotAtAll)
{
    const struct {
        QByteArray text;
        bool ok;
        quint64 value;
    } cases[] = {
        {"0", true, 0},
        {"18446744073709551615", true, 18446744073709551615ull},
        {"18446744073709551616", false, 0},
        {"000000000000000000000001", true, 1},
        {"", false, 0},
        {" 1", false, 0},
        {"+1", false, 0},
        {"-1", false, 0},
        {"1x", false, 0},
    };
    for (const auto& c : cases) {
        // A value no row expects, which shows that a failed parse leaves the output untouched
        // instead of writing zero or a partial number.
        quint64 value = 77;
        EXPECT_EQ(ParseUnsigned64(c.text, value), c.ok) << c.text.constData();
        EXPECT_EQ(value, c.ok ? c.value : 77u) << c.text.constData();
    }
}

// If-Range needs a strong validator, so a weak tag is passed over for the modification date, or
// for nothing when there is no date. A strong tag wins over the date and loses the spaces around
// it.
TEST(RangeAnswerCheckTest, WeakTagsDoNotGuardRanges)
{
    EXPECT_EQ(FileValidator::FromHeaders("W/\"x\"", "").IfRangeValue(), "");
    EXPECT_EQ(FileValidator::FromHeaders("W/\"x\"", "Tue, 14 Nov 2023 22:13:20 GMT").IfRangeValue(),
              "Tue, 14 Nov 2023 22:13:20 GMT");
    EXPECT_EQ(FileValidator::FromHeaders(" \"x\" ", "Tue, 14 Nov 2023 22:13:20 GMT").IfRangeValue(), "\"x\"");
}

// A weak tag still tells versions apart: a range whose answer carries
// another weak tag (or a strong one of another value) is of a changed file.
TEST(RangeAnswerCheckTest, WeakTagsAreComparedBetweenAnswers)
{
    // The W/ prefix is ignored in the comparison, so weak and strong "A" match. An answer without
    // a tag proves no change and is accepted.
    const struct Case {
        const char* sent;
        const char* answered;
        RangeVerdict::Kind kind;
    } cases[] = {
        {"W/\"A\"", "W/\"B\"", RangeVerdict::Kind::Changed},
        {"W/\"A\"", "W/\"A\"", RangeVerdict::Kind::Accept},
        {"W/\"A\"", "\"A\"", RangeVerdict::Kind::Accept},
        {"W/\"A\"", "\"B\"", RangeVerdict::Kind::Changed},
        {"W/\"A\"", "", RangeVerdict::Kind::Accept},
    };
    for (const Case& c : cases) {
        // Built without the helpers above because the tags have to pass through FromHeaders. Range
        // and total agree in each row, so the tags alone decide the verdict.
        RangeQuestion question;
        question.start = 100;
        question.end = 199;
        question.fileSize = 1000;
        question.validator = FileValidator::FromHeaders(c.sent, "");
        RangeAnswer answer;
        answer.status = 206;
        answer.contentRange = "bytes 100-199/1000";
        answer.validator = FileValidator::FromHeaders(c.answered, "");
        EXPECT_EQ(CheckRangeAnswer(question, answer).kind, c.kind) << c.sent << " then " << c.answered;
    }
}

} // namespace
