/*
 * Tests a list model of installed products together with the proxy that picks and orders the rows
 * a user sees. Products are added to a fake installer, Reset makes the source model read them, and
 * the proxy then keeps the rows with the newest version of each id, unless SetVersion has chosen
 * another. Resetting the current source drops such choices, so the order of Reset and SetVersion
 * matters throughout. Update information follows a separate path: SetUpdatesInfo attaches it to
 * rows that already exist. Roles are addressed by number, which pins the values as well as the
 * behaviour.
 */
#include "ui/models/installed_products_filter_model.h"
#include "ui/models/installed_products_model.h"

#include "datamodel/display/display.h"
#include "installclient/package/product_ui_model.h"
#include "tests/support/fake_installer.h"
#include "tests/support/log_lines_test.h"
#include "ui/models/text_token.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace ZolvaInstaller::InstallClient::UI {
namespace {

using Testing::FakeInstaller;
using Fatal = QAbstractItemModelTester::FailureReportingMode;

// An Index is the triple of id, version and language, and all three count when products are
// compared. Tests that pass no language share en-us.
Index ProductIndex(const QString& id, const QString& version, const QString& language = "en-us")
{
    return Index{id, Core::Version(version), language};
}

DataModel::LinkResource Link(const QString& title, const QString& url)
{
    DataModel::LinkResource link;
    link.SetTitle(title);
    link.SetUrl(url);
    return link;
}

// "name version" of every row the proxy shows, in its order.
QStringList Shown(const QAbstractItemModel& model)
{
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row) {
        // A missing or differently typed value converts to a null pointer, shown as a placeholder
        // so that the comparison fails readably instead of crashing.
        const auto* product = model.index(row, 0).data(357).value<ProductUIModel*>();
        shown.append(product ? product->GetName() + " " + product->GetVersion() : QString("<none>"));
    }
    return shown;
}

// Wires the proxy to the source model before any product is loaded, so every Reset in a test
// reaches the proxy through the model's signals.
class InstalledProductsTest : public Testing::LogLinesTest {
protected:
    void SetUp() override
    {
        LogLinesTest::SetUp();
        filter.setSourceModel(&model);
    }

    // Members are destroyed in reverse order: the testers go first, then the proxy, its source
    // model, and last the installer whose address the model was given.
    FakeInstaller fake;
    InstalledProductsModel model;
    InstalledProductsFilterModel filter;
    // Both layers are watched, so an inconsistent signal from either the source or the proxy
    // aborts the run.
    QAbstractItemModelTester modelTester{&model, Fatal::Fatal};
    QAbstractItemModelTester filterTester{&filter, Fatal::Fatal};
};

TEST_F(InstalledProductsTest, OneRowPerIdShowsTheNewestAndListsEveryVersion)
{
    // The last argument is a display version, shown in place of the one in the index: 1.0 appears
    // as 2023. Tools has none and shows 3.0.
    fake.AddInstalledProduct(ProductIndex("zolva.suite", "1.0"), "Suite", {}, "2023");
    fake.AddInstalledProduct(ProductIndex("zolva.tools", "3.0"), "Tools");
    fake.AddInstalledProduct(ProductIndex("zolva.suite", "2.0"), "Suite", {}, "2024");
    model.Reset(&fake);

    // The rows are the installer's in reverse.
    ASSERT_EQ(Shown(model), (QStringList{"Suite 2024", "Tools 3.0", "Suite 2023"}));
    // Every row of an id carries the whole version list, newest first, so the row for 2023 also
    // lists 2024.
    EXPECT_EQ(model.index(0).data(359).toStringList(), (QStringList{"2024", "2023"}));
    EXPECT_EQ(model.index(2).data(359).toStringList(), (QStringList{"2024", "2023"}));
    EXPECT_EQ(model.index(1).data(359).toStringList(), QStringList{"3.0"});
    // The same list in the same order, but as Core::Version values instead of display texts. This
    // role is absent from roleNames below, so QML cannot reach it by name.
    EXPECT_EQ(model.index(2).data(361).value<QList<Core::Version>>(),
              (QList<Core::Version>{Core::Version("2.0"), Core::Version("1.0")}));
    // The source keeps all three rows; the proxy hides the older Suite, and its count covers
    // visible rows only.
    EXPECT_EQ(Shown(filter), (QStringList{"Suite 2024", "Tools 3.0"}));
    EXPECT_EQ(filter.property("installedProductsCount").toInt(), 2);
    EXPECT_EQ(filter.index(0, 0).data(359).toStringList(), (QStringList{"2024", "2023"}));

    // Numbers beside the supported roles, and the standard display role, must give an invalid
    // value rather than a neighbour's data.
    for (int role : {360, 363, int(Qt::DisplayRole)}) {
        EXPECT_FALSE(model.index(0).data(role).isValid()) << role;
    }
    EXPECT_FALSE(model.data(model.index(3), 357).isValid());
    EXPECT_EQ(
        model.roleNames(),
        (QHash<int, QByteArray>{{357, "ProductData"}, {358, "ProductLinks"}, {359, "Versions"}, {362, "UpdateInfo"}}));
    EXPECT_EQ(filter.roleNames(), model.roleNames());
    EXPECT_TRUE(filter.flags(filter.index(0, 0)).testFlag(Qt::ItemIsEditable));
}

