#pragma once

#include "core/core_enums.h"
#include "ui/ui_enums.h"

#include <QAbstractListModel>
#include <QList>
#include <QPair>

namespace ZolvaInstaller::InstallClient::UI {

// The wizard's whole sequence of steps, each a page with its state, and the
// current step. The three fill calls replace the sequence as a whole for the
// way the window was entered; navigation only moves the current step.
class StepsModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Roles {
        StepRole = Qt::UserRole + 201,
        StepIndexRole = Qt::UserRole + 202,
        StepStateRole = Qt::UserRole + 203,
    };

    using Step = QPair<InstallerPage, PageState>;

    explicit StepsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Fill the sequence for a window entered at start-up, from the welcome
    // page or from the dashboard; the current step becomes 0. A mode that
    // has no sequence there leaves everything as it is; the welcome page and
    // the dashboard raise Core::CoreException for a mode they must never see.
    void SetStepsFromStartup(Core::InstallMode mode, PageState ideIntegrationState);
    void SetStepsFromWelcome(Core::InstallMode mode, bool withComponents, PageState ideIntegrationState);
    void SetStepsFromDashboard(Core::InstallMode mode, PageState ideIntegrationState);

    // Move to the next or previous step that navigation stops at, or stay,
    // and answer its page; InstallationFail (with a user-interface error)
    // when there is none.
    InstallerPage GoNext();
    InstallerPage GoBack();
    InstallerPage GoCurrent();

    int GetCurrentStep() const { return currentStep; }
    InstallerPage GetPage(int row) const;
    PageState GetPageState(int row) const;
    int GetIndexOf(InstallerPage page) const;
    void UpdatePageState(int row, PageState state);

    bool operator==(const StepsModel& other) const { return steps == other.steps && currentStep == other.currentStep; }
    bool operator!=(const StepsModel& other) const { return !(*this == other); }

signals:
    void currentStepChanged();

private:
    void Fill(const QList<Step>& sequence);
    InstallerPage FailNavigation(const char* direction, int row);

    QList<Step> steps;
    int currentStep = -1;
};

} // namespace ZolvaInstaller::InstallClient::UI
