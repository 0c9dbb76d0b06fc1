/*
 * Writes generated manifests to disk with ManifestWriter, loads them back with ManifestLoader and
 * compares the two descriptions. Generator builds the session and shared documents from one seeded
 * random source, so the order of its draws decides every document. Each test reuses a single file
 * in a temporary tree for its thousand documents and stops at the first one that differs, printing
 * its index and the file's text.
 */
#include "manifestloader/manifest_loader.h"
#include "manifestloader/manifest_writer.h"

#include "datamodel/actions/deferred_custom_action.h"
#include "datamodel/documents/session/session_manifest.h"
#include "datamodel/documents/shared_manifest.h"
#include "tests/manifestloader/loader_test_support.h"
#include "tests/support/log_test_support.h"
#include "tests/support/manifest_description.h"
#include "tests/support/temp_tree.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::ReturnCode;
using DataModel::SessionManifest;
using DataModel::SharedManifest;

// Random documents of every shape the data model can hold, from a fixed seed
// so that a failure repeats.
class Generator {
public:
    // The same seed gives the same sequence, so document 412 of a failed run is document 412 of
    // the next. Adding, removing or moving a draw anywhere in this class changes the documents
    // that follow it.
    explicit Generator(quint32 seed) : random(seed) {}

    SessionManifest Session(int index)
    {
        SessionManifest manifest;
        Header(manifest, "zolva.sessionmanifest." + QString::number(index));
        // About half of the documents never call SetEclipsePath, so a path that was not set is
        // covered as well as a set one, which may itself be empty text.
        if (Chance(2)) {
            manifest.SetEclipsePath(Text());
        }
        // Counting down draws the length once, in the initialiser. A condition such as i <
        // Count(3) would draw again on each pass.
        for (int i = Count(3); i > 0; --i) {
            manifest.PushBackEclipseActionInstall(Install<DataModel::ActionInstall>());
        }
        for (int i = Count(3); i > 0; --i) {
            manifest.PushBackEclipseActionRemove(Remove<DataModel::ActionRemove>());
        }
        for (int i = Count(2); i > 0; --i) {
            auto action = Install<DataModel::VSActionInstall>();
            for (int v = Count(3); v > 0; --v) {
                action.PushBackVSVersion(VersionText());
            }
            manifest.PushBackVSActionInstall(action);
        }
        for (int i = Count(2); i > 0; --i) {
            auto action = Remove<DataModel::VSActionRemove>();
            for (int v = Count(3); v > 0; --v) {
                action.PushBackVSVersion(VersionText());
            }
            manifest.PushBackVSActionRemove(action);
        }
        for (int i = Count(4); i > 0; --i) {
            DataModel::DeferredCustomAction action(Id());
            action.SetFileName(Text());
            if (Chance(2)) {
                action.SetWorkingDirectory(Text());
            }
            // Optional fields are left unset rather than set to empty text; the function is given
            // to about one action in three.
            if (Chance(3)) {
                action.SetFunction(Text());
            }
            action.SetIgnoreFailure(Chance(2));
            action.SetManifestPath(Text());
            for (int p = Count(4); p > 0; --p) {
                action.PushBackParameter(Text());
            }
            for (int c = Count(3); c > 0; --c) {
                action.PushBackCertificateFileName(Text());
            }
            manifest.PushBackDeferredCustomAction(action);
        }
        return manifest;
    }

    // Shortcuts get up to four owning packages, each a plain Manifest header with a type, and none
    // at all in about one case of five.
    SharedManifest Shared(int index)
    {
        SharedManifest manifest;
        Header(manifest, "zolva.installer.shared" + QString::number(index));
        for (int i = Count(5); i > 0; --i) {
            DataModel::ShortcutReference shortcut;
            shortcut.SetId(Text());
            shortcut.SetPath(Text());
            for (int o = Count(4); o > 0; --o) {
                DataModel::Manifest owner;
                Header(owner, Id());
                // Draws 0 to 19 and casts without a check, so the test relies on each of these
                // values being a ManifestType that can be written and read back. The bound has to
                // follow the enum when types are added or removed.
                owner.SetType(static_cast<DataModel::ManifestType>(random.bounded(20)));
                shortcut.PushBackPackage(owner);
            }
            manifest.PushBackShortcut(shortcut);
        }
        return manifest;
    }

private:
    // bounded(n) yields 0 to n - 1, so Chance(3) is true for one draw in three and Chance(1) would
    // be true for each. The argument must be positive.
    bool Chance(int oneIn) { return random.bounded(oneIn) == 0; }
    // The upper bound of bounded() is exclusive, hence the + 1: Count(3) gives 0, 1, 2 or 3. Zero
    // is a wanted result, as it produces the empty lists.
    int Count(int most) { return int(random.bounded(most + 1)); }

    // A template because session manifests, shared manifests and the owners of a shortcut all take
    // the same id, version and optional language.
    template <class Manifest> void Header(Manifest& manifest, const QString& id)
    {
        static const QString languages[] = {"en-US", "de-DE", "ja-JP", "zh-CN"};
        manifest.SetId(id);
        manifest.SetVersion(VersionText());
        if (Chance(3)) {
            manifest.SetLanguage(languages[random.bounded(4)]);
        }
    }

    QString Id()
    {
        // Ids are checked for their format when read, and one with a blank is refused, so they
        // draw from this narrow set instead of using Text(). The fixed start "id" keeps them from
        // being empty.
        static const QString letters = "ABCxyz019{}._-";
        QString id = "id";
        for (int i = Count(8); i > 0; --i) {
            id += letters.at(random.bounded(letters.size()));
        }
        return id;
    }

