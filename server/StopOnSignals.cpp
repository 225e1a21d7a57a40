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
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    waiter_ = std::thread([this, signals, onSignal = std::move(onSignal)] {
        int received = 0;
        sigwait(&signals, &received);
        if (!finished_) onSignal();
    });
}

StopOnSignals::~StopOnSignals() {
    // Wake the waiter if no signal came, without running onSignal.
    finished_ = true;
    pthread_kill(waiter_.native_handle(), SIGTERM);
    waiter_.join();
}

}  // namespace velt::server
