#pragma once

#include "core/json/json_value_base.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>

namespace ZolvaInstaller::Core::Json {

// Turns JSON text into a tree and a tree back into JSON text. The document
// owns the tree; `root` views its root value, and every view taken from it
// is valid while the document lives and is not parsed anew.
//
// Parsing and writing never throw: they return 0 for success and 1 for
// failure (the values of ReturnCode Success and Error), keep an error text
// and log it. Each parse starts from a clean result.
class JsonDocument {
public:
    JsonDocument();
    ~JsonDocument();
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    // Reads a file in UTF-8 (with or without a byte-order mark), UTF-16 or
    // UTF-32 (either byte order, told by the mark or by the zero bytes among
    // the first four). Strict JSON: one root value of any kind, nothing but
    // white space after it. On failure the root keeps its previous value.
    int ParseJsonFile(const QString& path);
    int ParseJsonString(const QString& text);
    // Reads a whole regular file into `content` in one pass, for a caller
    // that checks the bytes before it parses them with ParseJsonBytes. A file
    // larger than `maxSize` bytes is refused unread. Returns 0 when read, 1
    // when the file cannot be opened or read (the texts of ParseJsonFile), 2
    // when it is too large; a failure keeps and logs its text and leaves
    // `content` empty.
    int ReadJsonFile(const QString& path, QByteArray& content, qint64 maxSize);
    // Parses the content of a file read before exactly as ParseJsonFile
    // parses the file (encodings, strictness, positions, texts naming `path`).
    int ParseJsonBytes(const QByteArray& content, const QString& path);
    // Writes the root value, indented by four spaces per level when
    // `pretty`. The file is replaced as a whole or not at all; missing
    // folders are created.
    int WriteJsonFile(const QString& path, bool pretty);

    // The code and byte offset of the last parse's error (0 for none),
    // numbered as the JSON library numbers them.
    int GetParseErrorCode() const;
    std::size_t GetParseErrorOffset() const;
    // The library's English text for the last parse's code.
    QString GetParseErrorMessage() const;
    // That text while the last parse failed in the parser, else the error
    // text kept by the last failure (file not found, write failed, ...).
    QString GetErrorMessage() const;

    // The root value of the tree; set it to an object and insert members to
    // build a document for writing.
    JsonValueBase root;

private:
    struct Tree;
    int Fail(const QString& text, bool asError);
    // The result of a file's parse, logged as a failure when it is one.
    int FinishFileParse(const QString& path);

    std::unique_ptr<Tree> tree;
    QString errorText;
};

} // namespace ZolvaInstaller::Core::Json
