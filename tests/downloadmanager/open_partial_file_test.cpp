#include "downloadmanager/open_partial_file.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using ZolvaInstaller::Core::DownloadManager::OpenPartialFile;
using ZolvaInstaller::Testing::ReadFile;
using ZolvaInstaller::Testing::TempTree;

// Whatever holds the part file's name when a download starts gives way to a
// new, empty part file of the download's size; a link there is removed, not
// followed, so its target keeps its content. Only a folder at the name stops
// the download, with the reason.
TEST(OpenPartialFileTest, WhateverHoldsThePartNameGivesWayToANewPartFile)
{
    enum class Before { Nothing, StaleFile, LinkToAFile, DanglingLink, Fifo, Folder };
    const struct {
        const char* name;
        Before before;
        bool made;
    } cases[] = {
        {"nothing", Before::Nothing, true},
        {"an earlier part file", Before::StaleFile, true},
        {"a link to a file", Before::LinkToAFile, true},
        {"a link to nothing", Before::DanglingLink, true},
        {"a fifo", Before::Fifo, true},
        {"a folder", Before::Folder, false},
    };
    for (const auto& c : cases) {
        TempTree tree;
        const QString target = tree.Join("out/f.bin");
        const QString part = target + ".part";
        const QString outside = tree.WriteFile("outside/kept.conf", "outside content");
        QDir().mkpath(tree.Join("out"));
        switch (c.before) {
        case Before::Nothing:
            break;
        case Before::StaleFile:
            tree.WriteFile("out/f.bin.part", QByteArray(10000, 's'));
            break;
        case Before::LinkToAFile:
            ASSERT_TRUE(QFile::link(outside, part)) << c.name;
            break;
        case Before::DanglingLink:
            ASSERT_TRUE(QFile::link(tree.Join("outside/missing"), part)) << c.name;
            break;
        case Before::Fifo:
            ASSERT_EQ(::mkfifo(QFile::encodeName(part).constData(), 0600), 0) << c.name;
            break;
        case Before::Folder:
            tree.MakeDir("out/f.bin.part");
            break;
        }

        QString error;
        const std::shared_ptr<OpenPartialFile> made = OpenPartialFile::Create(target, 100, error);
        EXPECT_EQ(ReadFile(outside), "outside content") << c.name;
        EXPECT_FALSE(QFileInfo::exists(tree.Join("outside/missing"))) << c.name;
        if (!c.made) {
            EXPECT_FALSE(made) << c.name;
            EXPECT_TRUE(error.contains("cannot be replaced")) << c.name << ": " << error.toStdString();
            EXPECT_TRUE(QFileInfo(part).isDir()) << c.name;
            continue;
        }
        ASSERT_TRUE(made) << c.name << ": " << error.toStdString();
        struct stat status;
        ASSERT_EQ(::lstat(QFile::encodeName(part).constData(), &status), 0) << c.name;
        EXPECT_TRUE(S_ISREG(status.st_mode)) << c.name;
        EXPECT_EQ(status.st_size, 100) << c.name;
        EXPECT_TRUE(made->IsInPlace()) << c.name;
        EXPECT_EQ(ReadFile(part), QByteArray(100, '\0')) << c.name;
        EXPECT_EQ(::write(made->Descriptor(), "new", 3), 3) << c.name;
        EXPECT_TRUE(ReadFile(part).startsWith("new")) << c.name;
    }
}

struct stat StatusOf(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status;
}

