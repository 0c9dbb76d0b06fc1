// The libraries the built programs load: no program or library of the build
// has a run path that names the working folder (an empty element), a folder
// relative to it or a folder of the build tree by its absolute name, and the
// programs, built and installed, load no library planted in the folder they
// are started in or beside them (the signature code is part of each program).
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <elf.h>
#include <unistd.h>

#include <cstring>

namespace ZolvaInstaller::Testing {
namespace program_libraries_test {
namespace {

const QString buildTree = QStringLiteral(ZOLVA_BINARY_DIR);
const QString sourceTree = QStringLiteral(ZOLVA_SOURCE_DIR);

// Whether the file is an ELF program or shared library.
bool IsLinkedObject(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray header = file.read(sizeof(Elf64_Ehdr));
    if (header.size() < EI_NIDENT + 2 || std::memcmp(header.constData(), ELFMAG, SELFMAG) != 0) {
        return false;
    }
    Elf64_Half type = 0;
    std::memcpy(&type, header.constData() + EI_NIDENT, sizeof(type));
    return type == ET_EXEC || type == ET_DYN;
}

QStringList LinkedObjectsBelow(const QString& folder)
{
    QStringList found;
    QDirIterator entries(folder, QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        if (!path.contains("/CMakeFiles/") && IsLinkedObject(path)) {
            found << path;
        }
    }
    return found;
}

struct DynamicSection {
    QStringList needed;
    // The elements of RPATH and RUNPATH, empty ones included.
    QStringList runPath;
};

DynamicSection ReadDynamicSection(const QString& path)
{
    QProcess readelf;
    readelf.start("readelf", {"-d", "-W", path});
    EXPECT_TRUE(readelf.waitForFinished(60000)) << path.toStdString();
    DynamicSection section;
    static const QRegularExpression entry(R"(\((NEEDED|RPATH|RUNPATH)\)\s+[^\[]*\[(.*)\]\s*$)");
    for (const QString& line : QString::fromUtf8(readelf.readAllStandardOutput()).split('\n')) {
        const QRegularExpressionMatch match = entry.match(line);
        if (!match.hasMatch()) {
            continue;
        }
        if (match.captured(1) == "NEEDED") {
            section.needed << match.captured(2);
        } else {
            section.runPath << match.captured(2).split(':');
        }
    }
    return section;
}

// Why a run-path element is unsafe; empty when it is fine.
QString RunPathFault(const QString& element)
{
    if (element.isEmpty()) {
        return "an empty element (the working folder)";
    }
    if (element.startsWith("$ORIGIN") || element.startsWith("${ORIGIN}")) {
        return {};
    }
    if (!element.startsWith('/')) {
        return "a folder relative to the working folder";
    }
    if (element.startsWith(buildTree) || element.startsWith(sourceTree)) {
        return "a folder of the build tree";
    }
    return {};
}

TEST(ProgramLibraries, NoProgramOrLibraryOfTheBuildHasAnUnsafeRunPath)
{
    const QStringList objects = LinkedObjectsBelow(buildTree);
    // The programs, their tests and the test libraries at least.
    ASSERT_GE(objects.size(), 20) << buildTree.toStdString();
    int withRunPath = 0;
    for (const QString& object : objects) {
        const DynamicSection section = ReadDynamicSection(object);
        withRunPath += section.runPath.isEmpty() ? 0 : 1;
        for (const QString& element : section.runPath) {
            const QString fault = RunPathFault(element);
            EXPECT_TRUE(fault.isEmpty()) << object.toStdString() << ": run path [" << section.runPath.join(':').toStdString()
                                         << "] has " << fault.toStdString();
        }
    }
    // Test programs that load a library of the tree find it through one.
    EXPECT_GT(withRunPath, 0);
}

// A program started as the user does, in `folder`, with the dynamic linker
// reporting every file it tries.
struct ProgramRun {
    int exitCode = -1;
    QString linkerReport;
};

ProgramRun RunInFolder(const QString& program, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("LD_LIBRARY_PATH");
    environment.remove("LD_PRELOAD");
    environment.insert("LD_DEBUG", "libs");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start(program, {"--help"});
    EXPECT_TRUE(process.waitForFinished(120000)) << program.toStdString();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}

// Plants the test library in `folder` under the name of every library the
// program needs and under the name of the signature library.
void PlantLibraries(const QString& program, const QString& folder)
{
    QStringList names = ReadDynamicSection(program).needed;
    ASSERT_FALSE(names.isEmpty()) << program.toStdString();
    names << "libzolva_signature.so";
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& name : names) {
        QFile::remove(QDir(folder).filePath(name));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZOLVA_PLANTED_LIBRARY), QDir(folder).filePath(name))) << name.toStdString();
    }
}

