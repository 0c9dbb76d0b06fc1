/*
 * Swaps the application's translation: Load takes a file from the bundle, LoadContent takes bytes
 * in memory, and both first call Uninstall, then load the one translator member, then let Install
 * register it. The stored path is set last, so it stays empty after a failed attempt.
 */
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
    // Uninstall would throw here without an application, and an exception leaving a destructor
    // ends the program.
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
    const QString path = FilePath(baseName, locale);
    // Runs before the file is looked for, so a missing file also leaves the previous translation
    // uninstalled.
    Uninstall();
    if (!QFileInfo::exists(path)) {
        Log::LogError(QString("TranslationFile: Translation file %1 does not exist.").arg(path));
        return false;
    }
    if (!Install(translator.load(path), path, locale)) {
        return false;
    }
    absolutePath = QFileInfo(path).canonicalFilePath();
    return true;
}

bool TranslationFile::LoadContent(const QByteArray& loaded, const QString& origin, const QLocale& locale)
{
    // Has to come before the assignment below: an installed translator may still be reading the
    // old bytes.
    Uninstall();
    // The translator reads from these bytes for as long as it serves.
    content = loaded;
    if (!Install(translator.load(reinterpret_cast<const uchar*>(content.constData()), static_cast<int>(content.size())),
                 origin, locale)) {
        return false;
    }
    absolutePath = origin;
    return true;
}

void TranslationFile::Uninstall()
{
    if (!QCoreApplication::instance()) {
        throw InvalidOperationException("Attempt to install translation file without QCoreApplication instance");
    }
    // Returns false when the translator was not installed, as on a first load; that is no error
    // here.
    QCoreApplication::removeTranslator(&translator);
    absolutePath.clear();
}

bool TranslationFile::Install(bool loaded, const QString& origin, const QLocale& locale)
{
    if (!loaded) {
        Log::LogError(QString("TranslationFile: Failed to load translation file %1.").arg(origin));
        return false;
    }
    if (!QCoreApplication::installTranslator(&translator)) {
        Log::LogError(QString("TranslationFile: Failed to use translation file %1.").arg(origin));
        return false;
    }
    Log::LogInfo(QString("TranslationFile: Loaded file with translations %1 for locale %2").arg(origin, locale.name()));
    return true;
}

QString TranslationFile::FilePath(const QString& baseName, const QLocale& locale)
{
    // For base name "app" and locale de_DE the file is "app.de_DE.qm"; Load requires that exact
    // name, so "app.de.qm" would not be picked up.
    return IO::JoinPath(ApplicationBundlePath(), "Contents", "Resources", baseName + "." + locale.name() + ".qm");
}

} // namespace ZolvaInstaller::Core::Utils
