/*
 * Checks which programs and arguments VerifyComponentProgram accepts for a component's folder,
 * given a list of payloads with their checksums. A table of cases runs against one unchanged tree;
 * after it, the listed program is altered and then the folder and the list are left empty in turn.
 * In the table a refusal must come with a reason and a pass with none.
 */
#include "core/utils/payload_integrity.h"

#include "tests/core/listed_payloads.h"
#include "tests/support/temp_tree.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <array>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Testing;

namespace {

using File = ListedFile;

TEST(VerifyComponentProgram, OnlyListedUnchangedPayloadsOfTheFolderPass)
{
    TempTree temp;
    const QString folder = temp.MakeDir("payload");
    const QString program = temp.WriteFile("payload/check", "program");
    const QString data = temp.WriteFile("payload/data.ini", "data");
    const QString unlisted = temp.WriteFile("payload/other.sh", "other");
    const QString outside = temp.WriteFile("outside/check", "program");
    // The file outside is listed with its right content, so its place alone is the ground for
    // refusing it. The entry for nosum carries no checksum.
    const QList<File> payloads{
        Listed("check", "program"), Listed("data.ini", "data"), {"nosum", {}}, Listed("../outside/check", "program")};
    temp.WriteFile("payload/nosum", "x");

    struct Case {
        const char* name;
        QString program;
        QList<QString> arguments;
        bool passes;
    };
    // An argument that names an existing file of the folder must be listed. Options, paths
    // elsewhere and names with nothing behind them do not stop the launch.
    const std::array cases{
        Case{"listed program, plain arguments", program, {"--quiet", "/etc/hostname"}, true},
        Case{"listed parameter file", program, {data}, true},
        Case{"unlisted file of the folder as parameter", program, {unlisted}, false},
        Case{"a name in the folder where nothing is", program, {temp.Join("payload/missing")}, true},
        Case{"unlisted program", unlisted, {}, false},
        Case{"program outside the folder, even if listed", outside, {}, false},
        Case{"payload without checksums", temp.Join("payload/nosum"), {}, false},
        Case{"relative name of a payload", "payload/check", {}, false},
    };
    for (const Case& c : cases) {
        QString reason;
        EXPECT_EQ(Utils::VerifyComponentProgram(folder, payloads, c.program, c.arguments, reason), c.passes) << c.name;
        EXPECT_EQ(reason.isEmpty(), c.passes) << c.name << ": " << reason.toStdString();
    }

    // A listed program changed after it was listed, and no folder at all.
    QString reason;
    // The list still holds the checksum of "program", so the call that passed in the table is now
    // refused.
    WriteFileAt(program, "changed");
    EXPECT_FALSE(Utils::VerifyComponentProgram(folder, payloads, program, {}, reason));
    EXPECT_FALSE(Utils::VerifyComponentProgram(QString(), payloads, program, {}, reason));
    EXPECT_FALSE(Utils::VerifyComponentProgram(folder, QList<File>{}, program, {}, reason));
}

} // namespace
