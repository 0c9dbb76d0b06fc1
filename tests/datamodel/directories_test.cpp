/*
 * Checks how directory descriptions choose the path for the running system and how a pair of
 * per-machine and per-user values is resolved by the rights of the process. A Linux pair wins once
 * it is given, and the macOS pair is used until then. The role tests compare the answer inside
 * this process with that of a probe program read through a pipe. The remaining tests cover the
 * defaults, id checks and plain fields of the neighbouring types.
 */
#include "datamodel/directories/download_directory.h"
#include "datamodel/directories/installation_directory.h"
#include "datamodel/directories/installation_size.h"
#include "datamodel/package/arp.h"

#include "tests/datamodel/exception_matchers.h"
#include "tests/support/privileges.h"

#include <QProcess>

#include <cstdio>
#include <string>

using namespace ZolvaInstaller::DataModel;
using namespace ZolvaInstaller::Testing;

namespace {

// Both arguments are plain strings, so a swapped call would still compile: the per-machine value
// comes first.
RoleDependentData<QString> Pair(const QString& perMachine, const QString& perUser)
{
    RoleDependentData<QString> pair;
    pair.SetPerMachine(perMachine);
    pair.SetPerUser(perUser);
    return pair;
}

TEST(ARPTest, DefaultsAndIdCheck)
{
    ARP arp;
    EXPECT_EQ(arp.GetPublisher(), "Zolva Corporation");
    EXPECT_TRUE(arp.GetId().isEmpty());
    EXPECT_TRUE(arp.GetHelpLink().isEmpty());
    EXPECT_TRUE(arp.GetUrlInfoAbout().isEmpty());
    EXPECT_TRUE(arp.GetUrlUpdateInfo().isEmpty());
    EXPECT_EQ(arp.GetIcon().GetScaleFactor(), 100);

    arp.SetId("{A1}.b_c-d");
    // The empty id is refused as well, and its message then ends right after the colon and the
    // space.
    for (const QString id : {"a/b", ""}) {
        EXPECT_TRUE(ThrowsLogicError([&] { arp.SetId(id); }, "Incorrect id format: " + id));
    }
    // The two refused ids have left the earlier one in place.
    EXPECT_EQ(arp.GetId(), "{A1}.b_c-d");
    MediaResource icon;
    icon.SetFileName("icon.png");
    arp.SetIcon(icon);
    arp.SetPublisher("Other");
    arp.SetHelpLink("https://example.invalid/help");
    arp.SetUrlInfoAbout("https://example.invalid/about");
    arp.SetUrlUpdateInfo("https://example.invalid/update");
    EXPECT_EQ(arp.GetIcon().GetFileName(), "icon.png");
    EXPECT_EQ(arp.GetPublisher(), "Other");
    EXPECT_EQ(arp.GetHelpLink(), "https://example.invalid/help");
    EXPECT_EQ(arp.GetUrlInfoAbout(), "https://example.invalid/about");
    EXPECT_EQ(arp.GetUrlUpdateInfo(), "https://example.invalid/update");
}

TEST(InstallationDirectoryTest, IdCheckAndTheRunningSystemsPathAndRestrictions)
{
    InstallationDirectory directory;
    directory.SetId("{A1}.b_c-d");
    EXPECT_TRUE(ThrowsLogicError([&] { directory.SetId("a/b"); }, "Incorrect id format: a/b"));
    EXPECT_TRUE(ThrowsLogicError([&] { directory.SetId(""); }, "Incorrect id format: "));
    EXPECT_EQ(directory.GetId(), "{A1}.b_c-d");

    // Without a Linux entry the running system's folder is the macOS one.
    directory.SetWindowsPath(Pair("C:\\Sample", "[LocalAppData]\\Sample"));
    directory.SetMacPath(Pair("/Applications/Sample", "[UserHome]/Applications/Sample"));
    directory.SetMacPathRestrictions(":");
    EXPECT_FALSE(directory.HasLinuxEntry());
    EXPECT_EQ(directory.GetPath().GetPerMachine(), "/Applications/Sample");
    EXPECT_EQ(directory.GetPathRestrictions(), ":");
    EXPECT_EQ(directory.GetWindowsPath().GetPerMachine(), "C:\\Sample");

    // A Linux entry names this system's folder and restrictions.
    directory.SetLinuxPath(Pair("/opt/sample", "[UserHome]/sample"));
    EXPECT_TRUE(directory.HasLinuxEntry());
    EXPECT_EQ(directory.GetPath().GetPerMachine(), "/opt/sample");
    EXPECT_EQ(directory.GetPath().GetPerUser(), "[UserHome]/sample");
    // Giving a Linux path switches the restrictions over too. None are set for Linux yet, so the
    // answer is empty and does not fall back to the macOS colon.
    EXPECT_EQ(directory.GetPathRestrictions(), "");
    directory.SetLinuxPathRestrictions("\\");
    directory.SetWindowsPathRestrictions("<>");
    EXPECT_EQ(directory.GetPathRestrictions(), "\\");
    // The setter without a system name writes to the entry in use, here the Linux one. It replaces
    // the backslash there and leaves the macOS colon alone.
    directory.SetPathRestrictions("*?");
    EXPECT_EQ(directory.GetPathRestrictions(), "*?");
    EXPECT_EQ(directory.GetLinuxPathRestrictions(), "*?");
    EXPECT_EQ(directory.GetMacPathRestrictions(), ":");
    directory.SetFixed(true);

    const InstallationDirectory copy = directory;
    EXPECT_EQ(copy.GetPathRestrictions(), "*?");
    EXPECT_TRUE(copy.GetFixed());
    EXPECT_FALSE(InstallationDirectory().GetFixed());
}

TEST(DownloadDirectoryTest, PathIsTheLinuxPairWhereGivenAndTheMacPairOtherwise)
{
    DownloadDirectory directory;
    directory.SetWindowsPath(Pair("C:\\Cache", "[Temp]"));
    directory.SetMacPath(Pair("/Library/Caches/Sample", "[UserHome]/Library/Caches/Sample"));
    // The Windows pair was set first but plays no part in the choice.
    EXPECT_EQ(directory.GetPath().GetPerUser(), "[UserHome]/Library/Caches/Sample");
    directory.SetLinuxPath(Pair("/var/cache/sample", "[UserHome]/.cache/sample"));
    EXPECT_EQ(directory.GetPath().GetPerUser(), "[UserHome]/.cache/sample");
    EXPECT_EQ(directory.GetLinuxPath().GetPerMachine(), "/var/cache/sample");
    EXPECT_EQ(directory.GetMacPath().GetPerMachine(), "/Library/Caches/Sample");
    EXPECT_EQ(directory.GetWindowsPath().GetPerUser(), "[Temp]");
}

TEST(InstallationSizeTest, LocationAndSize)
{
    InstallationSize size("[Temp]", 5);
    EXPECT_EQ(size.GetLocation(), "[Temp]");
    EXPECT_EQ(size.GetSize(), 5);
    size.SetLocation("[Home]");
    // This size does not fit into 32 bits, whose unsigned limit is 4,294,967,295, so it shows that
    // the size is kept in a wider type.
    size.SetSize(7'000'000'000LL);
    EXPECT_EQ(size.GetLocation(), "[Home]");
    EXPECT_EQ(size.GetSize(), 7'000'000'000LL);
    EXPECT_EQ(InstallationSize().GetSize(), 0);
}

// The role answer of a fresh process, which asks for the rights once.
std::string RoleOfFreshProcess(const std::string& command = ROLE_PROBE_PROGRAM)
{
    // The command goes through the shell, so it may be more than a bare program path.
    std::FILE* probe = popen(command.c_str(), "r");
    if (!probe) {
        return "cannot start";
    }
    char line[64] = {};
    // fgets keeps the line break, which is why callers compare with "user\n" and "machine\n". A
    // probe that prints nothing gives an empty string, which matches neither.
    const bool read = std::fgets(line, sizeof line, probe) != nullptr;
    pclose(probe);
    return read ? std::string(line) : std::string();
}

TEST(RoleDependentDataTest, CurrentValueFollowsTheProcesssRights)
{
    const RoleDependentData<QString> pair = Pair("machine", "user");
    // The expected value depends on who runs the tests, so the test holds for root and for an
    // ordinary user.
    EXPECT_EQ(pair.GetCurrent(), IsRoot() ? "machine" : "user");
    EXPECT_EQ(RoleOfFreshProcess(), IsRoot() ? "machine\n" : "user\n");
}

TEST(RoleDependentDataTest, UnprivilegedProcessGetsThePerUserValue)
{
    // The answer is kept for the life of a process, so ask a fresh one.
    const ReachableProgram probe(ROLE_PROBE_PROGRAM);
    // The comparison happens inside the callback, which can only report a number: 0 for the
    // per-user answer and 1 for anything else, including a probe that did not start.
    const int result = RunUnprivileged([&] { return RoleOfFreshProcess(probe.Command()) == "user\n" ? 0 : 1; });
    EXPECT_EQ(result, 0);
}

} // namespace
