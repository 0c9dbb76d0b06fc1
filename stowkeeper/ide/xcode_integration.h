#pragma once

#include <QString>
#include <QStringList>

namespace ZolvaInstaller::IntegrationTools {

// The IDE's developer support folder, with a closing slash, in which a
// plug-in folder exists per IDE major version.
QString pluginsDirectory();

// The first two dot-separated parts of an IDE version text (empty parts
// kept): `major` takes the first when there is one, `minor` the second when
// there are two; otherwise they keep what they held.
void ParseXcodeVersion(const QString& version, QString& major, QString& minor);

// Makes the plug-in folder of an IDE major version visible to one exact
// major.minor version by a symbolic link "<major>.<minor>" to the folder
// "<major>" in the developer support folder. One link serves every
// registration of that version: the registrations that use it (a text each,
// the package and its installation folder) are kept in a record beside it,
// ".<major>.<minor>.registrations", and the link goes with the last of them.
// Results are 0 or 1; nothing throws.
class XcodeIntegration {
public:
    // 1 when the version has no major or minor part, the major folder does
    // not exist, or the link cannot be made; 0 when it is made or is there
    // already (another registration's). `created`, when given, tells
    // whether this call made the link. On success a non-empty `registrant`
    // is added to the link's record.
    static int IntegrateInXcode(const QString& version, bool* created = nullptr, const QString& registrant = {});
    // Whether the version's link is there and is one this installer makes.
    static bool HasLink(const QString& version);
    // Removes the link, never its target, and only when it is a symbolic
    // link to the major folder: an entry of that name that is anything else
    // was not made here and is left as it is (logged). A link that is gone
    // counts as removed. 1 when the version has no major or minor part or
    // the link cannot be removed. A non-empty `registrant` is taken out of
    // the link's record first, and the link stays (0) while another
    // registration is recorded.
    static int UnintegrateFromXcode(const QString& version, const QString& registrant = {});

    // The registrations recorded for the version's link.
    static QStringList Registrations(const QString& version);
    // Adds or takes out one registration of the version's link; false when
    // the record cannot be written (logged).
    static bool Register(const QString& version, const QString& registrant);
    static bool Unregister(const QString& version, const QString& registrant);
};

} // namespace ZolvaInstaller::IntegrationTools
