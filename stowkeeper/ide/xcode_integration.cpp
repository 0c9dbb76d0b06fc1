/*
 * Keeps one symbolic link per major.minor version beside the major version's folder, together with
 * a text record of who uses it. Integration finds or makes the link first and then writes the
 * record, taking a new link back when that fails. Removal goes the other way: the record is
 * changed first, and the link goes only when no registration is left. All state is on disk and is
 * read again by each call, and the paths of link and record are both built from pluginsDirectory()
 * and the first two version parts.
 */
#include "stowkeeper/ide/xcode_integration.h"

#include "core/core_exception.h"
#include "core/io/file_operations.h"
#include "core/log/log.h"
#include "core/platform/developer_folder.h"
#include "stowkeeper/utils/standard_error_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QUrl>

namespace ZolvaInstaller::IntegrationTools {

using Core::Log;
using Core::Utils::StandardErrorWriter;

namespace {

const QString logPrefix = QStringLiteral("<IDEIntegration><Xcode>: ");

// Stands in a record for a registration that made or used the link before
// registrations were recorded: no record names that product, so the first
// removal that finds itself unrecorded takes this entry out.
const QString earlierRegistration = QStringLiteral("(registered before registrations were recorded)");

// Major and minor of the version, or false (with the error line) when
// either is missing.
bool SplitVersion(const QString& version, QString& major, QString& minor)
{
    // The parser leaves a missing part untouched, so the test below works only because callers
    // pass empty strings.
    ParseXcodeVersion(version, major, minor);
    if (major.isEmpty() || minor.isEmpty()) {
        Log::LogError(logPrefix + QString("Cannot separate major or minor part of Xcode version %1").arg(version));
        return false;
    }
    return true;
}

// Whether the entry at `link` is a symbolic link to `target`: one this
// installer makes.
bool IsLinkTo(const QString& link, const QString& target)
{
    const QFileInfo entry(link);
    // Both paths are made absolute and cleaned, then compared as text. The target need not exist,
    // and a link to some other path that leads to the same folder does not match.
    return entry.isSymLink() && QDir::cleanPath(QDir(pluginsDirectory()).absoluteFilePath(entry.symLinkTarget())) ==
                                    QDir::cleanPath(QFileInfo(target).absoluteFilePath());
}

// The record of the registrations that use a version's link; empty for a
// version without major or minor part.
QString RecordOf(const QString& version)
{
    QString major;
    QString minor;
    ParseXcodeVersion(version, major, minor);
    if (major.isEmpty() || minor.isEmpty()) {
        return QString();
    }
    // Later version parts are dropped: "14.2" and "14.2.1" both use ".14.2.registrations", just as
    // they share the link "14.2".
    return pluginsDirectory() + "." + major + "." + minor + ".registrations";
}

// One percent-encoded registration a line.
QStringList ReadRecord(const QString& record)
{
    QFile file(record);
    QStringList registrations;
    // A record that does not exist yet reads as no registrations, which is not an error.
    if (!file.open(QIODevice::ReadOnly)) {
        return registrations;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Each line ends with a newline, so splitting "a\nb\n" gives a last empty piece that is no
        // registration.
        if (!line.isEmpty()) {
            registrations << QUrl::fromPercentEncoding(line);
        }
    }
    return registrations;
}

// Replaces the whole record. An empty list deletes the file instead of leaving an empty one,
// because IntegrateInXcode decides by the file's existence whether a link it finds was made before
// registrations were recorded.
bool WriteRecord(const QString& record, const QStringList& registrations)
{
    if (registrations.isEmpty()) {
        if (!QFile::exists(record) || QFile::remove(record)) {
            return true;
        }
        Log::LogError(logPrefix + QString("Cannot remove the record '%1'").arg(record));
        return false;
    }
    // The text goes to a temporary file that takes the record's place only on commit, so a failed
    // write leaves the previous record whole.
    QSaveFile file(record);
    QByteArray text;
    for (const QString& registration : registrations) {
        // Encoding turns a line break inside a registration into "%0A", which keeps one
        // registration to one line.
        text += QUrl::toPercentEncoding(registration) + '\n';
    }
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit()) {
        return true;
    }
    Log::LogError(logPrefix + QString("Cannot write the record '%1': %2").arg(record, file.errorString()));
    return false;
}

// Adds the non-empty registrants the version's record does not hold yet.
bool AddToRecord(const QString& version, const QStringList& registrants)
{
    const QString record = RecordOf(version);
    if (record.isEmpty()) {
        return true;
    }
    QStringList registrations = ReadRecord(record);
    const qsizetype before = registrations.size();
    for (const QString& registrant : registrants) {
        if (!registrant.isEmpty() && !registrations.contains(registrant)) {
            registrations << registrant;
        }
    }
    // Entries are only appended here, so an equal size means nothing is new; registering the same
    // product twice succeeds without a write.
    return registrations.size() == before || WriteRecord(record, registrations);
}

} // namespace

QStringList XcodeIntegration::Registrations(const QString& version)
{
    const QString record = RecordOf(version);
    return record.isEmpty() ? QStringList() : ReadRecord(record);
}

bool XcodeIntegration::Register(const QString& version, const QString& registrant)
{
    return AddToRecord(version, {registrant});
}

QString XcodeIntegration::RegistrationTakenBy(const QString& version, const QString& registrant)
{
    if (registrant.isEmpty()) {
        return QString();
    }
    const QStringList registrations = Registrations(version);
    if (registrations.contains(registrant)) {
        return registrant;
    }
    return registrations.contains(earlierRegistration) ? earlierRegistration : QString();
}

