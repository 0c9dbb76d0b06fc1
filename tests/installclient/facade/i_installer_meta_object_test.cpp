// The installer interface as the meta-object system sees it: what callers
// can connect to by name and what QML could reach.
#include "installclient/facade/i_installer.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QStringList>

#include <gtest/gtest.h>

using ZolvaInstaller::InstallClient::IInstaller;

namespace {

// The interface's own methods of one kind, in meta-object order.
QStringList OwnMethods(QMetaMethod::MethodType type, QList<QMetaMethod::Access>* access = nullptr)
{
    // The static meta-object is enough here, so no installer has to be created.
    const QMetaObject& meta = IInstaller::staticMetaObject;
    QStringList signatures;
    // Starting at methodOffset skips what is inherited from QObject, such as destroyed and
    // deleteLater, so the expected lists hold just what the interface itself declares.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() == type) {
            signatures << QString::fromLatin1(method.methodSignature());
            if (access) {
                // Runs in step with the signatures, so position n in both lists describes the same
                // method. Entries are appended, so the caller should pass an empty list.
                access->append(method.access());
            }
        }
    }
    return signatures;
}

// Connections by name look signals up by these exact strings, and moc writes the parameter types
// as they are spelled in the declaration. Renaming a signal, or qualifying a type differently,
// such as Index with its namespace, therefore changes the string and breaks callers that use it.
TEST(IInstallerMetaObjectTest, SignalsInDeclarationOrderWithTheShortFormsOfDefaultArguments)
{
    // A signal with a default argument takes two entries, the full form and right after it the
    // form without that argument. A few long signatures are split into adjacent literals with no
    // comma between them; these join into one entry.
    const QStringList expected{
        "LoadProductUnifiedPackagesComplete(bool)",
        "currentProductChanged()",
        "InitializeDirectorySetter(Core::Utils::LocationInstances*,Core::Utils::BaseInstance*)",
        "InstallationDirectorySetRequested(ComponentGraph*,QString)",
        "InstallationLocationProcessed(SetLocationStatus,QString,QString,QString,MetaVariables::MetaVariablesManager*)",
        "InstallationLocationProcessed(SetLocationStatus,QString,QString,QString)",
        "InstallationLocationChanged()",
        "DownloadLocationProcessed(SetLocationStatus,QString)",
        "DownloadLocationChanged()",
        "yopaConsentStatusChanged()",
        "installModeChanged()",
        "CheckForProductUpdateInProgressChanged()",
        "PreRequisitesCheckAfterComponentSelection(MetaVariables::MetaVariablesManager*,ComponentGraph*,Core::"
        "InstallMode,DataModel::PreRequisites)",
        "PreRequisitesCheckBeforeInstall(MetaVariables::MetaVariablesManager*,ComponentGraph*,Core::InstallMode,"
        "QHash<QString,int64_t>,DataModel::PreRequisites)",
        "PrerequisitesChecked(DataModel::PreRequisiteSequence)",
        "PrerequisitesCalledOff(DataModel::PreRequisiteSequence)",
        "DownloadProgress(qulonglong,qulonglong,qulonglong)",
        "FileIntegrityCheckProgress(QString,int)",
        "StatisticsSendingStarted()",
        "StatisticsSendingFinished()",
        "connectionOk()",
        "connectionFailed()",
        "PayloadDownloadFailed(QString)", "DownloadsStarted(QStringList)", "FileFetchStarted(QString)",
        "FileFetchEnded(QString)",
        "DownloadRetryScheduled(QString,int,int,int)",
        "PayloadDownloaded(QString,qlonglong)",
        "ReadyToStartInstallation(QStringList)",
        "installOperationStarted(std::shared_ptr<IInstallProgressInfo>,bool)",
        "installationCompleted(ExecutionStatus)",
        "RunWaitsOnStoppedProgram(QString,qlonglong)",
        "RunNoLongerWaitsOnStoppedProgram(qlonglong)",
        "RunBackEndEndedBySignal(qlonglong,int)",
        "rollbackUnavailable()",
        "installedProductsChanged()",
        "RequestComponentSelection(ComponentGraph*,Index,QList<Index>)",
        "RequestAllComponentsSelection(ComponentGraph*,bool)",
        "RequestAllComponentsSelection(ComponentGraph*)",
        "RequestComponentDeselection(ComponentGraph*,Index)",
        "TryComponentDeselection(ComponentGraph*,Index,QList<Index>)",
        "ComponentsSelectionChanged()",
        "ComponentsDeselectionTried(Index,QList<Index>,QList<Index>)",
        "ComponentsSizeChanged()",
        "StartCheckOfProductUpdate(ProductsPool*)",
        "StopCheckOfProductUpdate()",
        "StartOfProductUpdateDownload(Index)",
        "StopOfProductUpdateDownload()",
        "ResumeProductUpdateDownload()",
        "StartOfProductUpdateInstallation()",
        "CheckOfProductUpdateFinished(ExecutionStatus,QMap<Index,DataModel::Display>)",
        "ProductUpdateFinished(ExecutionStatus)",
        "SetIDEIntegrationAfterComponentSelection(ComponentGraph*,Core::InstallMode,Package*)",
        "ideIntegrationUpdated()",
        "eclipsePathChanged()",
        "eclipsePathProcessed()",
        "eclipsePathRejected(QString)",
        "xcodePathChanged()",
        "xcodePathRejected(QString)",
        "eclipseSourceChanged()",
        "xcodeSourceChanged()",
        "selectedVisualStudioVersionsChanged()",
        "selectedVisualStudioBuildToolsVersionsChanged()",
        "ProductDataLoadingStarted()",
    };
    // The whole list is compared, so a signal that is added, removed or moved fails the test, and
    // the list above has to be updated in the same position.
    EXPECT_EQ(OwnMethods(QMetaMethod::Signal), expected);

    // The short forms are clones of the full ones, so either name connects
    // to the same emission.
    const QMetaObject& meta = IInstaller::staticMetaObject;
    for (const char* shortForm : {"RequestAllComponentsSelection(ComponentGraph*)",
                                  "InstallationLocationProcessed(SetLocationStatus,QString,QString,QString)"}) {
        // An unknown signature gives index -1 and from that an invalid method, which the assertion
        // catches before the attributes are read.
        const QMetaMethod method = meta.method(meta.indexOfSignal(shortForm));
        ASSERT_TRUE(method.isValid()) << shortForm;
        EXPECT_TRUE(method.attributes() & QMetaMethod::Cloned) << shortForm;
    }
    // Parameter names as declared; signals 1, 14 and the map of 40 have none.
    EXPECT_EQ(meta.method(meta.indexOfSignal("RequestAllComponentsSelection(ComponentGraph*,bool)")).parameterNames(),
              (QList<QByteArray>{"graph", "syncMode"}));
    // A parameter without a name is reported as an empty string and is not left out, so the list
    // still has one entry for each parameter.
    EXPECT_EQ(meta.method(meta.indexOfSignal("LoadProductUnifiedPackagesComplete(bool)")).parameterNames(),
              (QList<QByteArray>{""}));
    EXPECT_EQ(meta.method(meta.indexOfSignal("CheckOfProductUpdateFinished(ExecutionStatus,QMap<Index,DataModel::"
                                             "Display>)"))
                  .parameterNames(),
              (QList<QByteArray>{"status", ""}));
}

