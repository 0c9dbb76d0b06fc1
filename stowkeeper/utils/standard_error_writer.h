#pragma once

#include <QString>

namespace ZolvaInstaller::Core::Utils {

// Writes the failures a user must read to standard error: the installer
// appends what the back end printed to the failure it shows. Each message is
// one line, as UTF-8, flushed at once; with `log` it also goes to the log as
// an error. Keys in square brackets are translated first (an untranslated
// key is written as it is).
class StandardErrorWriter {
public:
    virtual ~StandardErrorWriter() = default;
    StandardErrorWriter(const StandardErrorWriter&) = delete;
    StandardErrorWriter& operator=(const StandardErrorWriter&) = delete;

    static StandardErrorWriter& Instance();

    static void Message(const QString& text, bool log);
    static void Message(const char* key, bool log);
    static void MessageToStandardError(const QString& text, bool log);
    static void MessageToStandardError(const char* key, bool log);

private:
    StandardErrorWriter() = default;
};

} // namespace ZolvaInstaller::Core::Utils
