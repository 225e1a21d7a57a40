// A program started as a child process, as a tester would start it: standard input at end of
// input, standard output and standard error each captured or dropped. Every wait has a
// deadline; the child is killed and reaped when the object goes, if it has not ended by then.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velt::test {

class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        std::vector<std::string> env;  // "NAME=value" entries over the test's environment
        bool captureOut = true;        // otherwise to /dev/null
        bool captureErr = true;
        bool sigintIgnored = false;  // as a shell starts a background job
        bool searchPath = false;     // look `path` up in PATH, as a shell would
    };

    // Starts `path` with the argument vector `argv` (argv[0] included, as the program sees it).
    ChildProcess(const std::string& path, const std::vector<std::string>& argv, const Options& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }
    // Why it did not start; empty when it did.
    const std::string& startError() const { return m_startError; }
    pid_t pid() const { return m_pid; }

    // Reads the captured outputs until `enough` holds, both are closed, or the deadline;
    // whether `enough` held (or, without one, both closed).
    bool ReadUntil(Clock::time_point deadline, const std::function<bool()>& enough = nullptr);
    // Reads until standard output holds a whole line; false when none came in time.
    bool ReadLine(Clock::time_point deadline);
    // Everything read so far.
    const std::string& out() const { return m_out; }
    const std::string& err() const { return m_err; }

    void Signal(int signal) const;
    // Waits for the end until the deadline; false when the child still runs then.
    bool WaitUntil(Clock::time_point deadline);
    // Whether it ended, and its exit code if it ended by exiting (not by a signal).
    bool ended() const { return m_ended; }
    std::optional<int> exitCode() const { return m_exitCode; }

private:
    void Spawn(const std::string& path, const std::vector<std::string>& argv, const Options& options);
    void Reap();

    pid_t m_pid = -1;
    int m_pidFd = -1;
    int m_outFd = -1;
    int m_errFd = -1;
    std::string m_out;
    std::string m_err;
    std::string m_startError;
    bool m_ended = false;
    std::optional<int> m_exitCode;
};

// A whole run of a program to its end: what it printed and how it ended.
struct ProgramResult {
    std::string out;
    std::string err;
    int exitCode = -1;      // -1 when the program did not exit by itself
    bool timedOut = false;  // killed after the time limit
};

// Runs `path` with `argv` (argv[0] included), the environment of the test plus `env`
// ("NAME=value" entries, which override), standard input at end of input, and waits for
// its end at most `limit`.
ProgramResult RunProgram(const std::string& path, const std::vector<std::string>& argv,
                         const std::vector<std::string>& env = {},
                         std::chrono::seconds limit = std::chrono::seconds(120));

}  // namespace velt::test
