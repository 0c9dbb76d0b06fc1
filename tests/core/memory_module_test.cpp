// A shared object loaded from bytes in memory: it runs from those bytes
// alone, whatever becomes of the file they were read from, and what cannot
// be loaded or found says why.
#include "core/platform/memory_module.h"
#include "tests/support/temp_tree.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using ZolvaInstaller::Core::Platform::MemoryModule;
using Function = int (*)(char*, int&, const char*);

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(MemoryModuleTest, TheBytesAloneAreLoadedAndCalled)
{
    // A copy whose file is gone before the load: only the bytes are there.
    const ZolvaInstaller::Testing::TempTree tree;
    const QString copy = tree.Path() + "/functions.so";
    ASSERT_TRUE(QFile::copy(TEST_FUNCTIONS_LIBRARY, copy));
    const QByteArray image = Read(copy);
    ASSERT_FALSE(image.isEmpty());
    ASSERT_TRUE(QFile::remove(copy));

    MemoryModule module(image);
    ASSERT_TRUE(module.IsLoaded()) << module.GetErrorText().toStdString();
    const auto function = reinterpret_cast<Function>(module.Symbol("ZolvaTestFunction"));
    ASSERT_NE(function, nullptr) << module.GetErrorText().toStdString();
    char buffer[32] = {};
    int size = sizeof buffer;
    EXPECT_EQ(function(buffer, size, "memory"), 42);
    EXPECT_STREQ(buffer, "seen:memory");

    EXPECT_EQ(module.Symbol("NoSuchFunction"), nullptr);
    EXPECT_EQ(module.GetErrorText(), "the module has no symbol 'NoSuchFunction'");
}

TEST(MemoryModuleTest, BytesThatAreNoModuleAreNotLoaded)
{
    const QByteArray module = Read(TEST_FUNCTIONS_LIBRARY);
    ASSERT_GT(module.size(), 64);
    // The same module marked as one of 32-bit code.
    QByteArray otherClass = module;
    otherClass[4] = 1;
    struct Case {
        const char* name;
        QByteArray image;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("not a shared object\n")},
        {"a module of another class", otherClass},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        MemoryModule loaded(test.image);
        EXPECT_FALSE(loaded.IsLoaded());
        EXPECT_TRUE(loaded.GetErrorText().startsWith("cannot load the module: ")) << loaded.GetErrorText().toStdString();
        EXPECT_EQ(loaded.Symbol("ZolvaTestFunction"), nullptr);
    }
}

} // namespace
