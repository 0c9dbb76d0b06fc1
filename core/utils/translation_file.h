#pragma once

#include <QLocale>
#include <QString>
#include <QTranslator>

namespace ZolvaInstaller::Core::Utils {

// The program's translation file, loaded from Contents/Resources of its
// application bundle and installed in the application.
class TranslationFile {
public:
    TranslationFile() = default;
    ~TranslationFile();
    TranslationFile(const TranslationFile&) = delete;
    TranslationFile& operator=(const TranslationFile&) = delete;

    // Loads "<baseName>.<locale name>.qm"; true when it was found, loaded and
    // installed. Throws InvalidOperationException without an application.
    bool Load(const QString& baseName, const QLocale& locale);

    static QLocale DefaultLocale();
    QString AbsolutePath() const { return absolutePath; }

private:
    QTranslator translator;
    QString absolutePath;
};

}  // namespace ZolvaInstaller::Core::Utils
