#pragma once

#include "datamodel/payload/payload.h"
#include "metavariables/i_searcher.h"

#include <chrono>

namespace ZolvaInstaller::MetaVariables {

// Gives its names the values that a program shipped with the component
// prints: either an executable, run with the resolved parameters as its
// arguments, or a function exported by a dynamic library, called with a
// buffer to write into. The output is read as "json", "xml" or "ini" text
// (an empty format counts as "ini"); only the searcher's own names are taken.
//
// Only a payload of the component itself runs: the resolved file must be one
// of the listed payloads inside the payload folder (the meta-variable
// "Payload") and match its checksums, checked right before it is started or
// loaded; a parameter that names a payload must match its checksums too.
// Anything else is refused with an error line and an empty result.
//
// Library functions have the signature
//     int function(char* buffer, int* size, const char* parameters)
// `*size` holds the buffer's size on entry; a function that needs more stores
// the size it needs (at most MaxLibraryBufferSize) and is called once more
// with a buffer of that size. The result 0 means success; the output is the
// buffer's text up to its first NUL byte, in UTF-8. The library is loaded
// from the bytes that were read and checked (LoadCheckedLibrary), never
// again from its path.
class CustomSearcher final : public ISearcher {
public:
    static constexpr std::chrono::milliseconds DefaultTimeLimit{30000};
    static constexpr int MaxLibraryBufferSize = 1024 * 1024;
    // An executable that writes more output is stopped and the search fails.
    static constexpr qint64 MaxOutputSize = 16 * 1024 * 1024;
    // The most of the program's output or errors that one log line shows.
    static constexpr qint64 LoggedOutputSize = 4 * 1024;

    CustomSearcher(MetaVariablesManager* manager, const QList<QString>& ids, const QString& fileName,
                   const QString& functionName, const QList<QString>& parameters, const QString& outputFormat,
                   const QList<DataModel::Payload>& payloads);

    // How long an executable may run before it is killed and the search
    // fails; DefaultTimeLimit unless changed. The executable runs in a
    // process group of its own, killed when it ends or is stopped, so
    // nothing it started outlives the search.
    void SetTimeLimit(std::chrono::milliseconds limit) { timeLimit = limit; }

    // The supported variables that one run of the program produced (several
    // or none); an empty result on every failure. Never throws for a failed
    // run or unreadable output.
    QHash<QString, QVariant> Execute(const QString& name) override;
    bool FindsLiteralValues() const override { return true; }

private:
    QHash<QString, QVariant> searchViaExecutableCall() const;
    QHash<QString, QVariant> searchViaDynamicLibraryCall() const;
    // 1024 bytes for each supported variable.
    int assumeBufferSize() const;

    // The parameters with their references resolved; `ok` false (and logged)
    // when one does not resolve.
    QList<QString> resolveParameters(bool& ok) const;
    // Whether the program (the stored, resolved file name) and the payloads
    // named by `arguments` may be used; logs why not.
    bool verifyIntegrity(const QList<QString>& arguments) const;
    bool isSupported(const QString& name) const;

    // The parser that the output format names; never throws.
    QHash<QString, QVariant> parseOutput(const QString& text) const;
    QHash<QString, QVariant> parseJsonOutput(const QString& text) const;
    QHash<QString, QVariant> parseXmlOutput(const QString& text) const;
    QHash<QString, QVariant> parseIniOutput(const QString& text) const;

    QString fileName;
    QString functionName;
    QList<QString> parameters;
    QString outputFormat;
    QList<DataModel::Payload> payloads;
    std::chrono::milliseconds timeLimit = DefaultTimeLimit;
};

} // namespace ZolvaInstaller::MetaVariables
