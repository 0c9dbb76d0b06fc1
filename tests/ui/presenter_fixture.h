#pragma once

#include "installclient/package/component_ui_model.h"
#include "installclient/package/product_ui_model.h"
#include "prerequisites/prerequisite_result.h"
#include "tests/support/fake_installer.h"
#include "tests/support/log_lines_test.h"
#include "ui/data_presenter.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace ZolvaInstaller::InstallClient::UI::Testing {

using namespace ZolvaInstaller::Testing;
using Core::InstallMode;
using Sequence = DataModel::PreRequisiteSequence;
using Severity = DataModel::PreRequisiteType;

inline const Index productIndex{"product.one", Core::Version("2.0"), QString()};

inline PreRequisiteManager::PreRequisiteResult Result(const QString& id, const QString& title,
                                                      Severity severity = Severity::critical)
{
    return PreRequisiteManager::PreRequisiteResult(DataModel::PreRequisiteId(id, severity), title,
                                                   title + " is not met.");
}

// A presenter over the fake installer with an active product, built in
// SetUp, with the main log open so tests can read what it logged.
class PresenterTest : public LogLinesTest {
protected:
    void SetUp() override
    {
        LogLinesTest::SetUp();
        PrepareFake();
        presenter = std::make_unique<DataPresenter>(&fake);
    }

    // What the fake knows before the presenter is built.
    virtual void PrepareFake() { fake.SetActiveProduct(productIndex, "Product One"); }

    // Delivers what worker threads have queued for the main thread; the fake
    // joins its worker before it returns, so everything is queued by then.
    static void DeliverQueued() { QCoreApplication::sendPostedEvents(); }

    QList<int> CheckedSequences() const
    {
        QList<int> sequences;
        for (const FakeCall& call : fake.Calls()) {
            if (call.name == "CheckPrerequisites") {
                sequences.append(call.arguments.value(0).toInt());
            }
        }
        return sequences;
    }

    FakeInstaller fake;
    std::unique_ptr<DataPresenter> presenter;
};

} // namespace ZolvaInstaller::InstallClient::UI::Testing
