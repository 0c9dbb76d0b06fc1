#pragma once

#include <QHash>
#include <QSortFilterProxyModel>
#include <QStringList>

#include <optional>

namespace ZolvaInstaller::InstallClient::UI {

// The selected top-level components in the order the coming installation
// runs them (components it does not run first, the rest by the last
// position of their object id in the operations list, ties in source
// order), with the progress roles of the progress page: each row's
// operation position and whether it is the one being installed.
class ComponentsSelectionFilterModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit ComponentsSelectionFilterModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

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
    // The first proxy row that is not installed (rowCount() when all are),
    // asked once per change.
    int FirstNotInstalledRow() const;
    void ForgetInstalledRows() { firstNotInstalled.reset(); }

    QStringList operations;
    QHash<QString, qlonglong> positions;
    int currentOperationIndex = -1;
    mutable std::optional<int> firstNotInstalled;
};

} // namespace ZolvaInstaller::InstallClient::UI
