/*
 * Blocks the two signals and collects them with sigwait on one thread, so onSignal runs as
 * ordinary code, not inside a signal handler.
 */
#include "StopOnSignals.h"

#include <pthread.h>
#include <signal.h>

namespace velt::server {
namespace {

sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

}  // namespace

StopOnSignals::StopOnSignals(std::function<void()> onSignal) {
    const sigset_t signals = StopSignals();
    // Must precede the thread's start: the waiter inherits this mask.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    m_waiter = std::thread([this, signals, onSignal = std::move(onSignal)] {
        int received = 0;
        sigwait(&signals, &received);
        if (!m_finished) onSignal();
    });
}

StopOnSignals::~StopOnSignals() {
    // Wake the waiter if no signal came, without running onSignal.
    m_finished = true;
    // Being blocked, it stays pending if the waiter has not reached sigwait yet.
    pthread_kill(m_waiter.native_handle(), SIGTERM);
    m_waiter.join();
}

}  // namespace velt::server
