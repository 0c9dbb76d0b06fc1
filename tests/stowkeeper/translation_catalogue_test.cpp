// Every key a user can be shown, in every program's sources, has an English
// text in the shipped translation file, and that text fills exactly the key's
// place markers. A key added without its text fails here.
#include "core/user_visible_strings_base.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

using ZolvaInstaller::Core::UserVisibleStringsBase;

const QString sourceRoot = QStringLiteral(ZOLVA_SOURCE_DIR);
const QString shippedFile =
    QStringLiteral(ZOLVA_BINARY_DIR "/bundles/Stowkeeper.app/Contents/Resources/stk.en_US.qm");

// Folders that hold no program code.
const QStringList notProgramCode = {"tests", "bench", "fuzz", "cmake", "scripts", "translations"};

// A run of adjacent C++ string literals ("a" "b"), as one group.
const QString literalRun = QStringLiteral(R"re(((?:"(?:[^"\\]|\\.)*"\s*)+))re");

// The keys of one source text: the ones declared for translation and the ones
// translated on the spot. Adjacent literals are joined as the compiler joins them.
QStringList KeysIn(const QString& source)
{
    static const QRegularExpression declared(QStringLiteral(R"re(QT_TRANSLATE_NOOP\(\s*"UserVisibleStrings"\s*,\s*)re") +
                                             literalRun + QStringLiteral(R"re(\))re"));
    static const QRegularExpression translated(QStringLiteral(R"re(\bTranslate\(\s*)re") + literalRun +
                                               QStringLiteral(R"re(\))re"));
    static const QRegularExpression piece(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    QStringList keys;
    for (const QRegularExpression* form : {&declared, &translated}) {
        for (auto match = form->globalMatch(source); match.hasNext();) {
            QString key;
            for (auto part = piece.globalMatch(match.next().captured(1)); part.hasNext();) {
                key += part.next().captured(1);
            }
            keys << key;
        }
    }
    return keys;
}

// Key -> the first source file (relative) that uses it.
QMap<QString, QString> KeysOfAllPrograms()
{
    QMap<QString, QString> keys;
    const QDir root(sourceRoot);
    for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (notProgramCode.contains(folder) || folder.startsWith('.') || folder.startsWith("build") ||
            !QFile::exists(root.filePath(folder + "/CMakeLists.txt"))) {
            continue;
        }
        QDirIterator files(root.filePath(folder), {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly)) {
                ADD_FAILURE() << "cannot read " << file.fileName().toStdString();
                continue;
            }
            for (const QString& key : KeysIn(QString::fromUtf8(file.readAll()))) {
                if (!keys.contains(key)) {
                    keys.insert(key, root.relativeFilePath(file.fileName()));
                }
            }
        }
    }
    return keys;
}

TEST(KeyScanTest, FindsDeclaredTranslatedAndJoinedKeys)
{
    const QString source = R"re(
        static constexpr const char* A = QT_TRANSLATE_NOOP("UserVisibleStrings", "[Alpha|Name[%1]]");
        static constexpr const char* B = QT_TRANSLATE_NOOP("UserVisibleStrings",
                                                           "[Beta|First[%1]|"
                                                           "Second[%2]]");
        const QString c = UserVisibleStringsBase::Translate("[Gamma]");
        const QString d = Translate(key);
        const char* e = QT_TRANSLATE_NOOP("OtherContext", "[Delta]");
        const QString f = variables.ResolveAllNames("[Payload]", ok);
    )re";
    EXPECT_EQ(KeysIn(source), QStringList({"[Alpha|Name[%1]]", "[Beta|First[%1]|Second[%2]]", "[Gamma]"}));
}

TEST(TranslationCatalogueTest, EveryKeyOfThePrograms_HasAnEnglishTextWithItsMarkers)
{
    QTranslator translator;
    ASSERT_TRUE(translator.load(shippedFile)) << shippedFile.toStdString();
    const QMap<QString, QString> keys = KeysOfAllPrograms();
    // The scan reaches the core's keys, the back end's own and joined ones.
    ASSERT_TRUE(keys.contains(UserVisibleStringsBase::CommandLineHelpTextSectionUsage));
    ASSERT_TRUE(keys.contains("[CommandLineErrorStepParsing]"));
    ASSERT_TRUE(keys.contains(UserVisibleStringsBase::VersionRangeExactRangeMinimalVersionExclusiveMaximalVersionInclusive));

    static const QRegularExpression rawKey(R"re(\[[A-Z][A-Za-z0-9]*[|\]])re");
    for (auto key = keys.cbegin(); key != keys.cend(); ++key) {
        const QByteArray literal = key.key().toUtf8();
        const std::string where = key.key().toStdString() + " (" + key.value().toStdString() + ")re";
        EXPECT_TRUE(UserVisibleStringsBase::isValidLiteral(literal.constData())) << where;
        const QString text = translator.translate(UserVisibleStringsBase::translationContext, literal.constData());
        if (text.isEmpty()) {
            ADD_FAILURE() << "no English text for " << where << " in translations/*.en_US.ts";
            continue;
        }
        EXPECT_TRUE(UserVisibleStringsBase::hasValidPlaceMarkers(literal.constData(), text))
            << where << ": " << text.toStdString();
        EXPECT_FALSE(text.contains(rawKey)) << where << ": " << text.toStdString();
    }
}

} // namespace
