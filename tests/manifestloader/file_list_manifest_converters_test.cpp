/*
 * Checks how a file list manifest is read from JSON: files with their checksums, and the mapping
 * from folder names to paths. Documents are put together from a common header and the members
 * under test, then converted directly from text, and the results are flattened to strings so that
 * one comparison covers order, repeats and values. Lenient and strict handling stand side by side,
 * since some odd input is skipped and other input refuses the whole document. The last test takes
 * the other way in, loading from a file on disk whose signature is checked first.
 */
#include "manifestloader/manifest_loader.h"

#include "datamodel/documents/file_list_manifest.h"
#include "tests/manifestloader/document_test_support.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_signer.h"

#include <gtest/gtest.h>

namespace file_list_manifest_converters_test {

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::LogicErrorException;
using DataModel::FileListManifest;

// Enough for a valid manifest by itself, as files and folderMapping may both be absent.
const Members header = {
    {"id", R"("zolva.compiler.files")"}, {"version", R"("1.0")"}, {"type", R"("filelistmanifest")"}};

// Errors are not caught here, so a text that should be refused goes through Converting instead.
std::unique_ptr<FileListManifest> ToFileList(const QString& text)
{
    return Convert(&ManifestLoader::ConvertToFileListManifest, text);
}

// A file as "name: algorithm=value, ...", algorithms by number.
QStringList Files(const FileListManifest& manifest)
{
    // A file with sha256 "00" and the name "a" becomes "a:0=00"; one without checksums ends in the
    // bare colon, as in "INSTALLDIR/share/readme:".
    return Each(manifest.GetFiles(), [](const DataModel::File& file) {
        return file.GetFileName() + ":" + Each(file.GetCheckSums(), [](const DataModel::CheckSum& c) {
                                              return QString::number(int(c.GetAlgorithm())) + "=" + c.GetValue();
                                          }).join(",");
    });
}

class FileListManifestTest : public DocumentTest {};

TEST_F(FileListManifestTest, LoadsEveryFileWithItsChecksumsAndTheFolderMapping)
{
    // In the first file sha512 stands before sha256, to show that the order of the result does not
    // follow the document. The mapping holds an empty value, an empty key and a repeated key, one
    // of each case that must not reach the result.
    const auto m = ToFileList(ObjectText(
        With(header, {
                         {"files", R"([
            {"fileName": "INSTALLDIR/bin/zcc", "sha512": "cc", "sha256": "AB12", "sha384": "bb", "size": 9},
            {"sha256": "ff00"},
            {"fileName": "INSTALLDIR/share/readme"},
            {"fileName": "INSTALLDIR/bin/zcc", "sha256": "ab12"}])"},
                         {"folderMapping", R"({"EMPTYVALUE": "", "": "/opt/nameless", "INSTALLDIR": "[InstallDir]",
                              "TEMP": "[TempFolder]", "INSTALLDIR": "/elsewhere"})"},
                     })));
    // Checksums in the order sha256, sha384, sha512, as written; files
    // without a name skipped, repeats kept.
    EXPECT_EQ(Files(*m), QStringList({"INSTALLDIR/bin/zcc:0=AB12,1=bb,2=cc",
                                      "INSTALLDIR/share/readme:", "INSTALLDIR/bin/zcc:0=ab12"}));
    // The entries with an empty key or an empty value are left out, and of the two INSTALLDIR
    // entries the first stays.
    EXPECT_EQ(m->GetFolderMapping(),
              (QMap<QString, QString>{{"INSTALLDIR", "[InstallDir]"}, {"TEMP", "[TempFolder]"}}));
    // The comparison is exact, so it also shows that the nameless file, the repeated file and the
    // empty mapping entries are passed over without a warning.
    EXPECT_EQ(Warnings(), QStringList({"<FileListManifest::InsertFolderMapping>. folderMapping already has value "
                                       "[[InstallDir]] for key [INSTALLDIR]"}));
    EXPECT_EQ(Logged().filter("Deserializing File List Manifest from JSON").size(), 2);
    EXPECT_TRUE(Logged().last().endsWith("Deserializing File List Manifest from JSON - done."));
}

