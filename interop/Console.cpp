/*
 * Keeps a block of status lines at the bottom of standard error, below the lines of finished runs.
 * Redraw takes the old block away and writes a new one, while m_drawn remembers how many lines
 * Erase has to go back over. Callers and the ticker thread share the map of active runs and the
 * counters, and m_mutex guards them together with the drawing.
 */
#include "Console.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace interop {
namespace {

// The runs in progress drawn at most, so that the drawing fits on any terminal: the cursor
// cannot be moved back above its top.
constexpr size_t kRunsDrawn = 10;

}  // namespace

ConsoleLooks ConsoleLooks::For(bool quiet, bool noColor) {
    const char* term = std::getenv("TERM");
    const char* noColour = std::getenv("NO_COLOR");
    ConsoleLooks looks;
    // The looks start out all false, so returning early means plain lines only.
    if (::isatty(2) != 1 || (term != nullptr && std::strcmp(term, "dumb") == 0)) return looks;
    looks.live = !quiet;
    // An empty NO_COLOR counts as not set.
    looks.colour = !noColor && (noColour == nullptr || *noColour == '\0');
    return looks;
}

std::string Coloured(const std::string& totals, bool anyFailed, const ConsoleLooks& looks) {
    if (!looks.colour) return totals;
    return (anyFailed ? "\033[1;31m" : "\033[1;32m") + totals + "\033[0m";
}

Console::Console(size_t runs, const ConsoleLooks& looks) : m_total(runs), m_live(looks.live) {
    if (!m_live) return;
    m_ticker = std::thread([this] {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stopping) {
            // The wait gives up the mutex while it sleeps, so the runs can report; the flag is
            // then tested again so that nothing is drawn after the destructor has erased the
            // block.
            m_wake.wait_for(lock, std::chrono::seconds(1));
            if (!m_stopping) Redraw();
        }
    });
}

Console::~Console() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        if (m_live) Erase();
    }
    m_wake.notify_all();
    // The join comes after the mutex is released: the ticker must take it again to leave its wait,
    // and would otherwise block forever.
    if (m_ticker.joinable()) m_ticker.join();
}

void Console::Started(const std::string& key, size_t calls) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_active[key] = {calls, 0, std::chrono::steady_clock::now()};
    if (m_live) Redraw();
}

void Console::Progressed(const std::string& key, size_t callsDone) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_active.find(key);
    // Nothing is drawn here; the new count shows at the next redraw.
    if (found != m_active.end()) found->second.done = callsDone;
}

void Console::Finished(const std::string& key, const std::string& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_active.erase(key);
    ++m_finished;
    // The block goes first, so that the finished line takes its place and stays above the block
    // drawn next.
    if (m_live) Erase();
    std::fprintf(stderr, "[%zu/%zu] %s\n", m_finished, m_total, line.c_str());
    if (m_live) Redraw();
    std::fflush(stderr);
}

void Console::Erase() {
    for (; m_drawn > 0; --m_drawn) std::fputs("\033[1A\r\033[K", stderr);
}

void Console::Redraw() {
    Erase();
    const auto now = std::chrono::steady_clock::now();
    for (const auto& [key, run] : m_active) {
        // With 12 active runs, ten get a line and the eleventh turn writes "and 2 more", so
        // m_drawn ends at 11 and Erase clears that line too.
        if (m_drawn == kRunsDrawn) {
            std::fprintf(stderr, "  and %zu more\n", m_active.size() - kRunsDrawn);
            ++m_drawn;
            break;
        }
        const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(now - run.started).count();
        std::fprintf(stderr, "  %s: %zu of %zu calls, %lld s\n", key.c_str(), run.done, run.calls, seconds);
        ++m_drawn;
    }
    std::fflush(stderr);
}

}  // namespace interop