// Pins down everything else the interface exposes through its meta-object. A new slot, invokable
// method, property or enumerator becomes reachable by name, so adding one has to be a deliberate
// change here too.
TEST(IInstallerMetaObjectTest, FivePublicSlotsAndNothingElseInTheMetaObject)
{
    QList<QMetaMethod::Access> access;
    EXPECT_EQ(OwnMethods(QMetaMethod::Slot, &access),
              (QStringList{"SendStatistics(ExecutionStatus)", "OpenUserLogFile()",
                           "CopyRemoveUserLogFiles(ExecutionStatus)", "StartInstallation()", "ResumeInstallation()"}));
    // Built with parentheses as a count and a value: five entries, all public, one for each slot
    // listed above.
    EXPECT_EQ(access, QList<QMetaMethod::Access>(5, QMetaMethod::Public));
    // This kind covers methods marked Q_INVOKABLE, which can be called by name although they are
    // neither signals nor slots.
    EXPECT_TRUE(OwnMethods(QMetaMethod::Method).isEmpty());
    EXPECT_TRUE(OwnMethods(QMetaMethod::Constructor).isEmpty());

    const QMetaObject& meta = IInstaller::staticMetaObject;
    // QObject is the direct base, so the offsets used in this test count QObject's own entries and
    // no others.
    EXPECT_EQ(meta.superClass(), &QObject::staticMetaObject);
    // The offset is the number of inherited entries, so a count equal to it means that the
    // interface adds none. QObject brings objectName, for example, which is included on both
    // sides.
    EXPECT_EQ(meta.propertyCount(), meta.propertyOffset());
    EXPECT_EQ(meta.enumeratorCount(), meta.enumeratorOffset());
    // Constructors are kept outside the index range that OwnMethods walks and have a count of
    // their own. They are not inherited, so the comparison is with zero and not with an offset.
    EXPECT_EQ(meta.constructorCount(), 0);
    EXPECT_EQ(meta.classInfoCount(), meta.classInfoOffset());
}

} // namespace
