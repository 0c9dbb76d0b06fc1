#pragma once

// What the two halves of the test-package builder share (test_package.cpp
// and test_package_layout.cpp).

#include "core/checksum_algorithm.h"
#include "core/json/json.h"
#include "tests/support/test_package.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace ZolvaInstaller::Testing::TestPackageDetail {

// Throws std::runtime_error with the reason.
[[noreturn]] void Fail(const QString& reason);
// Writes the file, creating its folder.
void WriteBytes(const QString& path, const QByteArray& bytes, bool executable = false);
void WriteJson(const QString& path, const Core::Json::JsonObject& object);
QString ChecksumKey(Core::ChecksumAlgorithm algorithm);
// {"perMachine": ..., "perUser": ...}
Core::Json::JsonObject RolePair(const QString& perMachine, const QString& perUser);
// The header every manifest starts with.
Core::Json::JsonObject Header(const QString& id, const QString& version, const QString& type,
                              const QString& language = {});
// A member given as JSON text.
void InsertRaw(Core::Json::JsonObject& object, const QString& key, const QString& text);
// One payload entry of a manifest, for the file at `path` as it was written.
Core::Json::JsonObject PayloadEntry(const QString& path, const QString& fileName, bool cache,
                                    const QList<Core::ChecksumAlgorithm>& algorithms, bool preDownload = false);
// "display" with one "en-us" entry.
Core::Json::JsonObject DisplayObject(const TestDisplay& display);
// Appends the object written as `text` to the array.
void PushBackParsed(Core::Json::JsonArray& array, const QString& text);

} // namespace ZolvaInstaller::Testing::TestPackageDetail
