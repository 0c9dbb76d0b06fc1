// Interim: what the selection and prerequisite areas provide, until they land.
#include "installclient/facade/installer.h"

#include "installclient/package/component_ui_model.h"

namespace ZolvaInstaller::InstallClient {

// The list stays as the caller passed it, so it has to hold sensible content beforehand.
void Installer::CollectUIVisibleComponents(Product*, QList<std::shared_ptr<ComponentUIModel>>&, int) const {}
// Marks one product at a time; null clears the mark.
void Installer::SetProductGraphLoading(Product* product)
{
    productGraphLoading.store(product);
}
bool Installer::IsProductGraphLoading(const Product* product) const
{
    // Without the null test, a null product would match whenever no graph is loading.
    return product && productGraphLoading.load() == product;
}
void Installer::ProcessPreRequisitesResultsSync(const PreRequisiteManager::ExecutedPrerequisites&,
                                                DataModel::PreRequisiteSequence sequence)
{
    // Sent at once, whatever the results hold.
    emit PrerequisitesChecked(sequence);
}
void Installer::FetchLatestEclipsePath() {}

} // namespace ZolvaInstaller::InstallClient
