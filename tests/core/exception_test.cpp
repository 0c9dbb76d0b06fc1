#include "core/core_exception.h"
#include "core/io/io_exception.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <memory>

using namespace ZolvaInstaller::Core;

TEST(CoreException, CloneAndRaiseKeepClassAndReason)
{
    const SignatureException original("signature is incorrect");
    std::unique_ptr<QException> stored(original.clone());
    try {
        stored->raise();
        FAIL() << "raise() returned";
    } catch (const ChecksumException&) {
        FAIL() << "caught as a sibling class";
    } catch (const DataIntegrityViolationException& e) {
        EXPECT_NE(dynamic_cast<const SignatureException*>(&e), nullptr);
        EXPECT_EQ(e.GetReason(), "signature is incorrect");
    }
}

TEST(CoreException, EmptyReasonStaysEmpty)
{
    EXPECT_TRUE(CoreException(QString()).GetReason().isEmpty());
    EXPECT_EQ(LogicErrorException("").GetReason(), QString());
}

TEST(CoreException, ThrownInPoolTaskReachesReaderWithClassAndText)
{
    QFuture<int> future = QtConcurrent::run([]() -> int {
        throw IO::FileNotFoundException("missing", "/no/such/file");
    });
    try {
        future.waitForFinished();
        (void)future.result();
        FAIL() << "no exception arrived";
    } catch (const IO::FileNotFoundException& e) {
        EXPECT_EQ(e.GetReason(), "missing");
        EXPECT_EQ(e.GetFile(), "/no/such/file");
    } catch (const std::exception& e) {
        FAIL() << "arrived as another type: " << e.what();
    }
}

TEST(CoreException, EveryClassIsCaughtAsCoreException)
{
    const std::vector<std::shared_ptr<CoreException>> family = {
        std::make_shared<ArgumentException>("a"),         std::make_shared<InvalidOperationException>("b"),
        std::make_shared<RebootRequiredException>("c"),   std::make_shared<LogicErrorException>("d"),
        std::make_shared<IndexOutOfRangeException>("e"),  std::make_shared<IDEIntegrationErrorException>("f"),
        std::make_shared<MalformedPackageException>("g"), std::make_shared<UnsatisfiedDependencyException>("h"),
        std::make_shared<ChecksumException>("i"),         std::make_shared<Json::JsonParseException>("j"),
        std::make_shared<IO::IOException>("k"),
    };
    for (const auto& exception : family) {
        const std::unique_ptr<QException> copy(exception->clone());
        EXPECT_EQ(typeid(*copy), typeid(*exception));
        try {
            copy->raise();
        } catch (const CoreException& e) {
            EXPECT_EQ(typeid(e), typeid(*exception));
            EXPECT_EQ(e.GetReason(), exception->GetReason());
        }
    }
}