// The program loads nothing from the planted folders, and needs no library
// of this tree.
void ExpectNothingPlantedLoaded(const QString& program, const TempTree& tree, const QStringList& plantedFolders)
{
    const DynamicSection section = ReadDynamicSection(program);
    EXPECT_FALSE(section.needed.contains("libzolva_signature.so"))
        << program.toStdString() << " must carry its own verifier";
    for (const QString& folder : plantedFolders) {
        PlantLibraries(program, folder);
    }
    const QString workingFolder = plantedFolders.first();
    const ProgramRun run = RunInFolder(program, workingFolder);
    // A planted library that lacks what the program needs stops the start
    // before its constructor runs (the dynamic linker's 127).
    EXPECT_NE(run.exitCode, 127) << program.toStdString() << "\n" << run.linkerReport.right(2000).toStdString();
    EXPECT_NE(run.exitCode, -1) << program.toStdString();
    int tried = 0;
    static const QRegularExpression tryingFile(R"((?:trying file|calling init)[=:] ?(\S+))");
    for (const QString& line : run.linkerReport.split('\n')) {
        const QRegularExpressionMatch match = tryingFile.match(line);
        if (!match.hasMatch()) {
            continue;
        }
        ++tried;
        // A relative name is one looked up in the working folder.
        const QString file = match.captured(1);
        EXPECT_TRUE(file.startsWith('/') && !file.startsWith(tree.Path()))
            << program.toStdString() << ": " << line.toStdString();
    }
    EXPECT_GT(tried, 0) << "the dynamic linker reported nothing";
    for (const QString& folder : plantedFolders) {
        EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath("planted-library-loaded")))
            << program.toStdString() << " ran a library planted in " << folder.toStdString();
    }
}

class PlantedLibraries : public ::testing::TestWithParam<const char*> {};

TEST_P(PlantedLibraries, TheBuiltProgramLoadsNoLibraryFromItsWorkingFolder)
{
    const QString program = buildTree + "/" + GetParam();
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    TempTree tree;
    ExpectNothingPlantedLoaded(program, tree, {tree.Join("work")});
}

INSTANTIATE_TEST_SUITE_P(Programs, PlantedLibraries,
                         ::testing::Values("bundles/Installer.app/Contents/MacOS/installer",
                                           "bundles/Stowkeeper.app/Contents/MacOS/stowkeeper"));

TEST(ProgramLibraries, TheInstalledBundlesCarryTheirVerifierAndLoadNothingPlantedBesideThem)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "the planted libraries matter to programs root runs";
    }
    TempTree tree;
    QProcess install;
    install.start(QStringLiteral(ZOLVA_CMAKE_COMMAND), {"--install", buildTree, "--prefix", tree.Join("prefix")});
    ASSERT_TRUE(install.waitForFinished(300000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    for (const QString& bundle : {QString("Installer.app/Contents"), QString("Stowkeeper.app/Contents")}) {
        const QString contents = tree.Join("prefix/" + bundle);
        EXPECT_FALSE(QFileInfo::exists(contents + "/Frameworks")) << "no library of the tree is shipped";
        const QStringList programs = QDir(contents + "/MacOS").entryList(QDir::Files);
        ASSERT_EQ(programs.size(), 1) << contents.toStdString();
        const QString program = contents + "/MacOS/" + programs.first();
        EXPECT_TRUE(ReadDynamicSection(program).runPath.isEmpty()) << program.toStdString();
        // The folder the program is started in, the bundle's library folder
        // and the program's own folder.
        ExpectNothingPlantedLoaded(program, tree, {tree.Join("work"), contents + "/Frameworks", contents + "/MacOS"});
        QDir(contents + "/Frameworks").removeRecursively();
    }
}

} // namespace
} // namespace program_libraries_test
} // namespace ZolvaInstaller::Testing
