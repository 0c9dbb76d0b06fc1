// Writes Qt's configuration as this build of Qt knows it: a "qt.conf" that
// names every folder of Qt by its absolute name. The installer carries it
// as its own (the resource ":/qt/etc/qt.conf"), so Qt never reads a
// configuration file from the installer's folder, where it looks otherwise.
// Run at build time: qt_configuration <output file>.
#include <QFile>
#include <QLibraryInfo>
#include <QString>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qt_configuration <output file>\n");
        return 2;
    }
    const struct {
        const char* key;
        QLibraryInfo::LibraryPath path;
    } folders[] = {
        {"Prefix", QLibraryInfo::PrefixPath},
        {"Documentation", QLibraryInfo::DocumentationPath},
        {"Headers", QLibraryInfo::HeadersPath},
        {"Libraries", QLibraryInfo::LibrariesPath},
        {"LibraryExecutables", QLibraryInfo::LibraryExecutablesPath},
        {"Binaries", QLibraryInfo::BinariesPath},
        {"Plugins", QLibraryInfo::PluginsPath},
        {"QmlImports", QLibraryInfo::QmlImportsPath},
        {"ArchData", QLibraryInfo::ArchDataPath},
        {"Data", QLibraryInfo::DataPath},
        {"Translations", QLibraryInfo::TranslationsPath},
        {"Examples", QLibraryInfo::ExamplesPath},
        {"Tests", QLibraryInfo::TestsPath},
    };
    QString text = QStringLiteral("[Paths]\n");
    for (const auto& folder : folders) {
        text += QString("%1=%2\n").arg(QLatin1String(folder.key), QLibraryInfo::path(folder.path));
    }
    QFile output(QString::fromLocal8Bit(argv[1]));
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate) || output.write(text.toUtf8()) < 0 ||
        !output.flush()) {
        std::fprintf(stderr, "qt_configuration: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
