/*
 * Runs the file searcher on a real folder tree that is built again for each test, with the manager
 * supplying the variables used in the patterns. A search gives a hash that maps the requested id
 * to the matching absolute paths, joined by semicolons, or an empty hash when nothing matches.
 * Most tests call the searcher directly; the last one also goes through the manager, which keeps
 * values per id.
 */
#include "metavariables/file_searcher.h"

#include "datamodel/any_version_range.h"
#include "metavariables/meta_variables_manager.h"

#include "tests/support/log_lines_test.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ZolvaInstaller;
using MetaVariables::FileSearcher;
using MetaVariables::MetaVariablesManager;

namespace {

class FileSearcherTest : public Testing::LogLinesTest {
protected:
    void SetUp() override
    {
        LogLinesTest::SetUp();
        root = tree.MakeDir("root");
        for (const char* file : {"lib.a", "Lib.b", "other", "lib space.txt", ".libhidden", "libdir/inner"}) {
            tree.WriteFile(QString("root/") + file, "x");
        }
        tree.MakeDir("root/.hiddendir");
        // The names from here on all fit "lib*", so only the kind of entry can keep them out. A
        // failed assertion in SetUp() also stops the test body from running on an incomplete tree.
        ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/libfifo").constData(), 0600), 0);
        ASSERT_TRUE(QFile::link("/dev/null", root + "/libnull"));
        // QFile::link() takes the target first and the link name second; "missing" is not created,
        // so this link dangles.
        ASSERT_TRUE(QFile::link(root + "/missing", root + "/libbroken"));
        ASSERT_TRUE(QFile::link(root + "/lib.a", root + "/liblink"));
        manager.SetVariable("Base", root);
    }

    QHash<QString, QVariant> Search(const QString& pattern,
                                    const Core::VersionRange& range = DataModel::AnyVersionRange())
    {
        // Execute() is called on a new searcher, bypassing the manager's kept values, so one test
        // can search many times under the same id.
        return FileSearcher(&manager, {"Found"}, pattern, range).Execute("Found");
    }

    Testing::TempTree tree;
    QString root;
    MetaVariablesManager manager;
};

TEST_F(FileSearcherTest, PatternsMatchTheLastComponent)
{
    struct {
        QString pattern;
        QStringList expected; // relative to the root
    } cases[] = {
        // Name order ignoring case; the folder and the link to a file are
        // taken; hidden entries, the pipe, the link to a device and the
        // broken link are not.
        {"[Base]/lib*", {"lib space.txt", "lib.a", "Lib.b", "libdir", "liblink"}},
        {"[Base]/LIB.?", {"lib.a", "Lib.b"}},
        {"[Base]/other", {"other"}},
        {"[Base]/libdir", {"libdir"}},
        {"[Base]/lib space.txt", {"lib space.txt"}},
        {"[Base]/lib.a;Lib.b", {}},
        {"[Base]/li*/inner", {}},
        {"[Base]/.libhidden", {}},
        {"[Base]/.*", {}},
        {"[Base]/.hiddendir", {}},
        {"[Base]/libfifo", {}},
        {"[Base]/libnull", {}},
        {"[Base]/libbroken", {}},
        {"[Base]/nothing*", {}},
        {"[Base]/nowhere/*", {}},
        {"[Base]/libdir/*", {"libdir/inner"}},
    };
    for (const auto& test : cases) {
        QStringList paths;
        for (const QString& relative : test.expected) {
            paths.append(root + "/" + relative);
        }
        const QHash<QString, QVariant> result = Search(test.pattern);
        // No match must give an empty hash, not "Found" with an empty text, so this case cannot
        // share the comparison below.
        if (paths.isEmpty()) {
            EXPECT_TRUE(result.isEmpty())
                << test.pattern.toStdString() << " gave " << result.value("Found").toString().toStdString();
        } else {
            EXPECT_EQ(result, (QHash<QString, QVariant>{{"Found", paths.join(';')}})) << test.pattern.toStdString();
        }
    }
}

TEST_F(FileSearcherTest, RelativeFolderIsMadeAbsolute)
{
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(tree.Path()));
    const QHash<QString, QVariant> result = Search("root/oth*");
    // The current folder belongs to the whole process, so it is put back before the check and
    // later tests are not affected.
    QDir::setCurrent(before);
    EXPECT_EQ(result.value("Found"), QVariant(root + "/other"));
}

TEST_F(FileSearcherTest, VersionRangeLeavesOnlyFolders)
{
    // Files carry no version resource here, so a range takes none of them.
    EXPECT_EQ(Search("[Base]/lib*", Core::VersionRange("[1.0,2.0]")).value("Found"), QVariant(root + "/libdir"));
    // Even a range starting at 0.0 with no upper end rejects the file: having no version is not
    // treated as version 0.0.
    EXPECT_TRUE(Search("[Base]/lib.a", Core::VersionRange("[0.0,)")).isEmpty());
}

TEST_F(FileSearcherTest, UnresolvedPatternGivesNothingAndEveryLookupSearchesAnew)
{
    auto searcher = std::make_shared<FileSearcher>(&manager, QList<QString>{"First", "Second"}, "[Later]/new*",
                                                   DataModel::AnyVersionRange());
    const qsizetype mark = Mark();
    // "Later" has no value yet, so the pattern cannot be resolved; the result is empty, but the
    // call is still logged exactly once.
    EXPECT_TRUE(searcher->Execute("First").isEmpty());
    EXPECT_EQ(LevelSince(mark, "MESSAGE").filter("FileSearcher"),
              QStringList{"<MetaVariablesManager> Searcher 'FileSearcher' is called for var 'First'"});

    manager.SetVariable("Later", root);
    // The pattern resolves now, but no entry starts with "new" yet.
    EXPECT_TRUE(searcher->Execute("First").isEmpty());
    tree.WriteFile("root/newfile", "x");
    manager.AddSearcher(searcher);
    EXPECT_EQ(manager.GetValue("First"), QVariant(root + "/newfile"));
    tree.WriteFile("root/newer", "x");
    // "newer" was created after "First" was answered, so finding it shows that "Second" ran its
    // own search. It comes first because "newe" sorts before "newf".
    EXPECT_EQ(manager.GetValue("Second"), QVariant(root + "/newer;" + root + "/newfile"));
}

} // namespace
