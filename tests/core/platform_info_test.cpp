/*
 * Tests how the system is named, along with helpers for restricted symbols, internet suppression
 * and file versions. The macOS naming can be tested on any system, because OperatingSystemInfo
 * puts its version query to an IShellUtils and FakeShell answers it. The query is made during
 * construction; an answer that is no use leads to Qt's own names.
 */
#include "core/utils/platform_info.h"

#include "core/utils/process_launcher.h"

#include <QOperatingSystemVersion>
#include <QSysInfo>

#include <gtest/gtest.h>

using namespace ZolvaInstaller::Core;

namespace {

// Answers the version query with a fixed text and status.
class FakeShell : public Utils::IShellUtils {
public:
    FakeShell(std::string output, int status) : output(std::move(output)), status(status) {}
    int ShellCommand(const std::string&) override { return status; }
    // Appends to `out` and leaves what it held, as the real ShellUtils does.
    int ShellCommandStatusOutput(const std::string& command, std::string& out) override
    {
        asked = command;
        out += output;
        return status;
    }
    std::string asked;

private:
    std::string output;
    int status;
};

TEST(OperatingSystemInfo, MacOsVersionFromSwVers)
{
    FakeShell shell("13.2.1", 0);
    const Utils::OperatingSystemInfo info(Platform::MacOsSystemNaming(), shell);
    EXPECT_EQ(shell.asked, "sw_vers -productVersion");
    EXPECT_EQ(info.GetVersion(), "13.2.1");
    // The friendly name keeps the first two parts of the version, so 13.2.1 becomes 13.2, while
    // GetVersion keeps all three.
    EXPECT_EQ(info.GetFriendlyName(), "macOS 13.2");
    EXPECT_EQ(info.GetFamily(), "macOS");
    EXPECT_EQ(info.GetType(), "macOS");
}

TEST(OperatingSystemInfo, FallsBackToQtWhenTheQueryFails)
{
    // An empty answer, a good answer with a failing status and a text that is no version each lead
    // to the fallback. The first pair spells out its type so that the list's type can be deduced.
    for (const auto& [output, status] : {std::pair<std::string, int>{"", 0}, {"13.2", 127}, {"not a version", 0}}) {
        FakeShell shell(output, status);
        const Utils::OperatingSystemInfo info(Platform::MacOsSystemNaming(), shell);
        EXPECT_EQ(info.GetFriendlyName(), QSysInfo::prettyProductName()) << output;
        EXPECT_EQ(info.GetVersion(), Utils::FallbackVersion()) << output;
        EXPECT_EQ(info.GetFamily(), "macOS");
    }
}

TEST(OperatingSystemInfo, RunningSystemIsNamed)
{
    const Utils::OperatingSystemInfo& info = Utils::OperatingSystemInformation::Current();
    // Equal addresses show that one object is shared between calls.
    EXPECT_EQ(&info, &Utils::OperatingSystemInformation::Current());
    EXPECT_FALSE(info.GetFamily().isEmpty());
    EXPECT_FALSE(info.GetVersion().isEmpty());
    EXPECT_FALSE(info.GetFriendlyName().isEmpty());
}

TEST(RestrictedSymbols, ContainAppendAndMessage)
{
    EXPECT_FALSE(Utils::ContainsRestrictedSymbols("abc", ""));
    EXPECT_FALSE(Utils::ContainsRestrictedSymbols("", "a"));
    // One matching character is enough, here the space. The next check shows that case counts: "a"
    // does not match the "A" in the path.
    EXPECT_TRUE(Utils::ContainsRestrictedSymbols("/opt/my app", " :"));
    EXPECT_FALSE(Utils::ContainsRestrictedSymbols("/opt/App", "a"));

    QString symbols;
    // Returns whether anything was added. The second ':' is dropped as a duplicate, and ";:" later
    // adds nothing.
    EXPECT_TRUE(Utils::AppendUniqueSymbols(symbols, ":;:"));
    EXPECT_EQ(symbols, ":;");
    EXPECT_FALSE(Utils::AppendUniqueSymbols(symbols, ";:"));

    EXPECT_TRUE(Utils::NotAllowedSymbolsMessage("").isEmpty());
    EXPECT_EQ(Utils::NotAllowedSymbolsMessage(":;"), "[NotAllowedSymbolsMessageSymbols|Symbols[:;]]");
    EXPECT_EQ(Utils::NotAllowedSymbolsMessage(" "), "[NotAllowedSymbolsMessageSpaces]");
    // The space is told by the choice of message and left out of the listed symbols.
    EXPECT_EQ(Utils::NotAllowedSymbolsMessage(": "), "[NotAllowedSymbolsMessageHybrid|Symbols[:]]");
    EXPECT_EQ(Utils::NotAllowedSymbolsMessage("  "), "[NotAllowedSymbolsMessageHybrid|Symbols[]]");
}

TEST(InternetSuppression, OnlyOneOrTrue)
{
    // A null value means the variable was not set, which differs from set but empty; the end of
    // the test restores it accordingly.
    const QByteArray previous = qgetenv("ZOLVA_SUPPRESS_INTERNET_CONNECTION");
    const std::pair<const char*, bool> cases[] = {
        {"1", true}, {"true", true}, {"TRUE", true}, {"True", true},
        {" 1", false}, {"yes", false}, {"0", false}, {"", false},
    };
    for (const auto& [value, suppressed] : cases) {
        // Case is ignored for "true", but blanks are not trimmed, so " 1" does not count.
        qputenv("ZOLVA_SUPPRESS_INTERNET_CONNECTION", value);
        EXPECT_EQ(Utils::IsInternetSuppressed(), suppressed) << value;
    }
    qunsetenv("ZOLVA_SUPPRESS_INTERNET_CONNECTION");
    EXPECT_FALSE(Utils::IsInternetSuppressed());
    if (!previous.isNull()) {
        qputenv("ZOLVA_SUPPRESS_INTERNET_CONNECTION", previous);
    }
}

TEST(FileVersion, HasNothingToRead)
{
    const Utils::FileVersion version("/bin/sh");
    EXPECT_FALSE(version.HasVersionInfo());
    // Without version data the answer is the minimal version, not a failure.
    EXPECT_TRUE(version.GetVersion().IsMinimal());
}

}  // namespace
