// What the graphical run needs before its window: a graphical application
// object, and the choice of the renderer, made while only the core
// application of this suite exists.
#include "core/core_exception.h"
#include "installer/install_executor_gui.h"
#include "installer/software_rendering.h"
#include "tests/support/environment_override.h"
#include "tests/support/log_test_support.h"

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace {

using InstallClient::InstallExecutorGUI;
using Parser = InstallClient::InstallExecutor::Parser;

TEST(GraphicalStart, ACoreApplicationCannotCarryTheWindow)
{
    auto parser = std::make_unique<Parser>();
    ASSERT_TRUE(parser->Parse({"installer"}));
    try {
        InstallExecutorGUI executor(std::move(parser), 0, nullptr);
        ADD_FAILURE() << "the executor was made over a core application";
    } catch (const Core::CoreException& exception) {
        EXPECT_EQ(exception.GetReason(), "qobject_cast failed to cast QCoreApplication to QGuiApplication");
    }
}

struct RenderingCase {
    const char* name;
    // QT_QUICK_BACKEND; null: unset.
    const char* backend;
    bool saysSo;
};

class SoftwareRendering : public MainLogTest, public ::testing::WithParamInterface<RenderingCase> {};

// The scene graph draws through OpenGL here, which the window does not fully
// support: software drawing is always chosen, and said unless it was asked for.
TEST_P(SoftwareRendering, IsChosenAndSaidUnlessAskedFor)
{
    const EnvironmentOverride backend("QT_QUICK_BACKEND", GetParam().backend);
    EXPECT_TRUE(InstallClient::SoftwareRenderingIsChosen());
    EXPECT_EQ(Logged().contains("Hardware acceleration is not fully supported, going with software acceleration"),
              GetParam().saysSo);
}

INSTANTIATE_TEST_SUITE_P(Cases, SoftwareRendering,
                         ::testing::Values(RenderingCase{"Asked", "software", false},
                                           RenderingCase{"NotAsked", nullptr, true},
                                           RenderingCase{"OtherBackend", "opengl", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace ZolvaInstaller::Testing
