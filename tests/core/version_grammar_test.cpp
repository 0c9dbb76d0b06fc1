// The version and range parsers read their grammar with a small state
// machine. These tests hold it against the regular expressions that define
// the grammar, over every short text of a few telling characters.

#include "core/core_exception.h"
#include "core/version.h"
#include "core/version_range.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

using namespace ZolvaInstaller::Core;

namespace {

// One to four numeric parts, then an optional release after "-" and optional metadata after "+";
// leading zeros are allowed. It has no anchors, so that the range pattern can embed it; each user
// adds its own.
const char* const versionPattern =
    R"(([0-9]\d*)(\.([0-9]\d*))?(\.([0-9]\d*))?(\.([0-9]\d*))?(?:-((?:[0-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*)(?:\.(?:[0-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*))*))?(?:\+([0-9a-zA-Z-]+(?:\.[0-9a-zA-Z-]+)*))?)";

// Calls `visit` with every text of up to `maxLength` characters of `alphabet`.
void ForEachText(const QString& alphabet, int maxLength, const std::function<void(const QString&)>& visit)
{
    QString text;
    // A std::function, because the lambda has to call itself by name. It visits before testing the
    // length, so the empty text and those of full length are included: 7 characters up to length 6
    // make 137257 texts.
    std::function<void()> extend = [&] {
        visit(text);
        if (text.size() == maxLength) {
            return;
        }
        for (const QChar c : alphabet) {
            text.append(c);
            extend();
            // Takes back the one character added, so the shared text is as before when the call
            // returns.
            text.chop(1);
        }
    };
    extend();
}

TEST(VersionGrammar, VersionParserAcceptsExactlyTheGrammar)
{
    const QRegularExpression grammar(QString("^%1$").arg(versionPattern));
    int accepted = 0;
    ForEachText("01.-+a_", 6, [&](const QString& text) {
        bool parsed = true;
        try {
            Version{text};
        } catch (const LogicErrorException&) {
            parsed = false;
        }
        accepted += parsed;
        EXPECT_EQ(parsed, grammar.match(text).hasMatch()) << text.toStdString();
    });
    // Guards against empty agreement: if parser and pattern both refused everything, each
    // comparison above would still pass.
    EXPECT_GT(accepted, 1000);
}

TEST(VersionGrammar, ReleaseAndMetadataSettersAcceptExactlyTheirGrammar)
{
    const QRegularExpression release(
        R"(^(?:[0-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*)(?:\.(?:[0-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*))*$)");
    const QRegularExpression metadata(R"(^[0-9a-zA-Z-]+(?:\.[0-9a-zA-Z-]+)*$)");
    ForEachText("0.-+aZ_", 5, [&](const QString& text) {
        // Both patterns need at least one character; how the setters treat an empty text is not
        // compared here.
        if (text.isEmpty()) {
            return;
        }
        // A new Version for each text, so nothing set by an earlier one can influence the result.
        Version v;
        bool releaseSet = true;
        bool metadataSet = true;
        try {
            v.SetRelease(text);
        } catch (const LogicErrorException&) {
            releaseSet = false;
        }
        try {
            v.SetMetadata(text);
        } catch (const LogicErrorException&) {
            metadataSet = false;
        }
        EXPECT_EQ(releaseSet, release.match(text).hasMatch()) << text.toStdString();
        EXPECT_EQ(metadataSet, metadata.match(text).hasMatch()) << text.toStdString();
    });
}

TEST(VersionGrammar, RangeParserAcceptsExactlyTheIntervalShape)
{
    // Both versions and the comma are optional, so "[]", "[,]" and "[1,)" all have the shape.
    // arg() replaces both %1 with the version pattern.
    const QRegularExpression shape(QString(R"(^[\[\(]{1}(%1)?,?(%1)?[\]\)]{1}$)").arg(versionPattern));
    const QString formatError = "Incorrect version range format: ";
    int shaped = 0;
    for (const QString brackets : {"[]", "[)", "(]", "()"}) {
        ForEachText("1.+a-,", 6, [&](const QString& inner) {
            const QString text = brackets[0] + inner + brackets[1];
            bool hasShape = true;
            try {
                VersionRange{text};
            } catch (const LogicErrorException& e) {
                // A text of the right shape may still be refused for another reason. Only an error
                // starting with the format message counts as a wrong shape.
                hasShape = !e.GetReason().startsWith(formatError);
            }
            shaped += hasShape;
            EXPECT_EQ(hasShape, shape.match(text).hasMatch()) << text.toStdString();
        });
    }
    EXPECT_GT(shaped, 1000);
}

} // namespace