// The user picks another installed version of a product; a version no
// instance has is refused and the card stays as it was.
TEST_F(InstalledProductsTest, SetVersionSwitchesTheInstanceUntilTheNextRefresh)
{
    fake.AddInstalledProduct(ProductIndex("zolva.suite", "1.0"), "Suite");
    fake.AddInstalledProduct(ProductIndex("zolva.suite", "2.0"), "Suite");
    model.Reset(&fake);
    ASSERT_EQ(Shown(filter), QStringList{"Suite 2.0"});

    // The row is a proxy row. The call changes which source row is visible for that id and leaves
    // the source model alone.
    EXPECT_TRUE(filter.SetVersion(0, "1.0"));
    EXPECT_EQ(Shown(filter), QStringList{"Suite 1.0"});
    // Marks the log position, so that only warnings caused by the refused call below are counted.
    const qsizetype mark = Mark();
    EXPECT_FALSE(filter.SetVersion(0, "9.9"));
    EXPECT_EQ(Shown(filter), QStringList{"Suite 1.0"});
    EXPECT_EQ(LevelSince(mark, "WARNING").size(), 1);
    EXPECT_FALSE(filter.SetVersion(0, ""));
    // One product is visible, so row 1 is just past the end; like the negative row, it must be
    // refused without changing the card.
    EXPECT_FALSE(filter.SetVersion(1, "2.0"));
    EXPECT_FALSE(filter.SetVersion(-1, "2.0"));
    EXPECT_EQ(Shown(filter), QStringList{"Suite 1.0"});
    EXPECT_TRUE(filter.SetVersion(0, "2.0"));
    EXPECT_EQ(Shown(filter), QStringList{"Suite 2.0"});

    // Chooses the older version again to show that Reset forgets it and the newest one returns.
    EXPECT_TRUE(filter.SetVersion(0, "1.0"));
    model.Reset(&fake);
    EXPECT_EQ(Shown(filter), QStringList{"Suite 2.0"});
}

TEST_F(InstalledProductsTest, EqualVersionsAreBothShown)
{
    fake.AddInstalledProduct(ProductIndex("zolva.suite", "2.0", "en-us"), "Suite");
    fake.AddInstalledProduct(ProductIndex("zolva.suite", "2.0", "ja-jp"), "Suite");
    fake.AddInstalledProduct(ProductIndex("zolva.suite", "1.5"), "Suite");
    model.Reset(&fake);
    EXPECT_EQ(Shown(filter), (QStringList{"Suite 2.0", "Suite 2.0"}));
}

