/*
 * Starts a program with posix_spawn, gathers its output through pipes and waits for its end
 * through a process descriptor. Spawn sets up the descriptors, ReadUntil drains both pipes into
 * strings, and WaitUntil hands over to Reap, which records how the child ended. A descriptor of -1
 * means closed or not captured throughout, and poll skips such entries. Output should be read to
 * its end before waiting, as RunProgram does, because a child blocked on a full pipe does not
 * exit.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

extern char** environ;

namespace velt::test {
namespace {

// Keyed by the name before '=', so a later entry replaces an earlier one: LANG=C in the
// environment and LANG=en in `extra` leave only LANG=en.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
    std::map<std::string, std::string> byName;
    auto add = [&byName](const std::string& entry) { byName[entry.substr(0, entry.find('='))] = entry; };
    for (char** e = environ; *e; ++e) add(*e);
    for (const std::string& entry : extra) add(entry);
    std::vector<std::string> merged;
    for (auto& [name, entry] : byName) merged.push_back(entry);
    return merged;
}

// The pointers lead into `texts`, which must outlive them unchanged. The closing null is how exec
// finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Never negative, because poll takes a negative timeout as no limit. Past the deadline it gives 0,
// which makes poll check once and return.
int MillisecondsUntil(ChildProcess::Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ChildProcess::Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Points the child's `target` descriptor at a new pipe's write end, or at /dev/null; the
// read end, or -1.
int Redirect(posix_spawn_file_actions_t& actions, int target, bool capture, std::vector<int>& writeEnds) {
    int ends[2];
    if (!capture || pipe2(ends, O_CLOEXEC) != 0) {
        posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_WRONLY, 0);
        return -1;
    }
    // The copy made by dup2 lacks close-on-exec, so the child keeps `target` while both original
    // pipe ends vanish at exec.
    posix_spawn_file_actions_adddup2(&actions, ends[1], target);
    writeEnds.push_back(ends[1]);
    return ends[0];
}

}  // namespace

ChildProcess::ChildProcess(const std::string& path, const std::vector<std::string>& argv, const Options& options) {
    Spawn(path, argv, options);
}

void ChildProcess::Spawn(const std::string& path, const std::vector<std::string>& argv, const Options& options) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<int> writeEnds;
    m_outFd = Redirect(actions, 1, options.captureOut, writeEnds);
    m_errFd = Redirect(actions, 2, options.captureErr, writeEnds);

    // An ignored disposition survives exec, which is how a shell's background job gets it.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    if (options.sigintIgnored) sigaction(SIGINT, &ignore, &previous);
    std::vector<std::string> args = argv;
    std::vector<std::string> environment = MergedEnvironment(options.env);
    // Both functions share one signature, so only the lookup of `path` differs.
    const auto spawn = options.searchPath ? posix_spawnp : posix_spawn;
    const int failed =
        spawn(&m_pid, path.c_str(), &actions, nullptr, Pointers(args).data(), Pointers(environment).data());
    // The disposition belongs to the whole test process, so it is put back as soon as the child
    // has inherited it.
    if (options.sigintIgnored) sigaction(SIGINT, &previous, nullptr);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write ends, or reading would never meet end of file after the child
    // exits.
    for (int fd : writeEnds) close(fd);

    // posix_spawn returns the error number itself and does not report through errno. The pid is
    // reset since its value is unspecified after a failure, and started() depends on it.
    if (failed != 0) {
        m_pid = -1;
        m_startError = "cannot start " + path + ": " + std::strerror(failed);
        CloseFd(m_outFd);
        CloseFd(m_errFd);
        return;
    }
    m_pidFd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
}

ChildProcess::~ChildProcess() {
    // An unreaped child keeps its pid, so the kill cannot hit another process. After Reap the
    // number may be reused, which is why m_ended guards it here and in Signal.
    if (started() && !m_ended) {
        kill(m_pid, SIGKILL);
        Reap();
    }
    CloseFd(m_outFd);
    CloseFd(m_errFd);
    CloseFd(m_pidFd);
}

bool ChildProcess::ReadUntil(Clock::time_point deadline, const std::function<bool()>& enough) {
    // Pointers to the members, so that closing a pipe below also marks it closed in the object.
    int* fds[2] = {&m_outFd, &m_errFd};
    std::string* sinks[2] = {&m_out, &m_err};
    for (;;) {
        // Tested before the check for closed pipes, so output that came just before end of file
        // still counts.
        if (enough && enough()) return true;
        pollfd ready[2] = {{m_outFd, POLLIN, 0}, {m_errFd, POLLIN, 0}};
        if (m_outFd < 0 && m_errFd < 0) return !enough;
        const int polled = poll(ready, 2, MillisecondsUntil(deadline));
        if (polled == 0) return false;
        if (polled < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (int i = 0; i < 2; ++i) {
            // A hangup can arrive with data still in the pipe; reading goes on until read returns
            // 0, and only then is the end closed.
            if (!(ready[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[65536];
            const ssize_t got = read(*fds[i], buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                CloseFd(*fds[i]);
            }
        }
    }
}

// m_out is never trimmed, so once a line has arrived, later calls return true at once.
bool ChildProcess::ReadLine(Clock::time_point deadline) {
    return ReadUntil(deadline, [this] { return m_out.find('\n') != std::string::npos; });
}

void ChildProcess::Signal(int signal) const {
    if (started() && !m_ended) kill(m_pid, signal);
}

bool ChildProcess::WaitUntil(Clock::time_point deadline) {
    if (!started() || m_ended) return m_ended;
    // The process descriptor becomes readable when the child ends: no polling in steps.
    pollfd ending{m_pidFd, POLLIN, 0};
    // The time left is worked out anew after each interruption, so signals do not extend the wait.
    while (poll(&ending, 1, MillisecondsUntil(deadline)) < 0 && errno == EINTR) {
    }
    if (!(ending.revents & POLLIN)) return false;
    Reap();
    return true;
}

void ChildProcess::Reap() {
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_ended = true;
    // Left empty when a signal ended the child.
    if (WIFEXITED(status)) m_exitCode = WEXITSTATUS(status);
}

ProgramResult RunProgram(const std::string& path, const std::vector<std::string>& argv,
                         const std::vector<std::string>& env, std::chrono::seconds limit) {
    ChildProcess child(path, argv, {env});
    ProgramResult result;
    if (!child.started()) {
        result.err = child.startError();
        return result;
    }
    const auto deadline = ChildProcess::Clock::now() + limit;
    // Both steps share one deadline, so `limit` covers the whole run. A child that closes its
    // outputs but keeps running still times out, in the second step.
    result.timedOut = !child.ReadUntil(deadline) || !child.WaitUntil(deadline);
    if (result.timedOut) {
        child.Signal(SIGKILL);
        child.WaitUntil(ChildProcess::Clock::now() + std::chrono::seconds(10));
    } else {
        // Death by a signal gives no exit code and is reported as -1 too, but with timedOut false.
        result.exitCode = child.exitCode().value_or(-1);
    }
    result.out = child.out();
    result.err = child.err();
    return result;
}

}  // namespace velt::test
