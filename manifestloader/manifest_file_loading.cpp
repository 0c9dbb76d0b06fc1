/*
 * Reads a manifest file into memory once, optionally checks those bytes against a signature or a
 * checksum list, and parses the same bytes into a document whose root is an object. LoadPlain goes
 * straight from Read to Parse, while LoadSigned and LoadChecked reach Parse through ParseVerified,
 * and only once their check has succeeded. The verification hook is the only state that outlives a
 * load. Describe comes into play later, when a converter rejects the parsed content.
 */
#include "manifestloader/manifest_file_loading.h"

#include "core/core_exception.h"
#include "core/json/json_document.h"
#include "core/log/log.h"
#include "core/utils/checksum_verification.h"
#include "core/utils/signature_check.h"
#include "manifestloader/manifest_file_loading_p.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace ZolvaInstaller {

namespace {

using Core::Log;

std::function<void(const QString&)>& AfterVerification()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

QString Failure(const QString& why)
{
    return "Failed to load manifest file.\n" + why;
}

[[noreturn]] void ThrowUnreadable(const QString& path)
{
    throw Core::Json::JsonParseException(
        Failure(QString("Cannot read JSON document %1, it is corrupted or has wrong format.").arg(path)));
}

// The file's bytes, read once; what the checked forms verify and every form
// parses.
struct FileContent {
    // Held by pointer, so ownership can pass on to ParsedManifest without moving the document
    // itself.
    std::unique_ptr<Core::Json::JsonDocument> document = std::make_unique<Core::Json::JsonDocument>();
    QByteArray bytes;
    bool read = false;
};

FileContent Read(const QString& path)
{
    FileContent content;
    const int result = content.document->ReadJsonFile(path, content.bytes, ManifestFileLoading::maxManifestFileSize);
    // Excess size is reported here because it gives the same exception in every form. Other
    // failures only leave `read` false: LoadPlain then ends in JsonParseException, LoadSigned in
    // SignatureException and LoadChecked in ChecksumException.
    if (result == 2) {
        throw Core::Json::JsonParseException(
            Failure(QString("Cannot read JSON document %1, it is larger than 64 MiB.").arg(path)));
    }
    content.read = result == 0;
    return content;
}

// The plain form's steps once the bytes are read: parse them, require an
// object at the root.
ManifestFileLoading::ParsedManifest Parse(FileContent content, const QString& path)
{
    // The order matters: the root is inspected only after a successful read and a parse that
    // returned 0.
    if (!content.read || content.document->ParseJsonBytes(content.bytes, path) != 0 ||
        !content.document->root.IsObject()) {
        ThrowUnreadable(path);
    }
    content.bytes.clear();
    Log::LogInfo("Deserialize JSON to manifest data model.");
    return ManifestFileLoading::ParsedManifest(std::move(content.document));
}

// The checked forms continue as the plain form on the bytes they verified.
ManifestFileLoading::ParsedManifest ParseVerified(FileContent content, const QString& path)
{
    // An empty std::function tests false; calling one would throw std::bad_function_call.
    if (const auto& hook = AfterVerification()) {
        hook(path);
    }
    Log::LogInfo("Loading manifest file '{}'", path);
    return Parse(std::move(content), path);
}

} // namespace

namespace ManifestFileLoadingHooks {

void SetAfterVerification(std::function<void(const QString& path)> hook)
{
    // Assigning an empty function removes the hook again.
    AfterVerification() = std::move(hook);
}

} // namespace ManifestFileLoadingHooks

ManifestFileLoading::ParsedManifest::ParsedManifest(std::unique_ptr<Core::Json::JsonDocument> document)
    : document(std::move(document))
{
}

// Defaulted here because the header only forward declares JsonDocument, and destroying the
// unique_ptr needs the complete type. A moved-from object holds null, so Root must not be called
// on it.
ManifestFileLoading::ParsedManifest::ParsedManifest(ParsedManifest&& other) noexcept = default;

ManifestFileLoading::ParsedManifest::~ParsedManifest() = default;

Core::Json::JsonObject ManifestFileLoading::ParsedManifest::Root() const
{
    return Core::Json::JsonObject(document->root);
}

// Edits the exception in place, so the bare `throw` in Convert passes on the same object with its
// class intact. With path a.json, member 'type', reason "Bad type." and allowed "x", the text
// becomes "The manifest 'a.json' cannot be used: at 'type': Bad type (allowed: x).".
void ManifestFileLoading::Describe(Core::CoreException& failure, const QString& path)
{
    QString text = QString("The manifest '%1' cannot be used: ").arg(path);
    if (!failure.GetMemberPath().isEmpty()) {
        text += QString("at '%1': ").arg(failure.GetMemberPath());
    }
    QString reason = failure.GetReason();
    // Trailing periods go first, so that the details fall inside the sentence; a single one is put
    // back at the end.
    while (reason.endsWith(u'.')) {
        reason.chop(1);
    }
    text += reason;
    QStringList details;
    if (!failure.GetFound().isEmpty()) {
        details << "found " + failure.GetFound();
    }
    if (!failure.GetAllowed().isEmpty()) {
        details << "allowed: " + failure.GetAllowed();
    }
    if (!details.isEmpty()) {
        text += " (" + details.join("; ") + ")";
    }
    failure.SetReason(text + u'.');
    failure.ClearLocation();
}

ManifestFileLoading::ParsedManifest ManifestFileLoading::LoadPlain(const QString& path)
{
    Log::LogInfo("Loading manifest file '{}'", path);
    return Parse(Read(path), path);
}

// A file that is missing or unreadable ends in SignatureException, but one above the size limit
// leaves Read as JsonParseException, as does verified content that fails to parse.
ManifestFileLoading::ParsedManifest ManifestFileLoading::LoadSigned(const QString& path)
{
    Log::LogInfo("Loading manifest file '{}. Checking signature.'", path);
    FileContent content = Read(path);
    if (!content.read) {
        // The result of Verify is ignored: nothing was read, so the load fails whatever it
        // returns.
        if (!QFileInfo::exists(path)) {
            // Logs that the file is missing, as the check of a file does.
            Core::Utils::Signature::Verify(path);
        }
    } else if (Core::Utils::Signature::VerifyContent(content.bytes, path)) {
        return ParseVerified(std::move(content), path);
    }
    // The second line names the cause (no file, no signature file, changed
    // bytes, the rule the signer broke), as the check found it.
    throw Core::SignatureException(
        Failure(QString("Cannot validate digital signature of JSON document %1.\n%2")
                    .arg(path, Core::Utils::Signature::DescribeRefusal(path))));
}

ManifestFileLoading::ParsedManifest ManifestFileLoading::LoadChecked(const QString& path,
                                                                     const QList<DataModel::CheckSum>& checksums)
{
    // Decided before reading, so the file is still read once. Callers passing an empty list must
    // expect SignatureException instead of ChecksumException.
    if (checksums.isEmpty()) {
        return LoadSigned(path);
    }
    Log::LogInfo("Loading manifest file '{}. Verifying checksum.'", path);
    FileContent content = Read(path);
    if (!content.read) {
        if (!QFileInfo::exists(path)) {
            // Logs that the file is missing, as the check of a file does.
            Core::Utils::VerifyFileChecksum(path, checksums);
        }
    } else if (Core::Utils::VerifyContentChecksum(content.bytes, path, checksums)) {
        return ParseVerified(std::move(content), path);
    }
    throw Core::ChecksumException(Failure(
        QString("Cannot validate integrity of JSON document %1, checksum is incorrect or file is missing.").arg(path)));
}

} // namespace ZolvaInstaller
