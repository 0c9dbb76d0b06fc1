// The constants every QML file imports: the scaled sizes, the texts and the
// accessible names that go with them.
#include <QColor>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Stands in for the window's data object, which gives the scale factor.
class ScaleSource : public QObject {
    Q_OBJECT
public:
    // A factor of 1.0 leaves the base sizes as they are, so the test can expect plain numbers such
    // as 120 and 38. It is invokable because QML has to call it.
    Q_INVOKABLE double GetScaleFactor() const { return 1.0; }
};

// A component that reads the constants through the directory import, as
// every window file does.
std::unique_ptr<QObject> Create(QQmlEngine& engine, const QByteArray& body)
{
    QQmlComponent component(&engine);
    // The body is pasted into a QtObject, so it must consist of property declarations, one per
    // line. Tests then read the constants back as properties of the created object.
    component.setData("import QtQuick\nimport \"qrc:/qml/Constants\"\nQtObject {\n" + body + "\n}",
                      QUrl("qrc:/qml/ConstantsProbe.qml"));
    std::unique_ptr<QObject> object(component.create());
    // An ASSERT cannot be used in a function that returns a value, so a failed creation is
    // reported here with the QML errors and the null pointer goes back. Callers must assert on it
    // before reading properties.
    EXPECT_TRUE(object) << component.errorString().toStdString();
    return object;
}

QSet<QString> PropertyNames(const QObject* object)
{
    QSet<QString> names;
    const QMetaObject* meta = object->metaObject();
    // Starting at the offset leaves out inherited properties such as objectName, which would
    // otherwise count as a text.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        names << QString::fromLatin1(meta->property(i).name());
    }
    return names;
}

TEST(QmlConstantsTest, SizesAreZeroUntilTheDataObjectExistsThenScaled)
{
    // Both probes share this engine and therefore the same Sizes singleton. The second one thus
    // shows that sizes first read as zero take their real values once the data object is set.
    QQmlEngine engine;
    auto before = Create(engine, "property int step: Sizes.stepWidth\nproperty int button: Sizes.buttonHeight\n"
                                 "property int handle: Sizes.resizeHandleSize");
    ASSERT_TRUE(before);
    EXPECT_EQ(before->property("step").toInt(), 0);
    EXPECT_EQ(before->property("button").toInt(), 0);
    EXPECT_EQ(before->property("handle").toInt(), 5) << "the resize handle is not scaled";

    ScaleSource scale;
    engine.rootContext()->setContextProperty("installerData", &scale);
    auto after = Create(engine, "property int step: Sizes.stepWidth\nproperty int button: Sizes.buttonHeight\n"
                                "property int fontSize: Sizes.font.s");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->property("step").toInt(), 120);
    EXPECT_EQ(after->property("button").toInt(), 38);
    EXPECT_EQ(after->property("fontSize").toInt(), 10);
}

TEST(QmlConstantsTest, AccessibleNamesCoverTheTextsLessThoseWithoutAControl)
{
    QQmlEngine engine;
    auto probe = Create(engine, "property QtObject texts: Texts\nproperty QtObject names: AccessibleNames");
    ASSERT_TRUE(probe);
    const QSet<QString> texts = PropertyNames(probe->property("texts").value<QObject*>());
    const QSet<QString> names = PropertyNames(probe->property("names").value<QObject*>());
    // Texts that have no accessible name. A new text needs either a name in AccessibleNames or an
    // entry here, or the comparison below fails.
    const QSet<QString> withoutControl = {"downloadOnlyNoCustomize",  "cancelAndRevertButton", "stepUpdate",
                                          "downloadingProductUpdate", "successfulInstall",     "successfulRemove",
                                          "successfulModify",         "successfulRepair",      "successfulDownload",
                                          "successfulUpdate",         "willRestart",           "directoryOccupied",
                                          "directoryReserved",        "relativePath",          "nothingToInstall",
                                          "directoryHoldsFiles",      "stopRemovalButton",     "stopRepairButton",
                                          "stopDownloadButton"};
    // Accessible names with no text of the same name, mostly buttons that show an icon.
    const QSet<QString> controlsWithoutText = {"closeEula",          "closeChangeDir",    "backIconButton",
                                               "forwardIconButton",  "refreshIconButton", "minimizeToolButton",
                                               "maximizeToolButton", "closeToolButton"};
    EXPECT_EQ(texts.size(), 232) << "231 texts and the actions object";
    // Equality checks both directions, so a missing name fails as well as a surplus one. With all
    // 19 exceptions among the 232 texts and the 8 extra names outside them, 221 names are
    // expected. The actions object is among them, as it is not excepted.
    EXPECT_EQ(names, (texts - withoutControl) + controlsWithoutText);
}

TEST(QmlConstantsTest, TextsAreKeysAndTheBulletListIsMarkup)
{
    QQmlEngine engine;
    // No translator is installed in this test, so qsTr hands back its key and the expected strings
    // are the keys themselves.
    auto probe = Create(engine, "property string skip: Texts.xcodeSkipIntegrationTitle\n"
                                "property string action: Texts.actions.addRemove\n"
                                "property string spoken: AccessibleNames.documentFilter\n"
                                "property string list: Texts.bulletList([\"a\", \"b\"])\n"
                                "property color disabled: Colors.disabled(Colors.classicBlue)");
    ASSERT_TRUE(probe);
    // The key holds the Cyrillic letter U+0441 where a Latin "c" would look the same. Replacing it
    // would make a different key, which the translation lookup would not match.
    EXPECT_EQ(probe->property("skip").toString(), QString::fromUtf8("Skip_X\u0441ode_IDE_Configuration"));
    EXPECT_EQ(probe->property("action").toString(), "Add_Remove_Components");
    // The placeholder is still in place, since the constant leaves filling in the extension to its
    // user.
    EXPECT_EQ(probe->property("spoken").toString(), "Documents (*.%1)");
    EXPECT_EQ(probe->property("list").toString(), "<ul><li>a</li><li>b</li></ul>");
    const QColor disabled = probe->property("disabled").value<QColor>();
    // rgb() ignores the alpha channel, so this line proves that the colour itself is unchanged.
    // The opacity is checked separately, with a tolerance for the rounding of the stored value.
    EXPECT_EQ(disabled.rgb(), QColor("#0068B5").rgb());
    EXPECT_NEAR(disabled.alphaF(), 0.4, 0.01);
}

} // namespace

#include "constants_test.moc"
