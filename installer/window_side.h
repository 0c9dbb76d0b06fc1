/*
 * Declares the stateless class that the loadable module and the in-process variant each keep as a
 * function-local static, so that one object serves all calls there.
 */
#pragma once

#include "installer/window_mode.h"

namespace ZolvaInstaller::InstallClient {

// The window side's implementation (see window_mode.h).
class WindowSide final : public IWindowMode {
public:
    std::unique_ptr<InstallExecutor> CreateExecutor(std::unique_ptr<InstallExecutor::Parser> parser, int argc,
                                                    char** argv) override;
    std::unique_ptr<QCoreApplication> CreateWidgetsApplication(int& argc, char** argv) override;
    bool HasScreen() override;
    bool LoadTestWindow() override;
};

} // namespace ZolvaInstaller::InstallClient
