/*
 * Picks the bytes of a program's translation and says where they came from. Choose tries the
 * listed file on disk first and falls back to the built-in resource named by BuiltInName.
 */
#include "manifestloader/signed_translation.h"

#include "core/log/log.h"
#include "core/utils/translation_file.h"
#include "core/utils/user_identity.h"
#include "manifestloader/listed_file_content.h"

#include <QFile>

namespace ZolvaInstaller {

namespace {

// Far more than a program's texts take.
constexpr qint64 maxTranslationSize = 16 * 1024 * 1024;

} // namespace

SignedTranslation SignedTranslation::Choose(const QString& baseName, const QLocale& locale, const QString& logPrefix)
{
    const QString path = Core::Utils::TranslationFile::FilePath(baseName, locale);
    const ListedFileContent listed =
        ListedFileContent::Read(Core::Utils::ApplicationStartupPath(), path, maxTranslationSize);
    // An empty file counts as unusable even when nothing refused it, because it would leave the
    // program without texts.
    if (listed.refusal.isEmpty() && !listed.bytes.isEmpty()) {
        return {listed.bytes, path};
    }
    Core::Log::LogWarning(
        QString("%1 The translation file '%2' is not used: %3. The built-in English texts are shown.")
            .arg(logPrefix, path, listed.refusal.isEmpty() ? QStringLiteral("it is empty") : listed.refusal));
    QFile builtIn(BuiltInName(baseName));
    if (!builtIn.open(QIODevice::ReadOnly)) {
        Core::Log::LogError(QString("%1 The built-in texts %2 cannot be read.").arg(logPrefix, builtIn.fileName()));
        // Both sources failed: the content is empty, but the origin still names the resource, so
        // callers must be ready for empty content.
        return {{}, builtIn.fileName()};
    }
    return {builtIn.readAll(), builtIn.fileName()};
}

QString SignedTranslation::BuiltInName(const QString& baseName)
{
    // The locale plays no part here: "setup" gives ":/texts/setup.en_US.qm" for every language.
    return QStringLiteral(":/texts/%1.en_US.qm").arg(baseName);
}

} // namespace ZolvaInstaller
