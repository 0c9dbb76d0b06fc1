#pragma once

#include "ui/ui_enums.h"

#include <QSortFilterProxyModel>

#include <optional>

namespace ZolvaInstaller::InstallClient::UI {

class StepsModel;

// The window of steps that the step bar has room for, centred on the current
// step of its source StepsModel; navigation is passed on to the source.
class StepsFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
    Q_PROPERTY(int CurrentStep READ GetCurrentStep NOTIFY currentStepChanged)

public:
    explicit StepsFilterModel(QObject* parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;
    void setSourceModel(QAbstractItemModel* source) override;

    Q_INVOKABLE InstallerPage GoNext();
    Q_INVOKABLE InstallerPage GoBack();
    Q_INVOKABLE InstallerPage GoCurrent();
    // The state of a row of the whole sequence, not of the window.
    Q_INVOKABLE PageState GetPageState(int index) const;
    Q_INVOKABLE int GetFirstVisible() const { return firstVisible; }
    Q_INVOKABLE int GetLastVisible() const { return lastVisible; }
    Q_INVOKABLE int CountAllSteps() const;
    Q_INVOKABLE void SetMaximumVisibleSteps(int max);
    int GetMaximumVisibleSteps() const { return maximumVisibleSteps; }
    int GetCurrentStep() const;

    // The rows [first, last] of a sequence of `count` steps (none without a
    // source model) that a bar of `maximum` steps shows around the current
    // step: the current step in the middle, or just left of it for an even
    // maximum, the window shifted to stay inside the sequence. A maximum of
    // zero or less shows the first row only.
    struct Window {
        int first;
        int last;
        friend bool operator==(const Window&, const Window&) = default;
    };
    static Window ComputeWindow(int maximum, int current, std::optional<int> count);

signals:
    void currentStepChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private slots:
    void updateFilter();

private:
    StepsModel* Steps() const;

    int maximumVisibleSteps = 0;
    int firstVisible = -1;
    int lastVisible = -1;
};

} // namespace ZolvaInstaller::InstallClient::UI
