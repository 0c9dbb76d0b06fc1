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
// A link of ours found without a record was made before registrations were
// recorded: the record then gets an entry that stands for that registration,
// which the first removal of a product the record does not name takes out.
// Results are 0 or 1; nothing throws.
class XcodeIntegration {
public:
    // 1 when the version has no major or minor part, the major folder does
    // not exist, the link cannot be made, or a non-empty `registrant`
    // cannot be added to the link's record (a link this call made is then
    // removed again); 0 when it is made or is there already (another
    // registration's) and the registrant is recorded. `created`, when
    // given, tells whether this call made the link.
    static int IntegrateInXcode(const QString& version, bool* created = nullptr, const QString& registrant = {});
    // Whether the version's link is there and is one this installer makes.
    static bool HasLink(const QString& version);
    // Removes the link, never its target, and only when it is a symbolic
    // link to the major folder: an entry of that name that is anything else
    // was not made here and is left as it is (logged). A link that is gone
    // counts as removed. 1 when the version has no major or minor part or
    // the link cannot be removed. A non-empty `registrant` (or, when the
    // record does not name it, the entry of an earlier registration) is
    // taken out of the link's record first, and the link stays (0) while
    // another registration is recorded.
    static int UnintegrateFromXcode(const QString& version, const QString& registrant = {});

    // The registrations recorded for the version's link.
    static QStringList Registrations(const QString& version);
    // Adds or takes out one registration of the version's link; false when
    // the record cannot be written (logged).
    static bool Register(const QString& version, const QString& registrant);
    static bool Unregister(const QString& version, const QString& registrant);
    // The entry of the record that a removal of `registrant` takes out: the
    // registrant, else the entry of an earlier registration when there is
    // one; empty when it takes out none.
    static QString RegistrationTakenBy(const QString& version, const QString& registrant);
};

} // namespace ZolvaInstaller::IntegrationTools
