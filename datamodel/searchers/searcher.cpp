/*
 * Collects search criteria and derives from them the one kind of searcher they describe. The
 * setters here check or convert the text before a member changes, so an exception leaves the
 * definition as it was. Several criteria may be set at once; DetectSearcherType then asks the
 * activation predicates in a fixed order, two of them inherited from DebSearcher and RpmSearcher,
 * and the first that holds wins.
 */
#include "datamodel/searchers/searcher.h"

#include "datamodel/any_version_range.h"
#include "datamodel/id_format.h"
#include "datamodel/language.h"
#include "datamodel/text_format_p.h"

namespace ZolvaInstaller::DataModel {

// Each range starts as any version, so a definition that gives no range does not restrict the
// version.
Searcher::Searcher()
    : fileVersion(AnyVersionRange()), msiProductVersion(AnyVersionRange()), upVersion(AnyVersionRange()),
      upProductVersion(AnyVersionRange()), graphUpVersion(AnyVersionRange())
{
}

void Searcher::SetFileVersion(const QString& range)
{
    fileVersion = Core::VersionRange(range);
}

void Searcher::SetMsiProductCode(const QString& code)
{
    // The check refuses an empty code, so a code once set stays until another valid one replaces
    // it.
    TextFormat::CheckMsiProductCode(code);
    msiProductCode = code;
}

void Searcher::SetMsiUpgradeCode(const QString& code)
{
    TextFormat::CheckMsiUpgradeCode(code);
    msiUpgradeCode = code;
}

void Searcher::PushBackMsiComponentCode(const QString& code)
{
    // Checked before appending, so the list holds only braced GUIDs.
    TextFormat::CheckMsiComponentCode(code);
    msiComponentCodes.append(code);
}

void Searcher::SetMsiProductVersion(const QString& range)
{
    msiProductVersion = Core::VersionRange(range);
}

void Searcher::SetUpName(const QString& id)
{
    CheckIdFormat(id);
    upName = id;
}

void Searcher::SetUpVersion(const QString& range)
{
    upVersion = Core::VersionRange(range);
}

void Searcher::SetUpLanguage(const QString& language)
{
    upLanguage = GetLanguage(language);
}

void Searcher::SetUpProductVersion(const QString& range)
{
    upProductVersion = Core::VersionRange(range);
}

void Searcher::SetUpProductLanguage(const QString& language)
{
    upProductLanguage = GetLanguage(language);
}

void Searcher::SetGraphUpName(const QString& id)
{
    CheckIdFormat(id);
    graphUpName = id;
}

void Searcher::SetGraphUpVersion(const QString& range)
{
    graphUpVersion = Core::VersionRange(range);
}

void Searcher::SetGraphUpLanguage(const QString& language)
{
    graphUpLanguage = GetLanguage(language);
}

bool Searcher::IsMsiSearcherActivated() const
{
    // Any one code is enough. The product version and install path do not count: with only those
    // set, the definition is not an MSI searcher.
    return !msiProductCode.isEmpty() || !msiUpgradeCode.isEmpty() || !msiComponentCodes.isEmpty();
}

SearcherType Searcher::DetectSearcherType() const
{
    // The order of these tests is the precedence: with both a file name and a registry key set,
    // the result is File.
    if (IsFileSearcherActivated()) {
        return SearcherType::File;
    }
    if (IsCustomSearcherActivated()) {
        return SearcherType::Custom;
    }
    if (IsRegistrySearcherActivated()) {
        return SearcherType::Registry;
    }
    if (IsEnvironmentSearcherActivated()) {
        return SearcherType::Environment;
    }
    if (IsMsiSearcherActivated()) {
        return SearcherType::Msi;
    }
    if (IsRpmSearcherActivated()) {
        return SearcherType::Rpm;
    }
    if (IsDebSearcherActivated()) {
        return SearcherType::Deb;
    }
    if (IsUpSearcherActivated()) {
        return SearcherType::Up;
    }
    if (IsGraphUpSearcherActivated()) {
        return SearcherType::GraphUp;
    }
    if (!defaultValue.isEmpty()) {
        return SearcherType::FixedValue;
    }
    // Reached, for example, when only ids or an MSI install path are set.
    return SearcherType::Unknown;
}

} // namespace ZolvaInstaller::DataModel