// The product of the last completed action comes first, the others by
// case-sensitive name; two rows that both match it are ordered by name, so
// the order stays a strict weak order.
TEST_F(InstalledProductsTest, TheMostRecentProductComesFirstTheRestByName)
{
    // Ids and insertion order are picked so that neither they nor the reversed insertion order
    // match the expected result; only sorting by name does. Upper case sorts before lower case,
    // which puts Zeta ahead of alpha.
    fake.AddInstalledProduct(ProductIndex("z", "1"), "alpha");
    fake.AddInstalledProduct(ProductIndex("y", "1"), "Zeta");
    fake.AddInstalledProduct(ProductIndex("x", "1"), "beta");
    fake.AddInstalledProduct(ProductIndex("w", "1"), "Omega");
    model.Reset(&fake);
    EXPECT_EQ(Shown(filter), (QStringList{"Omega 1", "Zeta 1", "alpha 1", "beta 1"}));

    // Changing the most recent product must reorder the existing rows and announce it as a layout
    // change. At least one signal is required, not an exact number.
    QSignalSpy layout(&filter, &QAbstractItemModel::layoutChanged);
    filter.UpdateMostRecentProduct(ProductIndex("x", "1"));
    EXPECT_EQ(Shown(filter), (QStringList{"beta 1", "Omega 1", "Zeta 1", "alpha 1"}));
    EXPECT_GE(layout.count(), 1);
    // Only one product is remembered: alpha moves to the front and beta returns to its place by
    // name.
    filter.UpdateMostRecentProduct(ProductIndex("z", "1"));
    EXPECT_EQ(Shown(filter), (QStringList{"alpha 1", "Omega 1", "Zeta 1", "beta 1"}));
    // Another language or version is another product.
    filter.UpdateMostRecentProduct(ProductIndex("y", "1", "fr-fr"));
    // No row matches the French index, so nothing is promoted and the plain name order is left.
    EXPECT_EQ(Shown(filter), (QStringList{"Omega 1", "Zeta 1", "alpha 1", "beta 1"}));

    // Two entries with an identical index both match as most recent. Alpha and Delta lead the
    // list, and their names decide between them.
    fake.AddInstalledProduct(ProductIndex("v", "1"), "Delta");
    fake.AddInstalledProduct(ProductIndex("v", "1"), "Alpha");
    model.Reset(&fake);
    filter.UpdateMostRecentProduct(ProductIndex("v", "1"));
    EXPECT_EQ(Shown(filter), (QStringList{"Alpha 1", "Delta 1", "Omega 1", "Zeta 1", "alpha 1", "beta 1"}));
}

TEST_F(InstalledProductsTest, LinksBecomeLinkTokens)
{
    fake.AddInstalledProduct(
        ProductIndex("zolva.suite", "1.0"), "Suite",
        {Link("Release notes", "https://docs.example/notes"), Link("Get help", "https://docs.example/help?a=1&b=2")});
    model.Reset(&fake);
    QStringList tokens;
    // Links are read as generic objects through their properties, the way QML reads them. They
    // come out in the opposite order to the one they were given in, and the ampersand in the URL
    // is untouched.
    for (QObject* token : model.index(0).data(358).value<QList<QObject*>>()) {
        tokens.append(token->property("UserText").toString() + "|" + token->property("Url").toString());
    }
    EXPECT_EQ(tokens,
              (QStringList{"Get help|https://docs.example/help?a=1&b=2", "Release notes|https://docs.example/notes"}));
}

TEST_F(InstalledProductsTest, UpdatesAttachToTheirProductsOnly)
{
    fake.AddInstalledProduct(ProductIndex("zolva.suite", "1.0"), "Suite");
    fake.AddInstalledProduct(ProductIndex("zolva.tools", "1.0"), "Tools");
    fake.AddInstalledProduct(ProductIndex("zolva.ide", "1.0"), "IDE");
    model.Reset(&fake);
    // Attached after Reset, so it records only what SetUpdatesInfo causes.
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    // Neither an empty map nor an update for a product that is not installed may touch a row or be
    // remembered.
    model.SetUpdatesInfo({});
    model.SetUpdatesInfo({{ProductIndex("zolva.other", "1.0"), DataModel::Display()}});
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(model.GetUpdateAvailableProductList().isEmpty());

    struct IconCase {
        QString fileName;
        QString base64;
        QString url;
        QString iconText;
    };
    // The first entry fills all three sources and expects the path as a file URL, so a file name
    // wins over base64 data and a URL.
    const IconCase icons[] = {
        {"/opt/icons/suite.png", "aGVsbG8=", "https://cdn.example/s.png", "file:///opt/icons/suite.png"},
        {"", "aGVsbG8=", "https://cdn.example/t.png", "aGVsbG8="},
        {"", "", "https://cdn.example/i.png", "https://cdn.example/i.png"},
    };
    // Position n ties an id to icons[n]; the loop over the rows below relies on the same pairing.
    const QStringList ids = {"zolva.ide", "zolva.tools", "zolva.suite"};
    QMap<Index, DataModel::Display> updates;
    for (int n = 0; n < 3; ++n) {
        DataModel::MediaResource icon;
        icon.SetFileName(icons[n].fileName);
        icon.SetBase64(icons[n].base64);
        icon.SetUrl(icons[n].url);
        icon.SetScaleFactor(200);
        DataModel::LocalizedResource resource;
        resource.SetTitle("Update " + ids.at(n));
        resource.SetVersion("2.0");
        DataModel::Display display;
        display.PushBackLocalizedResource(resource);
        display.PushBackIcon(icon);
        // The key is the index of the installed product, here 1.0, while the new version 2.0
        // travels inside the display data.
        updates.insert(ProductIndex(ids.at(n), "1.0"), display);
    }
    // Tools is taken out again, so one installed product has no update while its neighbours do.
    updates.remove(ProductIndex("zolva.tools", "1.0"));
    model.SetUpdatesInfo(updates);

    // One signal for each of the two updated rows. This is fatal because the next line reads the
    // first signal, whose third argument is the list of changed roles: only the update role.
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(0).at(2).value<QList<int>>(), QList<int>{362});
    for (int row = 0; row < 3; ++row) {
        const auto* update = model.index(row).data(362).value<ProductUIModel*>();
        const QString id = std::get<0>(model.index(row).data(357).value<ProductUIModel*>()->GetIndex());
        SCOPED_TRACE(id.toStdString());
        const int n = static_cast<int>(ids.indexOf(id));
        if (id == "zolva.tools") {
            // Without an update the role gives a null pointer, and the row has nothing more to
            // compare.
            EXPECT_EQ(update, nullptr);
            continue;
        }
        ASSERT_NE(update, nullptr);
        EXPECT_EQ(update->GetName(), "Update " + id);
        EXPECT_EQ(update->GetVersion(), "2.0");
        EXPECT_EQ(update->GetIcon(), icons[n].iconText);
        EXPECT_EQ(update->GetIconScaleFactor(), 200);
        EXPECT_EQ(std::get<0>(update->GetIndex()), "");
    }
    // The list holds the installed indexes, with version 1.0, not the versions offered by the
    // updates.
    EXPECT_EQ(model.GetUpdateAvailableProductList(),
              (QList<Index>{ProductIndex("zolva.ide", "1.0"), ProductIndex("zolva.suite", "1.0")}));

    // An update found earlier stays when a later check does not name it.
    model.SetUpdatesInfo({{ProductIndex("zolva.tools", "1.0"), DataModel::Display()}});
    // Results accumulate: ide and suite from the earlier call plus tools from this one make three.
    EXPECT_EQ(model.GetUpdateAvailableProductList().size(), 3);
}

