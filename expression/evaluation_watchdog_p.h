#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class QJSEngine;

namespace ZolvaInstaller::Expression {

// Interrupts an engine whose evaluation runs longer than a time limit. One
// watchdog serves one engine; its thread sleeps until the deadline of the
// running evaluation and costs nothing between evaluations.
class EvaluationWatchdog {
public:
    EvaluationWatchdog(QJSEngine& engine, std::chrono::milliseconds limit);
    ~EvaluationWatchdog();
    EvaluationWatchdog(const EvaluationWatchdog&) = delete;
    EvaluationWatchdog& operator=(const EvaluationWatchdog&) = delete;

    // Call right before an evaluation starts.
    void Arm();
    // Call right after it ended; true when the watchdog interrupted it. The
    // engine accepts scripts again afterwards.
    bool Disarm();

private:
    void Watch();

    QJSEngine& engine;
    const std::chrono::milliseconds limit;

    std::mutex lock; // guards the fields below
    std::condition_variable wake;
    bool running = false;
    bool interrupted = false;
    bool idle = false;
    bool stopping = false;
    std::chrono::steady_clock::time_point deadline;

    std::thread watcher;
};

} // namespace ZolvaInstaller::Expression
