// Rewrites a package's state manifest in place, for tests that kill the
// writer part-way: state_writer_probe <package manifest> <state manifest>.
// Exit code 0 when written, 1 when not, 2 for a wrong command line.
#include "core/core_exception.h"
#include "installclient/package/package.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/support/test_signer.h"

#include <cstdio>

int main(int argc, char** argv)
{
    using namespace ZolvaInstaller;
    if (argc != 3) {
        std::fprintf(stderr, "usage: state_writer_probe <package manifest> <state manifest>\n");
        return 2;
    }
    try {
        Testing::TrustTestRoot();
        InstallClient::Package package(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                                       std::make_shared<MetaVariables::MetaVariablesManager>());
        package.LoadContent();
        return package.WriteStateManifest() == Core::ReturnCode::Success ? 0 : 1;
    } catch (const Core::CoreException& exception) {
        std::fprintf(stderr, "%s\n", qPrintable(exception.GetReason()));
        return 1;
    }
}
