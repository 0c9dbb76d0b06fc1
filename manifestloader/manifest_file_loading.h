#pragma once

#include "core/json/json_object.h"
#include "datamodel/payload/check_sum.h"
#include "manifestloader/manifest_field_binding.h"

#include <QList>
#include <QString>

#include <memory>
#include <type_traits>
#include <utility>

namespace ZolvaInstaller {

namespace Core::Json {
class JsonDocument;
}

// The converter of one manifest kind, called by the file entry points with
// the document's root object. The header that declares a kind's converter
// specialises it, for example
//     template <>
//     struct ManifestDocumentConverter<DataModel::SessionManifest>
//         : ManifestDocumentConverterOf<&SessionManifestReading::ConvertToSessionManifest> {};
// A converter returns the document by value or as a std::unique_ptr.
template <class T> struct ManifestDocumentConverter;

template <auto Converter> struct ManifestDocumentConverterOf {
    static auto Convert(const Core::Json::JsonObject& root) { return Converter(root); }
};

// The entry points through which every manifest file is read: the file is
// read once (at most maxManifestFileSize bytes), those bytes are verified
// when the form asks for it, the same bytes are parsed, and the kind's
// converter builds the document from the root object. Nothing half-built is
// ever returned: every failure is an exception. What the converter throws
// keeps its class; its reason is put into a text that names the file and,
// where the readers told it, the member's path in the document, what it held
// and what it may hold (Describe).
//
// Failures of the entry points themselves (each reason is two lines, a
// signature's three):
// - Core::Json::JsonParseException "Failed to load manifest file." /
//   "Cannot read JSON document <path>, it is corrupted or has wrong format."
//   for a file that is missing, unreadable, not JSON (the JSON wrapper logs
//   why) or whose root is not an object; "..., it is larger than 64 MiB."
//   for a file above the limit, in every form;
// - Core::SignatureException "... Cannot validate digital signature of JSON
//   document <path>." and a third line with the cause (the file or its
//   signature file missing, bytes changed after signing, the rule of trust
//   the signer broke);
// - Core::ChecksumException "... Cannot validate integrity of JSON document
//   <path>, checksum is incorrect or file is missing.".
class ManifestFileLoading {
public:
    static constexpr qint64 maxManifestFileSize = qint64(64) << 20;

    // No integrity check.
    template <class T> static std::unique_ptr<T> FromFile(const QString& path)
    {
        return Convert<T>(path, LoadPlain(path));
    }
    // The detached signature next to the file (its name plus ".sig") must be
    // valid for the bytes read.
    template <class T> static std::unique_ptr<T> FromFileChecked(const QString& path)
    {
        return Convert<T>(path, LoadSigned(path));
    }
    // The bytes read must match the strongest of the checksums; an empty
    // list asks for the signature check instead.
    template <class T>
    static std::unique_ptr<T> FromFileChecked(const QString& path, const QList<DataModel::CheckSum>& checksums)
    {
        return Convert<T>(path, LoadChecked(path, checksums));
    }

    // A parsed manifest file whose root is an object.
    class ParsedManifest {
    public:
        explicit ParsedManifest(std::unique_ptr<Core::Json::JsonDocument> document);
        ParsedManifest(ParsedManifest&& other) noexcept;
        ~ParsedManifest();

        Core::Json::JsonObject Root() const;

    private:
        std::unique_ptr<Core::Json::JsonDocument> document;
    };

private:
    static ParsedManifest LoadPlain(const QString& path);
    static ParsedManifest LoadSigned(const QString& path);
    static ParsedManifest LoadChecked(const QString& path, const QList<DataModel::CheckSum>& checksums);

    template <class T> static std::unique_ptr<T> Convert(const QString& path, const ParsedManifest& parsed)
    {
        const Core::Json::JsonObject root = parsed.Root();
        const ManifestFieldBinding::ObjectScope scope(root);
        try {
            auto document = ManifestDocumentConverter<T>::Convert(root);
            if constexpr (std::is_same_v<decltype(document), std::unique_ptr<T>>) {
                return document;
            } else {
                return std::make_unique<T>(std::move(document));
            }
        } catch (Core::CoreException& failure) {
            Describe(failure, path);
            throw;
        }
    }

public:
    // Puts a converter's failure into the words a packager reads: "The
    // manifest '<path>' cannot be used: at '<member path>': <reason> (found
    // <what>; allowed: <what>)." (the parts that are known).
    static void Describe(Core::CoreException& failure, const QString& path);
};

} // namespace ZolvaInstaller
