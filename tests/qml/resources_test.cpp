// The window's resource collection: every picture the window names is there
// in the size its name gives, both fonts load, and every text of the QML
// files has an English translation.
#include "qml/qml_resources.h"

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QRegularExpression>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

const QString qmlSources = QStringLiteral(ZOLVA_SOURCE_DIR "/qml");

// The size a picture's name gives ("cross-32x32.png" -> 32 x 32).
QSize SizeInName(const QString& name)
{
    static const QRegularExpression sized(QStringLiteral(R"(-(\d+)x(\d+)\.png$)"));
    const QRegularExpressionMatch match = sized.match(name);
    return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
}

void ExpectPicture(const QString& path)
{
    const QImage image(path);
    ASSERT_FALSE(image.isNull()) << path.toStdString() << " is missing or not a picture";
    EXPECT_EQ(image.size(), SizeInName(path)) << path.toStdString();
}

QStringList QmlFiles()
{
    QStringList files;
    QDirIterator it(qmlSources, {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << it.next();
    }
    return files;
}

QString Read(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

TEST(QmlResourcesTest, TheCollectionIsRegisteredByLinking)
{
    EXPECT_TRUE(ZolvaInstaller::Qml::EnsureResources());
}

TEST(QmlResourcesTest, EveryPictureOfTheWindowIsThereInItsSize)
{
    const QStringList pictures = {
        "alert-triangle-48x48.png", "alert-triangle-64x64.png", "arrow-left-48x48.png", "arrow-right-48x48.png",
        "caret-down-32x32.png", "caret-up-32x32.png", "caret-down-white-32x32.png", "caret-up-white-32x32.png",
        "check-48x48.png", "checkbox-empty-48x48.png", "checkbox-selected-48x48.png",
        "checkbox-empty-disabled-48x48.png", "checkbox-selected-disabled-48x48.png", "radiobutton-empty-48x48.png",
        "radiobutton-selected-48x48.png", "radiobutton-empty-disabled-48x48.png",
        "radiobutton-selected-disabled-48x48.png", "chevron-double-small-down-Regular-48x48.png",
        "chevron-double-small-up-Regular-48x48.png", "chevron-small-down-Regular-64x64.png",
        "chevron-small-up-Regular-64x64.png", "copy-Regular-48x48.png", "cross-32x32.png", "zolva-logo-206x120.png",
        "package-installed-48x48.png", "package-replace-48x48.png", "package-uninstall-48x48.png", "refresh-48x48.png",
        "window-minimize-32x32.png", "window-maximize-32x32.png", "window-restore-32x32.png",
        // kept in the collection, though no page shows them
        "default-product-128x128.png", "hourglass-48x48.png", "hourglass-128x128.png", "checkbox-empty-32x32.png",
        "checkbox-selected-32x32.png", "checkbox-empty-disabled-32x32.png", "checkbox-selected-disabled-32x32.png",
        "radiobutton-empty-32x32.png", "radiobutton-selected-32x32.png", "radiobutton-empty-disabled-32x32.png",
        "radiobutton-selected-disabled-32x32.png"};
    for (const QString& picture : pictures) {
        ExpectPicture(":/img/" + picture);
    }
    for (int size : {16, 20, 24, 32, 40, 48, 64, 128, 256, 512, 1024}) {
        ExpectPicture(QStringLiteral(":/img/app-icon/common-%1x%1.png").arg(size));
    }
}

TEST(QmlResourcesTest, EveryPictureAQmlFileNamesExists)
{
    static const QRegularExpression named(QStringLiteral(R"re(qrc:/img/([^"']+\.png))re"));
    int references = 0;
    for (const QString& file : QmlFiles()) {
        for (auto match = named.globalMatch(Read(file)); match.hasNext(); ++references) {
            const QString path = ":/img/" + match.next().captured(1);
            SCOPED_TRACE(file.toStdString());
            ExpectPicture(path);
        }
    }
    EXPECT_GT(references, 0) << "the scan found no picture in the QML files";
}

TEST(QmlResourcesTest, BothFacesOfTheFontLoad)
{
    for (const QString face : {":/fonts/ZolvaClear_Rg.ttf", ":/fonts/ZolvaClear_Lt.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(face);
        ASSERT_NE(id, -1) << face.toStdString();
        EXPECT_FALSE(QFontDatabase::applicationFontFamilies(id).isEmpty()) << face.toStdString();
    }
    EXPECT_TRUE(QFile::exists(":/fonts/LICENSE"));
}

TEST(QmlTranslationTest, EveryTextOfTheQmlFilesHasAnEnglishTranslation)
{
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(ZOLVA_WINDOW_TEXTS)));
    static const QRegularExpression translated(QStringLiteral(R"re(qsTr\(\s*"((?:[^"\\]|\\.)*)"\s*\))re"));
    static const QRegularExpression marker(QStringLiteral(R"(%(\d))"));
    QSet<QString> keys;
    for (const QString& file : QmlFiles()) {
        // qsTr takes the file's name as its context.
        const QByteArray context = QFileInfo(file).completeBaseName().toUtf8();
        for (auto match = translated.globalMatch(Read(file)); match.hasNext();) {
            const QString key = match.next().captured(1);
            keys << key;
            const QString text = translator.translate(context.constData(), key.toUtf8().constData());
            const std::string where = key.toStdString() + " (" + file.toStdString() + ")";
            ASSERT_FALSE(text.isEmpty()) << "no English text for " << where << " in translations/qml.en_US.ts";
            // The text shows every argument the key takes. (A few texts take
            // an argument their key does not name, the supported versions.)
            for (auto m = marker.globalMatch(key); m.hasNext();) {
                const QString argument = m.next().captured(0);
                EXPECT_TRUE(text.contains(argument))
                    << where << " drops " << argument.toStdString() << ": " << text.toStdString();
            }
        }
    }
    // The scan reaches the constants; this key keeps its Cyrillic "\u0441",
    // as the catalogue has it.
    EXPECT_TRUE(keys.contains(QString::fromUtf8("Skip_X\u0441ode_IDE_Configuration")));
    EXPECT_TRUE(keys.contains("Summary_Component|Reason[%1]|Reason[%2]"));
}

// A link from a package's texts may be opened only through the installer,
// which decides what an elevated run may open; no QML file opens one itself.
TEST(QmlLinksTest, NoQmlFileOpensALinkByItself)
{
    int files = 0;
    for (const QString& file : QmlFiles()) {
        ++files;
        EXPECT_FALSE(Read(file).contains("openUrlExternally")) << file.toStdString();
    }
    EXPECT_GT(files, 0) << "the scan found no QML file";
}

} // namespace
