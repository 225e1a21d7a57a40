// What velt-interop shows on standard error as it goes: a line per finished run, naming its
// first failure; on a terminal also a line per run in progress (ten at most, then how many
// more), redrawn each second.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace interop {

// What the console may write besides plain lines.
struct ConsoleLooks {
    bool live = false;    // the runs in progress, redrawn with cursor escapes
    bool colour = false;  // the totals in colour

    // On a terminal that is not TERM=dumb: live unless `quiet`, in colour unless `noColor`
    // or NO_COLOR is set.
    static ConsoleLooks For(bool quiet, bool noColor);
};

// The totals line, red when something failed and green else, when `looks` allows colour.
std::string Coloured(const std::string& totals, bool anyFailed, const ConsoleLooks& looks);

class Console {
public:
    Console(size_t runs, const ConsoleLooks& looks);
    ~Console();  // stops redrawing
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // A run began, with `calls` calls to make; `key` names it until it finishes.
    void Started(const std::string& key, size_t calls);
    void Progressed(const std::string& key, size_t callsDone);
    void Finished(const std::string& key, const std::string& line);

private:
    struct Active {
        size_t calls = 0;
        size_t done = 0;
        std::chrono::steady_clock::time_point started;
    };
    void Redraw();  // with the mutex held
    void Erase();   // with the mutex held

    std::mutex m_mutex;
    std::condition_variable m_wake;
    size_t m_total;
    size_t m_finished = 0;
    size_t m_drawn = 0;  // status lines on screen
    bool m_live;  // the runs in progress are drawn
    bool m_stopping = false;
    std::map<std::string, Active> m_active;
    std::thread m_ticker;
};

}  // namespace interop
