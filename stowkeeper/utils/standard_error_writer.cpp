#include "stowkeeper/utils/standard_error_writer.h"

#include "core/log/log.h"
#include "core/log/shown_text.h"
#include "core/user_visible_strings_base.h"
#include "core/utils/console_stream.h"

#include <iostream>

namespace ZolvaInstaller::Core::Utils {

namespace {

// The installer reads it while the run lasts; a reader that went away
// (the installer killed, a pipe closed) ends nothing of the run.
ConsoleStream& Errors()
{
    static ConsoleStream errors(std::cerr, "standard error");
    return errors;
}

} // namespace

StandardErrorWriter& StandardErrorWriter::Instance()
{
    static StandardErrorWriter writer;
    return writer;
}

void StandardErrorWriter::Message(const QString& text, bool log)
{
    Instance();
    MessageToStandardError(text, log);
}

void StandardErrorWriter::Message(const char* key, bool log)
{
    Instance();
    MessageToStandardError(key, log);
}

void StandardErrorWriter::MessageToStandardError(const QString& text, bool log)
{
    // What a package's program printed is part of some texts: its control
    // characters go out as escapes, never as terminal sequences.
    Errors().Write(LogFormat::ShownText(text).toUtf8() + '\n');
    if (log) {
        Log::Instance().Message(Log::error, false, text);
    }
}

void StandardErrorWriter::MessageToStandardError(const char* key, bool log)
{
    MessageToStandardError(UserVisibleStringsBase::Translate(key), log);
}

} // namespace ZolvaInstaller::Core::Utils