TEST_F(InstalledProductsTest, TheCountFollowsTheVisibleRows)
{
    QSignalSpy counts(&filter, &InstalledProductsFilterModel::installedProductsCountChanged);
    model.Reset(&fake);
    EXPECT_EQ(filter.property("installedProductsCount").toInt(), 0);
    fake.AddInstalledProduct(ProductIndex("zolva.suite", "1.0"), "Suite");
    fake.AddInstalledProduct(ProductIndex("zolva.suite", "2.0"), "Suite");
    // Taken after the products are added, so the comparison measures the second Reset alone.
    const int before = static_cast<int>(counts.count());
    model.Reset(&fake);
    EXPECT_GT(counts.count(), before);
    // Two versions of one id are installed but a single row is visible, and that is what the count
    // reports.
    EXPECT_EQ(filter.property("installedProductsCount").toInt(), 1);

    // A proxy that never got a source must answer with empty results and refuse SetVersion.
    InstalledProductsFilterModel sourceless;
    EXPECT_TRUE(sourceless.roleNames().isEmpty());
    EXPECT_FALSE(sourceless.SetVersion(0, "1.0"));
    EXPECT_EQ(sourceless.property("installedProductsCount").toInt(), 0);
}

// A replaced source no longer resets the choices of the filter.
TEST_F(InstalledProductsTest, AReplacedSourceIsDisconnected)
{
    fake.AddInstalledProduct(ProductIndex("zolva.suite", "1.0"), "Suite");
    fake.AddInstalledProduct(ProductIndex("zolva.suite", "2.0"), "Suite");
    // Both models read the same installer, so the proxy shows the same products whichever one it
    // is attached to.
    InstalledProductsModel other;
    other.Reset(&fake);
    model.Reset(&fake);
    filter.setSourceModel(&other);
    // Fatal, because the checks below mean nothing unless the older version was really chosen.
    ASSERT_TRUE(filter.SetVersion(0, "1.0"));
    // Resets the model the proxy no longer uses; the choice of 1.0 must survive. The same call on
    // the current source then clears it, and 2.0 is shown again.
    model.Reset(&fake);
    EXPECT_EQ(Shown(filter), QStringList{"Suite 1.0"});
    other.Reset(&fake);
    EXPECT_EQ(Shown(filter), QStringList{"Suite 2.0"});
}

} // namespace
} // namespace ZolvaInstaller::InstallClient::UI