    // Texts with what JSON must escape and what UTF-8 must carry.
    QString Text()
    {
        // Quote, backslash, line break, tab and "\x01" need escaping in JSON. The emoji takes two
        // UTF-16 units in a QString and four bytes in UTF-8. "%1" would be damaged if the text
        // ever passed through QString::arg as a pattern. Empty text comes from a count of zero or
        // from drawing only the empty piece.
        static const QString pieces[] = {"a", "Zz", "/opt/App Folder", "\"", "\\", "\n", "\t", "ü",   "日本",
                                         "😀", "%1", "[var]",           "{}", ",",  "",   " ",  "\x01"};
        QString text;
        for (int i = Count(5); i > 0; --i) {
            text += pieces[random.bounded(int(std::size(pieces)))];
        }
        return text;
    }

    QString VersionText()
    {
        // Repeating the empty entry sets the odds: two of six draws give no release part and three
        // of five no metadata. The bounds 6 and 5 below are the lengths of these arrays and must
        // change with them.
        static const QString releases[] = {"", "", "rc.1", "beta", "alpha.2", "0"};
        static const QString metadata[] = {"", "", "", "b7", "build.5"};
        // Above the lowest version, so that "(,v]" is a range.
        QStringList numbers{QString::number(1 + random.bounded(39))};
        // Adds up to three further numbers, so a version has one to four, such as
        // "7.0.31-rc.1+b7". Only the first must be above zero.
        for (int i = int(random.bounded(4)); i > 0; --i) {
            numbers.append(QString::number(random.bounded(40)));
        }
        QString text = numbers.join('.');
        if (const QString& release = releases[random.bounded(6)]; !release.isEmpty()) {
            text += "-" + release;
        }
        if (const QString& meta = metadata[random.bounded(5)]; !meta.isEmpty()) {
            text += "+" + meta;
        }
        return text;
    }

    QString RangeText()
    {
        switch (random.bounded(5)) {
        case 0:
            return "[" + VersionText() + ",)";
        case 1:
            return "(," + VersionText() + "]";
        // The upper end is always one to five above the lower, so the range is never empty or
        // reversed: low 9 with a last draw of 4 gives "[9.0,14.0)".
        case 2: {
            const int low = int(random.bounded(10));
            return QString("[%1.0,%2.0)").arg(low).arg(low + 1 + int(random.bounded(5)));
        }
        // Square brackets around one version make a range of just that version, from "[0.5]" to
        // "[8.5]".
        case 3:
            return "[" + QString::number(random.bounded(9)) + ".5]";
        default:
            return QString(); // any version
        }
    }

    template <class Action> Action Install()
    {
        Action action;
        action.SetId(Text());
        action.SetVersion(VersionText());
        action.SetFileName(Text());
        for (int i = Count(3); i > 0; --i) {
            DataModel::PluginDependency dependency;
            dependency.SetId(Id());
            // An empty text stands for any version. The setter is then not called at all, so the
            // dependency keeps its default range and that default has to survive the round trip.
            if (const QString range = RangeText(); !range.isEmpty()) {
                dependency.SetVersion(range);
            }
            action.PushBackPluginDependency(dependency);
        }
        return action;
    }

    template <class Action> Action Remove()
    {
        Action action;
        action.SetId(Text());
        if (const QString range = RangeText(); !range.isEmpty()) {
            action.SetVersionRange(range);
        }
        return action;
    }

    // Every draw advances this one generator, so a document depends on all the documents built
    // before it.
    QRandomGenerator random;
};

class ManifestRoundTripTest : public LogTest {
protected:
    TempTree tree;
};

TEST_F(ManifestRoundTripTest, GeneratedSessionManifestsComeBackEqual)
{
    Generator generator(20261217);
    // One file for all documents: a write that left the tail of a longer predecessor behind would
    // show up as a failed read.
    const QString path = tree.Join("session.json");
    for (int i = 0; i < 1000; ++i) {
        const SessionManifest written = generator.Session(i);
        ASSERT_EQ(ManifestWriter::WriteFile(written, path), ReturnCode::Success);
        // Declared outside the lambda so that the document outlives Attempt, which turns an
        // exception into a value that can be compared with Nothing().
        std::unique_ptr<SessionManifest> read;
        ASSERT_EQ(Attempt([&] { read = ManifestLoader::FromFile<SessionManifest>(path); }), Nothing())
            << "document " << i << "\n"
            << ReadFile(path).constData();
        // Comparing descriptions makes a failure print the differing fields as text. The file is
        // read for the message only when the check fails.
        ASSERT_EQ(Describe(*read), Describe(written)) << "document " << i << "\n" << ReadFile(path).constData();
    }
}

TEST_F(ManifestRoundTripTest, GeneratedSharedManifestsComeBackEqual)
{
    Generator generator(17122026);
    const QString path = tree.Join("shared.json");
    for (int i = 0; i < 1000; ++i) {
        const SharedManifest written = generator.Shared(i);
        ASSERT_EQ(ManifestWriter::WriteFile(written, path), ReturnCode::Success);
        std::unique_ptr<SharedManifest> read;
        ASSERT_EQ(Attempt([&] { read = ManifestLoader::FromFile<SharedManifest>(path); }), Nothing())
            << "document " << i << "\n"
            << ReadFile(path).constData();
        ASSERT_EQ(Describe(*read), Describe(written)) << "document " << i << "\n" << ReadFile(path).constData();
    }
}

} // namespace
