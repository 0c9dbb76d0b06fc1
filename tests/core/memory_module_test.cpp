// A shared object loaded from bytes in memory: it runs from those bytes
// alone, whatever becomes of the file they were read from, and what cannot
// be loaded or found says why.
#include "core/platform/memory_module.h"
#include "tests/support/temp_tree.h"

#include <QFile>

#include <memory>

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

// The same bytes give the same loaded module, its state included, as a
// second load of a library by its path does; other bytes another one; bytes
// that cannot be loaded are tried again.
TEST(MemoryModuleTest, TheSameBytesShareOneModule)
{
    using Calls = int (*)();
    const QByteArray image = Read(TEST_FUNCTIONS_LIBRARY);
    const std::shared_ptr<MemoryModule> first = MemoryModule::Shared(image);
    ASSERT_TRUE(first->IsLoaded()) << first->GetErrorText().toStdString();
    const auto function = reinterpret_cast<Function>(first->Symbol("ZolvaTestFunction"));
    ASSERT_NE(function, nullptr);
    char buffer[32] = {};
    int size = sizeof buffer;
    function(buffer, size, "once");

    const std::shared_ptr<MemoryModule> again = MemoryModule::Shared(QByteArray(image.constData(), image.size()));
    EXPECT_EQ(again.get(), first.get());
    const auto calls = reinterpret_cast<Calls>(again->Symbol("ZolvaTestCalls"));
    ASSERT_NE(calls, nullptr);
    const int seen = calls();
    EXPECT_GE(seen, 1);

    // The same code with one byte more is loaded on its own.
    const std::shared_ptr<MemoryModule> other = MemoryModule::Shared(image + QByteArray(1, '\0'));
    ASSERT_TRUE(other->IsLoaded()) << other->GetErrorText().toStdString();
    EXPECT_NE(other.get(), first.get());
    const auto otherCalls = reinterpret_cast<Calls>(other->Symbol("ZolvaTestCalls"));
    ASSERT_NE(otherCalls, nullptr);
    EXPECT_NE(otherCalls, calls);
    EXPECT_EQ(otherCalls(), 0);

    const QByteArray noModule("not a shared object\n");
    const std::shared_ptr<MemoryModule> refused = MemoryModule::Shared(noModule);
    EXPECT_FALSE(refused->IsLoaded());
    EXPECT_TRUE(refused->GetErrorText().startsWith("cannot load the module: "));
    EXPECT_NE(MemoryModule::Shared(noModule).get(), refused.get());
}

} // namespace
