#pragma once

#include <QThread>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>

namespace ZolvaInstaller::Testing {

// Runs `work` on a thread with the stack size a secondary thread gets by
// default on the system the installer ships for (512 KiB), and rethrows what
// it threw. Deep graphs and chains must be walked without recursion there.
inline void OnSmallStack(const std::function<void()>& work)
{
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    thread->setStackSize(512 * 1024);
    thread->start();
    ASSERT_TRUE(thread->wait());
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace ZolvaInstaller::Testing
