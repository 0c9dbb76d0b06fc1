#include "core/utils/translation_file.h"

#include "core/core_exception.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/utils/user_identity.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace ZolvaInstaller::Core::Utils {

TranslationFile::~TranslationFile()
{
    if (QCoreApplication::instance()) {
        QCoreApplication::removeTranslator(&translator);
    }
}

QLocale TranslationFile::DefaultLocale()
{
    return QLocale();
}

bool TranslationFile::Load(const QString& baseName, const QLocale& locale)
{
    if (!QCoreApplication::instance()) {
        throw InvalidOperationException("Attempt to install translation file without QCoreApplication instance");
    }
    const QString path = FilePath(baseName, locale);
    QCoreApplication::removeTranslator(&translator);
    absolutePath.clear();
    if (!QFileInfo::exists(path)) {
        Log::LogError(QString("TranslationFile: Translation file %1 does not exist.").arg(path));
        return false;
    }
    if (!translator.load(path)) {
        Log::LogError(QString("TranslationFile: Failed to load translation file %1.").arg(path));
        return false;
    }
    if (!QCoreApplication::installTranslator(&translator)) {
        Log::LogError(QString("TranslationFile: Failed to use translation file %1.").arg(path));
        return false;
    }
    Log::LogInfo(QString("TranslationFile: Loaded file with translations %1 for locale %2").arg(path, locale.name()));
    absolutePath = QFileInfo(path).canonicalFilePath();
    return true;
}

bool TranslationFile::LoadContent(const QByteArray& loaded, const QString& origin, const QLocale& locale)
{
    if (!QCoreApplication::instance()) {
        throw InvalidOperationException("Attempt to install translation file without QCoreApplication instance");
    }
    QCoreApplication::removeTranslator(&translator);
    absolutePath.clear();
    // The translator reads from these bytes for as long as it serves.
    content = loaded;
    if (!translator.load(reinterpret_cast<const uchar*>(content.constData()), static_cast<int>(content.size()))) {
        Log::LogError(QString("TranslationFile: Failed to load translation file %1.").arg(origin));
        return false;
    }
    if (!QCoreApplication::installTranslator(&translator)) {
        Log::LogError(QString("TranslationFile: Failed to use translation file %1.").arg(origin));
        return false;
    }
    Log::LogInfo(QString("TranslationFile: Loaded file with translations %1 for locale %2").arg(origin, locale.name()));
    absolutePath = origin;
    return true;
}

QString TranslationFile::FilePath(const QString& baseName, const QLocale& locale)
{
    return IO::JoinPath(ApplicationBundlePath(), "Contents", "Resources", baseName + "." + locale.name() + ".qm");
}

} // namespace ZolvaInstaller::Core::Utils
