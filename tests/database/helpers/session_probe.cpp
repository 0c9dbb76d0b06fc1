// Records deferred work in a session file as one back-end run does.
//
//   session_probe <folder> <session-id> <action-id>
//     Opens the session, sets the Eclipse path "/opt/eclipse", appends a
//     deferred custom action <action-id> and the Eclipse install action
//     "shared.plugin" 1.0 (the same in every run), and saves. Exit code 0:
//     saved; 1: the save failed; 2: the session could not be opened (the
//     reason is printed).
#include "core/core_exception.h"
#include "database/session.h"
#include "datamodel/actions/deferred_custom_action.h"
#include "datamodel/documents/session/action_install.h"

#include <QCoreApplication>

#include <cstdio>

using namespace ZolvaInstaller;

int main(int argc, char* argv[])
{
    const QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: session_probe <folder> <session-id> <action-id>\n");
        return 3;
    }
    try {
        StowkeeperCommon::Session session(arguments.at(2), arguments.at(1));
        session.SetEclipsePath("/opt/eclipse");
        DataModel::DeferredCustomAction action(arguments.at(3));
        action.SetFileName(arguments.at(3) + ".sh");
        action.SetWorkingDirectory("/opt/app");
        action.PushBackCertificateFileName("signer.pem");
        session.Append(action);
        DataModel::ActionInstall install;
        install.SetId("shared.plugin");
        install.SetVersion("1.0");
        install.SetFileName("shared.zip");
        session.Append(QList<DataModel::ActionInstall>{install});
        return session.Save() == Core::ReturnCode::Success ? 0 : 1;
    } catch (const Core::CoreException& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.GetReason()));
        return 2;
    }
}
