#pragma once

#include <QHash>
#include <QSortFilterProxyModel>
#include <QStringList>

#include <optional>

namespace ZolvaInstaller::InstallClient::UI {

// The top-level components a run handles, in the order it runs them
// (components it does not run first, the rest by the last position of
// their object id in the operations list, ties in source order), with the
// progress roles of the progress page: each row's operation position,
// whether it is the one being handled and whether the run removes it. An
// installation lists the selected components; a modification lists what it
// changes: the components it adds and those it removes, against what was
// installed when it began.
class ComponentsSelectionFilterModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit ComponentsSelectionFilterModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Before a run starts: whether it is a modification, which lists what
    // it changes against what is installed now.
    void BeginRun(bool listsChanges);
    // Starts counting the operations that have started.
    void IncrementOperation();
    int GetCurrentOperationIndex() const { return currentOperationIndex; }

public slots:
    // The object ids of the sequence's operations in execution order.
    void LoadOperationsList(const QStringList& operationsList);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& sourceLeft, const QModelIndex& sourceRight) const override;

private:
    // The operation position of the component of a source row; -1 when the
    // operations list does not run it; none without a view model.
    std::optional<qlonglong> PositionOf(const QModelIndex& sourceIndex) const;
    // Whether the component of a source row was installed when the run
    // began (as it is now, before a modification).
    bool WasInstalled(const QModelIndex& sourceIndex) const;
    // Whether the run removes the component of a source row.
    bool IsRemoval(const QModelIndex& sourceIndex) const;
    // The first proxy row the run has not yet done (rowCount() when it has
    // done all): an added component is done once installed, a removed one
    // once no longer installed. Asked once per change.
    int FirstNotDoneRow() const;
    void ForgetDoneRows() { firstNotDone.reset(); }

    QStringList operations;
    QHash<QString, qlonglong> positions;
    int currentOperationIndex = -1;
    mutable std::optional<int> firstNotDone;
    bool listsChanges = false;
    // By object id, the components installed when the modification began.
    QHash<QString, bool> installedAtStart;
};

} // namespace ZolvaInstaller::InstallClient::UI