TEST_F(FileListManifestTest, AFolderMappingOfTheWrongContainerTypeIsIgnoredAndAFileListRefused)
{
    // The first body is empty and shows that both members are optional; the other two give
    // folderMapping as an array and as a string.
    for (const Members& body :
         {Members{}, Members{{"folderMapping", R"(["a"])"}}, Members{{"folderMapping", R"("a")"}}}) {
        const auto m = ToFileList(ObjectText(With(header, body)));
        EXPECT_TRUE(m->GetFiles().isEmpty()) << ObjectText(body).toStdString();
        EXPECT_TRUE(m->GetFolderMapping().isEmpty()) << ObjectText(body).toStdString();
    }
    // A list of files written as one file, or as a name, is not read as no
    // files at all.
    for (const char* files : {R"({"fileName": "a"})", R"("a")"}) {
        EXPECT_EQ(Converting(&ManifestLoader::ConvertToFileListManifest, ObjectText(With(header, {{"files", files}}))),
                  Thrown<LogicErrorException>("JSON value 'files' is not array"))
            << files;
    }
}

TEST_F(FileListManifestTest, RefusesBadManifests)
{
    // One bad entry refuses the whole document, even after a good one, as with the file "b" or the
    // folder "B". A checksum that is null or empty is an error and does not count as absent. A
    // folder value that is no string is refused too, although a folderMapping of the wrong
    // container type is ignored.
    const struct {
        QString json;
        Outcome expected;
    } cases[] = {
        {ObjectText(header, "id"), Thrown<ManifestSchemaException>(MissingField("id"))},
        {ObjectText(header, "version"), Thrown<ManifestSchemaException>(MissingField("version"))},
        {ObjectText(header, "type"), Thrown<ManifestSchemaException>(NotFound("type"))},
        {R"({"id": "a", "version": "1.0", "type": "contentmanifest"})",
         Thrown<ManifestSchemaException>(
             "Manifest type 'contentmanifest' doesn't match expected type 'filelistmanifest'.")},
        {ObjectText(With(header, {{"files", R"([{"fileName": "a"}, "b"])"}})),
         Thrown<LogicErrorException>("JSON value '' is not object")},
        {ObjectText(With(header, {{"files", R"([{"fileName": 1}])"}})),
         Thrown<LogicErrorException>("JSON value 'fileName' is not string")},
        {ObjectText(With(header, {{"files", R"([{"fileName": "a", "sha384": null}])"}})),
         Thrown<LogicErrorException>("JSON value 'sha384' is not string")},
        {ObjectText(With(header, {{"files", R"([{"fileName": "a", "sha256": "ab-12"}])"}})),
         Thrown<LogicErrorException>("Incorrect checkSum format: ab-12")},
        {ObjectText(With(header, {{"files", R"([{"fileName": "a", "sha512": ""}])"}})),
         Thrown<LogicErrorException>("Incorrect checkSum format: ")},
        {ObjectText(With(header, {{"folderMapping", R"({"A": "/a", "B": 2})"}})),
         Thrown<LogicErrorException>("JSON value '' is not string")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Converting(&ManifestLoader::ConvertToFileListManifest, c.json), c.expected) << c.json.toStdString();
    }
}

TEST_F(FileListManifestTest, TheSignedEntryPointLoadsOnlyASignedFile)
{
    // Must come before the first load, which relies on the test root being accepted by the
    // verifier.
    TrustTestRoot();
    const TempTree folder;
    const QString path = folder.WriteFile(
        "filelist.json", ObjectText(With(header, {{"files", R"([{"fileName": "a", "sha256": "00"}])"}})).toUtf8());
    SignFile(path);
    EXPECT_EQ(Files(*ManifestLoader::FromFileChecked<FileListManifest>(path)), QStringList({"a:0=00"}));

    // Signed by a certificate the verifier does not trust.
    SignFile(path, "stranger");
    // Only the type of the error is compared, so the wording of signature errors can change
    // without touching this test. The document itself is not rewritten between the two loads; the
    // signer is what differs.
    EXPECT_EQ(Attempt([&] { ManifestLoader::FromFileChecked<FileListManifest>(path); }).type,
              typeid(Core::SignatureException).name());
}

} // namespace

} // namespace file_list_manifest_converters_test
