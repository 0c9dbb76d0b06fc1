#include "core/utils/process_image.h"

#include "core/platform/busy_program_exec.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

extern char** environ;

namespace ZolvaInstaller::Core::Utils {

namespace {

// Points at texts [from, to), then a null.
void PointAt(std::vector<QByteArray>& texts, std::size_t from, std::size_t to, std::vector<char*>& pointers)
{
    for (std::size_t i = from; i < to; ++i) {
        pointers.push_back(texts[i].data());
    }
    pointers.push_back(nullptr);
}

} // namespace

ProcessImage::ProcessImage(const QProcess& process)
{
    texts.push_back(QFile::encodeName(process.program()));
    for (const QString& argument : process.arguments()) {
        texts.push_back(argument.toLocal8Bit());
    }
    const std::size_t environmentFrom = texts.size();
    const QProcessEnvironment given = process.processEnvironment();
    inherited = given.inheritsFromParent();
    if (!inherited) {
        for (const QString& entry : given.toStringList()) {
            texts.push_back(entry.toLocal8Bit());
        }
    }
    PointAt(texts, 0, environmentFrom, arguments);
    PointAt(texts, environmentFrom, texts.size(), environment);
}

char* const* ProcessImage::Environment() const
{
    return inherited ? environ : environment.data();
}

void RunWhenNotBusy(QProcess& process, void (*prepare)())
{
    const std::shared_ptr<const ProcessImage> image = std::make_shared<ProcessImage>(process);
    process.setChildProcessModifier([image, prepare] {
        if (prepare != nullptr) {
            prepare();
        }
        // A name without a folder is the process object's to look up.
        if (image->Program()[0] == '/') {
            Platform::ExecWhenNotBusy(image->Program(), image->Arguments(), image->Environment());
        }
        // Left to the process object's own exec, which fails the same way
        // and reports why.
    });
}

} // namespace ZolvaInstaller::Core::Utils
