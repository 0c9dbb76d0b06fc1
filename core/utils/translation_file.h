#pragma once

#include <QByteArray>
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
    // Installs the compiled translation `content` (the bytes of a ".qm"
    // file, kept as long as they serve) read from `origin` (a path or a
    // resource name, for the log); true when it loaded and was installed.
    // Replaces what this object installed before; a failure leaves nothing
    // of it installed.
    bool LoadContent(const QByteArray& content, const QString& origin, const QLocale& locale);

    // Where Load looks for the file: "<baseName>.<locale name>.qm" in
    // Contents/Resources of the application bundle.
    static QString FilePath(const QString& baseName, const QLocale& locale);

    static QLocale DefaultLocale();
    QString AbsolutePath() const { return absolutePath; }

private:
    // Takes this object's translator out of the application (throws without
    // an application) and forgets its path.
    void Uninstall();
    // After the translator loaded (`loaded`) from `origin`: installs it and
    // logs the outcome.
    bool Install(bool loaded, const QString& origin, const QLocale& locale);

    QTranslator translator;
    QString absolutePath;
    // What LoadContent's translator reads from.
    QByteArray content;
};

} // namespace ZolvaInstaller::Core::Utils
