#pragma once

#include "core/version_range.h"
#include "datamodel/datamodel_enums.h"
#include "datamodel/dependencies/when.h"

#include <QString>

namespace ZolvaInstaller::DataModel {

// Another component or product a package needs, with the versions it
// accepts (any by default) and how strongly it needs it.
class Dependency {
public:
    // Visibility values: the manifest says visible or invisible, or nothing.
    static constexpr qint32 visible = 0;
    static constexpr qint32 invisible = 1;
    static constexpr qint32 visibilityNotGiven = 2;

    Dependency();

    // Throws Core::LogicErrorException for an id CheckIdFormat refuses; the
    // old id stays.
    void SetId(const QString& id);
    void SetType(const DependencyType& type) { this->type = type; }
    // Throws the range parser's Core::LogicErrorException; the old range stays.
    void SetVersion(const QString& range);
    void SetVisible(bool isVisible) { visibility = isVisible ? visible : invisible; }
    // See When::PushBackProductTag.
    void PushBackProductTag(const QString& tag) { when.PushBackProductTag(tag); }
    void SetIgnoreExpressionFailure(const bool& ignore) { ignoreExpressionFailure = ignore; }
    void SetIgnoreInstallationConditionFailure(const bool& ignore) { ignoreInstallationConditionFailure = ignore; }
    void SetIgnoreInstallationFailure(const bool& ignore) { ignoreInstallationFailure = ignore; }
    void SetExpression(const QString& expression) { this->expression = expression; }

    QString GetId() const { return id; }
    DependencyType GetType() const { return type; }
    Core::VersionRange GetVersion() const { return version; }
    // 0 visible, 1 invisible, 2 not given.
    qint32 GetVisible() const { return visibility; }
    bool IsVisible() const { return visibility == visible; }
    bool IsInvisible() const { return visibility == invisible; }
    When GetWhen() const { return when; }
    bool GetIgnoreExpressionFailure() const { return ignoreExpressionFailure; }
    bool GetIgnoreInstallationConditionFailure() const { return ignoreInstallationConditionFailure; }
    bool GetIgnoreInstallationFailure() const { return ignoreInstallationFailure; }
    QString GetExpression() const { return expression; }

private:
    QString id;
    DependencyType type = DependencyType::required;
    Core::VersionRange version;
    qint32 visibility = visibilityNotGiven;
    When when;
    bool ignoreExpressionFailure = false;
    bool ignoreInstallationConditionFailure = false;
    bool ignoreInstallationFailure = false;
    QString expression;
};

} // namespace ZolvaInstaller::DataModel
