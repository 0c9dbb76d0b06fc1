/*
 * Runs nm and strings on the built library and release binaries and compares what they report with
 * what may be visible. The paths and the forbidden variable name come in as build-time macros.
 */
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <set>

namespace {

// The expectations are not fatal, so output is returned even after a failed run.
QByteArray RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << " " << arguments.join(' ').toStdString();
    return process.readAllStandardOutput();
}

std::set<std::string> DefinedDynamicSymbols(const char* path)
{
    std::set<std::string> names;
    for (const QByteArray& line : RunTool("nm", {"-D", "--defined-only", path}).split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A defined symbol has address, type and name; shorter lines, such as the empty last one,
        // are skipped.
        if (fields.size() >= 3) {
            names.insert(fields.last().toStdString());
        }
    }
    return names;
}

TEST(ExportedSurface, LibraryExportsOnlyItsEntryFunctions)
{
    EXPECT_EQ(DefinedDynamicSymbols(ZOLVA_SIGNATURE_LIBRARY), (std::set<std::string>{"addCA", "verify_detached_x509"}));
}

TEST(ExportedSurface, ReleaseBinariesCarryNoTestTrustHook)
{
    const QStringList binaries = QString(ZOLVA_RELEASE_BINARIES).split(':', Qt::SkipEmptyParts);
    // An empty list would let the loop pass without checking anything.
    ASSERT_FALSE(binaries.isEmpty());
    for (const QString& binary : binaries) {
        const QByteArray strings = RunTool("strings", {binary});
        EXPECT_FALSE(strings.contains(ZOLVA_TEST_TRUST_VARIABLE)) << binary.toStdString();
        EXPECT_FALSE(strings.contains("zolva_signature_test_preload")) << binary.toStdString();
        // Undefined dynamic symbols are those a binary imports.
        const QByteArray undefined = RunTool("nm", {"-D", "--undefined-only", binary});
        EXPECT_FALSE(undefined.contains("addCA")) << binary.toStdString() << " calls addCA";
    }
}

} // namespace