// A process that holds the lock of the part file at `part`, as a run that is
// downloading it does, until Release; Started returns once the lock is held.
class PartFileHolder {
public:
    explicit PartFileHolder(const QString& part) : path(QFile::encodeName(part))
    {
        if (::pipe(ready) != 0 || ::pipe(release) != 0) {
            return;
        }
        child = ::fork();
        if (child == 0) {
            const int file = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
            const char held = file >= 0 && ::flock(file, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
            [[maybe_unused]] const ssize_t told = ::write(ready[1], &held, 1);
            char ignored;
            ::close(release[1]);
            while (::read(release[0], &ignored, 1) < 0 && errno == EINTR) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
    }
    ~PartFileHolder() { Release(); }

    bool Started() const
    {
        char held = 'n';
        return child > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
    }
    // Ends the holder; it has let the lock go when this returns.
    void Release()
    {
        if (child <= 0) {
            return;
        }
        ::close(release[1]);
        ::close(ready[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        child = -1;
    }

private:
    const QByteArray path;
    int ready[2] = {-1, -1};
    int release[2] = {-1, -1};
    pid_t child = -1;
};

// The part file another run is still writing keeps its name and its bytes:
// the download that meets it fails, naming the file; once that run has
// ended, its part file is a leftover and is replaced as any other.
TEST(OpenPartialFileTest, APartFileAnotherRunHoldsIsLeftAsItIsUntilThatRunEnds)
{
    TempTree tree;
    const QString target = tree.Join("cache/payload.tar");
    const QString part = tree.WriteFile("cache/payload.tar.part", QByteArray(10000, 'o'));
    const ino_t othersFile = StatusOf(part).st_ino;

    PartFileHolder otherRun(part);
    ASSERT_TRUE(otherRun.Started());
    QString error;
    EXPECT_FALSE(OpenPartialFile::Create(target, 100, error));
    EXPECT_TRUE(error.contains(part)) << error.toStdString();
    EXPECT_TRUE(error.contains("another run")) << error.toStdString();
    EXPECT_EQ(StatusOf(part).st_ino, othersFile);
    EXPECT_EQ(ReadFile(part), QByteArray(10000, 'o'));
    EXPECT_FALSE(QFileInfo::exists(target));

    // Kept open so that the leftover's inode is not handed to the new file.
    const int leftover = ::open(QFile::encodeName(part).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(leftover, 0);
    otherRun.Release();
    error.clear();
    const std::shared_ptr<OpenPartialFile> made = OpenPartialFile::Create(target, 100, error);
    ASSERT_TRUE(made) << error.toStdString();
    EXPECT_TRUE(made->IsInPlace());
    EXPECT_NE(StatusOf(part).st_ino, othersFile);
    EXPECT_EQ(ReadFile(part), QByteArray(100, '\0'));
    struct stat left {};
    EXPECT_EQ(::fstat(leftover, &left), 0);
    EXPECT_EQ(left.st_nlink, 0u);
    ::close(leftover);
}

// Two downloads of one target sharing a folder: the second one's part file
// is refused while the first one writes, so the first one's bytes are what
// it renames into place; a download that starts its own file over is not
// kept out by its own lock.
TEST(OpenPartialFileTest, TheFirstDownloadKeepsItsPartFileFromASecondOneOfTheSameTarget)
{
    TempTree tree;
    const QString target = tree.Join("cache/payload.tar");
    const QString part = target + ".part";
    QString error;
    const std::shared_ptr<OpenPartialFile> first = OpenPartialFile::Create(target, 5, error);
    ASSERT_TRUE(first) << error.toStdString();

    EXPECT_FALSE(OpenPartialFile::Create(target, 5, error));
    EXPECT_TRUE(error.contains(part)) << error.toStdString();
    EXPECT_TRUE(error.contains("another run")) << error.toStdString();
    EXPECT_TRUE(first->IsInPlace());

    error.clear();
    const std::shared_ptr<OpenPartialFile> renewed = first->Renewed(5, error);
    ASSERT_TRUE(renewed) << error.toStdString();
    EXPECT_TRUE(renewed->IsInPlace());
    EXPECT_FALSE(OpenPartialFile::Create(target, 5, error));
    ASSERT_EQ(::pwrite(renewed->Descriptor(), "first", 5, 0), 5);
    ASSERT_TRUE(renewed->Replace(error)) << error.toStdString();
    EXPECT_EQ(ReadFile(target), "first");
    EXPECT_FALSE(QFileInfo::exists(part));
}

} // namespace