bool XcodeIntegration::Unregister(const QString& version, const QString& registrant)
{
    const QString record = RecordOf(version);
    if (record.isEmpty() || registrant.isEmpty()) {
        return true;
    }
    QStringList registrations = ReadRecord(record);
    // A registrant that is not recorded counts as taken out, and the file is not rewritten.
    if (registrations.removeAll(registrant) == 0) {
        return true;
    }
    return WriteRecord(record, registrations);
}

QString pluginsDirectory()
{
    // Callers append folder and record names directly to this text, so they depend on its closing
    // slash.
    return Core::Platform::DeveloperSupportFolder();
}

void ParseXcodeVersion(const QString& version, QString& major, QString& minor)
{
    // Empty parts are kept: ".2" gives an empty major and minor "2", and an empty text gives an
    // empty major and leaves the minor alone.
    const QList<QString> parts = version.split('.');
    if (!parts.isEmpty()) {
        major = parts[0];
    }
    if (parts.size() >= 2) {
        minor = parts[1];
    }
}

int XcodeIntegration::IntegrateInXcode(const QString& version, bool* created, const QString& registrant)
{
    // Set before any check, so that every early return reports that no link was made.
    if (created != nullptr) {
        *created = false;
    }
    QString major;
    QString minor;
    if (!SplitVersion(version, major, minor)) {
        return 1;
    }
    const QString target = pluginsDirectory() + major;
    const QFileInfo targetInfo(target);
    // exists() follows links and is false for one that leads nowhere; the second test lets such a
    // link still count as the major folder.
    if (!targetInfo.exists() && !targetInfo.isSymLink()) {
        StandardErrorWriter::Message(logPrefix + QString("Target %1 does not exist, link will not be created").arg(target),
                                     true);
        return 1;
    }
    const QString link = target + "." + minor;
    const QString record = RecordOf(version);
    // Noted before anything is made: it later decides whether a failure may remove the link and
    // what `created` reports.
    const bool there = IsLinkTo(link, target);
    QStringList registrants;
    if (there) {
        // Another registration made it: it is what this one needs. Without
        // a record it was made for a product that no record names, which
        // still uses it.
        Log::LogInfo(logPrefix + QString("Link %1 to target %2 is there already").arg(link, target));
        if (!registrant.isEmpty() && !QFileInfo(record).exists() && !QFileInfo(record).isSymLink()) {
            registrants << earlierRegistration;
        }
    } else if (!QFile::link(target, link)) {
        // Linking does not overwrite, so a real folder or a link to elsewhere under this name also
        // ends here and stays untouched.
        StandardErrorWriter::Message(logPrefix + QString("Failed to create link %1 to target %2").arg(link, target), true);
        return 1;
    } else {
        Log::LogInfo(logPrefix + QString("Created link %1 to target %2").arg(link, target));
    }
    // An unrecorded registration would lose the link to another product's
    // removal: a link made for it goes again.
    if (!AddToRecord(version, registrants << registrant)) {
        StandardErrorWriter::Message(
            logPrefix + QString("Failed to record the registration of link %1 in '%2'").arg(link, record), true);
        // A link that was there before this call serves other registrations and must outlive the
        // failure.
        if (!there) {
            QFile::remove(link);
        }
        return 1;
    }
    if (created != nullptr) {
        *created = !there;
    }
    return 0;
}

bool XcodeIntegration::HasLink(const QString& version)
{
    QString major;
    QString minor;
    // Parsed directly and not through SplitVersion, so that a mere query with an incomplete
    // version answers false without an error line.
    ParseXcodeVersion(version, major, minor);
    if (major.isEmpty() || minor.isEmpty()) {
        return false;
    }
    const QString target = pluginsDirectory() + major;
    return IsLinkTo(target + "." + minor, target);
}

int XcodeIntegration::UnintegrateFromXcode(const QString& version, const QString& registrant)
{
    QString major;
    QString minor;
    if (!SplitVersion(version, major, minor)) {
        return 1;
    }
    const QString target = pluginsDirectory() + major;
    const QString link = target + "." + minor;
    // Without a registrant the record is neither read nor changed, and the link is removed
    // whatever it holds.
    if (!registrant.isEmpty()) {
        // A product installed before registrations were recorded is not
        // named: it takes the entry that stands for it.
        const QString taken = RegistrationTakenBy(version, registrant);
        // When the record cannot be rewritten the link is kept, so the two still agree and the
        // removal can be repeated.
        if (!taken.isEmpty() && !Unregister(version, taken)) {
            return 1;
        }
        const qsizetype others = Registrations(version).size();
        if (others > 0) {
            Log::LogInfo(logPrefix + QString("Link %1 stays: %2 other registrations use it").arg(link).arg(others));
            return 0;
        }
    }
    const QFileInfo entry(link);
    // A link whose major folder is gone fails exists(), yet it must still be removed; the symbolic
    // link test keeps it from being taken for absent.
    if (!entry.exists() && !entry.isSymLink()) {
        Log::LogInfo(logPrefix + QString("Link %1 is not there; nothing to remove").arg(link));
        return 0;
    }
    if (!IsLinkTo(link, target)) {
        Log::LogWarning(logPrefix +
                        QString("'%1' is not a link to %2, so it was not made by this installer; it is left as it is")
                            .arg(link, target));
        return 0;
    }
    // The exception becomes a 1 here. The registrant is already out of the record by now, so a
    // repeated call finds no registrations and goes straight on to the link.
    try {
        Core::IO::RemoveFile(link);
    } catch (const Core::CoreException& error) {
        StandardErrorWriter::Message(
            logPrefix + QString("Unable to remove '%1', reason: '%2'.").arg(link, error.GetReason()), true);
        return 1;
    }
    Log::LogInfo(logPrefix + QString("Removed link %1").arg(link));
    return 0;
}

} // namespace ZolvaInstaller::IntegrationTools
