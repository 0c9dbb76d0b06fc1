// A library of a component's payload folder is loaded from the bytes that
// were read and checked once, only when they match every entry that lists
// the file with checksums; what is not, or cannot be read at once, says why.
#include "core/utils/checked_library.h"

#include "tests/core/listed_payloads.h"
#include "tests/support/temp_tree.h"

#include <QCryptographicHash>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Testing;

namespace {

using File = ListedFile;

using Function = int (*)(char*, int&, const char*);

// Refused files sit beside a valid one in a single folder and list, so each refusal comes from the
// file asked for and not from the surroundings.
TEST(LoadCheckedLibrary, LoadsOnlyWhatMatchesEveryListingAndSaysWhyNot)
{
    TempTree temp;
    const QString folder = temp.MakeDir("payload");
    // An empty image would make the copies empty too, and refusals could then come for the wrong
    // cause, so the test stops here.
    const QByteArray image = ReadFile(TEST_FUNCTIONS_LIBRARY);
    ASSERT_FALSE(image.isEmpty());
    const QString library = temp.WriteFile("payload/functions.so", image);
    const QString twice = temp.WriteFile("payload/twice.so", image);
    // One byte is appended while the list below still holds the entry made from the unchanged
    // image, so the name is found and only the content differs.
    const QString changed = temp.WriteFile("payload/changed.so", image + "x");
    const QString unlisted = temp.WriteFile("payload/unlisted.so", image);
    const QString noSums = temp.WriteFile("payload/nosums.so", image);
    const QString pipe = temp.Join("payload/pipe.so");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folderAtName = temp.MakeDir("payload/folder.so");
    // twice.so has two entries, the first matching its bytes and the second not, so a check
    // content with the first match would load it. unlisted.so has no entry here, and nosums.so has
    // one with an empty checksum list; both must give the same reason.
    const QList<File> payloads{Listed("functions.so", image),
                               Listed("twice.so", image),
                               Listed("twice.so", image + "other"),
                               Listed("changed.so", image),
                               {"nosums.so", {}},
                               Listed("pipe.so", image),
                               Listed("folder.so", image),
                               Listed("missing.so", image)};

    struct Case {
        const char* name;
        QString path;
        QString reason;
    };
    for (const Case& c : {
             Case{"one listing of two does not match", twice, "the library '" + twice + "' does not match"},
             Case{"changed", changed, "the library '" + changed + "' does not match its checksum"},
             Case{"unlisted", unlisted, "no checksum is listed for the library '" + unlisted + "'"},
             Case{"listed without checksums", noSums, "no checksum is listed for the library '" + noSums + "'"},
             // A pipe would hold the run until someone wrote to it.
             Case{"a pipe at its name", pipe, "the library '" + pipe + "' is no regular file"},
             Case{"a folder at its name", folderAtName, "the library '" + folderAtName + "' is no regular file"},
             Case{"missing", temp.Join("payload/missing.so"), "the library '" + temp.Join("payload/missing.so") +
                                                                   "' cannot be opened: No such file or directory"},
         }) {
        // A fresh string for each case keeps the text of an earlier refusal from satisfying a
        // later one. The expected reason is compared as a prefix, so the first case leaves the end
        // of its message open.
        QString reason;
        EXPECT_EQ(Utils::LoadCheckedLibrary(folder, payloads, c.path, reason), nullptr) << c.name;
        EXPECT_TRUE(reason.startsWith(c.reason)) << c.name << ": " << reason.toStdString();
    }

    QString reason;
    const std::shared_ptr<Platform::MemoryModule> loaded = Utils::LoadCheckedLibrary(folder, payloads, library, reason);
    ASSERT_NE(loaded, nullptr) << reason.toStdString();
    // Nothing checks this cast: Function has to agree with the signature the library exports. The
    // module stays held in `loaded` until after the call, since the code may be unmapped with it.
    const auto function = reinterpret_cast<Function>(loaded->Symbol("ZolvaTestFunction"));
    ASSERT_NE(function, nullptr);
    char buffer[32] = {};
    // The function takes the size by reference, so it needs a variable, set here to the room in
    // the buffer.
    int size = sizeof buffer;
    EXPECT_EQ(function(buffer, size, "checked"), 42);
    EXPECT_STREQ(buffer, "seen:checked");
}

// What is loaded is what was read and checked: the file's name given to
// other bytes in between changes nothing, nor does anything beside it.
TEST(LoadCheckedLibrary, WhatIsPutAtTheNameAfterTheCheckIsNeverLoaded)
{
    TempTree temp;
    const QString folder = temp.MakeDir("payload");
    const QByteArray image = ReadFile(TEST_FUNCTIONS_LIBRARY);
    const QString library = temp.WriteFile("payload/functions.so", image);
    const QList<File> payloads{Listed("functions.so", image)};
    QString hookedPath;
    // The hook captures a local by reference and stays set after the call it is meant for, so it
    // has to be cleared before this test's locals go.
    Utils::SetLibraryCheckedHook([&](const QString& path) {
        hookedPath = path;
        WriteFileAt(path, "not a library at all\n");
    });
    // Declared after hookedPath, the guard runs before that string is destroyed, also when an
    // ASSERT leaves the test early.
    const auto unhook = qScopeGuard([] { Utils::SetLibraryCheckedHook(nullptr); });

    QString reason;
    const std::shared_ptr<Platform::MemoryModule> loaded = Utils::LoadCheckedLibrary(folder, payloads, library, reason);
    // Shows that the hook ran and the file was overwritten; without it the test could pass with
    // nothing swapped.
    EXPECT_EQ(hookedPath, library);
    ASSERT_NE(loaded, nullptr) << reason.toStdString();
    EXPECT_NE(loaded->Symbol("ZolvaTestFunction"), nullptr);
}

} // namespace
