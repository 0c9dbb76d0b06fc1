// A nameless copy that may be called off goes in steps and asks between them
// whether to go on: a large file is not copied to its end after the caller
// gave up on it, and what was copied vanishes with the failed copy.
#include "core/io/folder_handle.h"
#include "tests/support/temp_tree.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace nameless_copy_test {
namespace {

using ZolvaInstaller::Core::IO::FolderHandle;

// Bytes that differ from step to step, so that a copy of the wrong part shows.
QByteArray Pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = char((i * 7 + i / 4096) & 0xff);
    }
    return bytes;
}

// The copy is open for writing only: read through a descriptor of its own.
QByteArray ReadAll(int copy)
{
    const int descriptor = ::open(QByteArray("/proc/self/fd/" + QByteArray::number(copy)).constData(),
                                  O_RDONLY | O_CLOEXEC);
    QByteArray all;
    char buffer[1 << 16];
    for (off_t offset = 0;;) {
        const ssize_t got = descriptor < 0 ? -1 : ::pread(descriptor, buffer, sizeof buffer, offset);
        if (got <= 0) {
            if (descriptor >= 0) {
                ::close(descriptor);
            }
            return all;
        }
        all.append(buffer, got);
        offset += got;
    }
}

TEST(NamelessCopyTest, ACopyThatMayBeCalledOffAsksBetweenItsStepsAndStopsWhenTold)
{
    ZolvaInstaller::Testing::TempTree temp;
    // Three steps of the copy and a part of a fourth.
    const QByteArray content = Pattern(3 * (8 << 20) + 12345);
    const QString source = temp.WriteFile("source.bin", content);
    const QString folderPath = temp.MakeDir("copies");
    const FolderHandle folder = FolderHandle::OpenAsNamed(folderPath);
    ASSERT_TRUE(folder.IsOpen());
    const int input = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(input, 0);

    const struct {
        const char* name;
        int stepsAllowed; // answered true this often, then false
        bool made;
        int asked; // at least, for a copy made whole (a step may copy less)
    } cases[] = {
        {"never called off", 1000, true, 4},
        {"called off before it began", 0, false, 1},
        {"called off after two steps", 2, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        const int copy = folder.MakeNamelessCopy(input, 0644, [&] { return ++asked <= c.stepsAllowed; });
        const int reason = errno;
        if (c.made) {
            EXPECT_GE(asked, c.asked);
            ASSERT_GE(copy, 0);
            EXPECT_EQ(ReadAll(copy), content);
            ::close(copy);
        } else {
            EXPECT_EQ(asked, c.asked);
            EXPECT_EQ(copy, -1);
            EXPECT_EQ(reason, ECANCELED);
        }
    }
    // Without a question the copy is made whole, in one go.
    const int whole = folder.MakeNamelessCopy(input, 0644);
    ASSERT_GE(whole, 0);
    EXPECT_EQ(ReadAll(whole), content);
    ::close(whole);
    ::close(input);
    EXPECT_EQ(QDir(folderPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList())
        << "no copy has a name";
}

} // namespace
} // namespace nameless_copy_test
