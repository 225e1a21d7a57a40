/*
 * Starts a program as a child process and follows it until it ends or has to be ended. Its
 * standard streams are pipes: a newline waits on its input, and one loop collects both outputs
 * while checking the interrupt flag, the size of the report file and the time since the last
 * progress. The loop is left when both output pipes are closed or when a check kills the child,
 * and the child is then waited for before the result is returned.
 */
#include "WatchedProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "Files.h"

namespace interop {
namespace {

using Clock = std::chrono::steady_clock;

// A missing file has size 0, the same as the loop's starting value, so a report not yet created
// does not count as progress.
off_t FileSize(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_size : 0;
}

// Owns both ends of a pipe. Close sets the descriptor to -1, so an end closed early is not closed
// again by the destructor, and every early return releases what is still open.
struct Pipe {
    int read = -1, write = -1;
    bool Open() {
        int fds[2];
        // O_CLOEXEC keeps these descriptors out of children that other threads start meanwhile.
        // The copies that dup2 makes as 0, 1 and 2 do not carry the flag, so the child keeps
        // those.
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
    static void Close(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    ~Pipe() {
        Close(read);
        Close(write);
    }
};

}  // namespace

ChildResult RunWatched(const std::string& program, const std::vector<std::string>& argv,
                       const std::vector<std::string>& env, const Watch& watch) {
    ChildResult result;
    Pipe in, out, err;
    if (!in.Open() || !out.Open() || !err.Open()) {
        result.startError = errno;
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.read, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write, 1);
    posix_spawn_file_actions_adddup2(&actions, err.write, 2);
    // Its own process group, so that a Ctrl-C on the terminal reaches velt-interop alone,
    // which then ends the child and reports what it did.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    // posix_spawn wants writable strings in arrays ended by a null pointer. The copies supply them
    // and must stay unchanged until the call, as argp and envp point into them.
    std::vector<std::string> args = argv, vars = env;
    std::vector<char*> argp, envp;
    for (std::string& arg : args) argp.push_back(arg.data());
    argp.push_back(nullptr);
    for (std::string& var : vars) envp.push_back(var.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, argp.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up the child's ends: as long as it held a write end itself, reading
    // would never reach the end of the output.
    Pipe::Close(in.read);
    Pipe::Close(out.write);
    Pipe::Close(err.write);
    if (failed != 0) {
        // posix_spawn returns its error number instead of setting errno.
        result.startError = failed;
        return result;
    }
    result.started = true;
    // The pipe holds the newline until the client reads it.
    const ssize_t ignored = ::write(in.write, "\n", 1);
    (void)ignored;
    // After the newline the child finds the end of its input, so a further read does not wait.
    Pipe::Close(in.write);

    auto lastProgress = Clock::now();
    off_t reportSize = 0;
    const auto stall = std::chrono::duration<double>(watch.stallSeconds);
    bool ended = false;
    // `ended` protects the reason given here; otherwise the SIGKILL would be taken below for a
    // signal from elsewhere.
    auto end = [&](Ending why) {
        result.ending = why;
        ended = true;
        ::kill(pid, SIGKILL);
    };
    while (out.read >= 0 || err.read >= 0) {
        pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
        // The 100 ms limit lets the checks below run even while the child is silent. A pipe
        // already closed is -1 here, which poll passes over.
        const int ready = ::poll(fds, 2, 100);
        if (ready < 0 && errno != EINTR) break;
        for (int i = 0; ready > 0 && i < 2; ++i) {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(got));
                lastProgress = Clock::now();
            } else if (got == 0 || errno != EINTR) {
                // A read of 0 means that no write end is open any more. Data left in a hung-up
                // pipe is still read first, one buffer per round.
                Pipe::Close(i == 0 ? out.read : err.read);
            }
        }
        if (watch.interrupted != nullptr && *watch.interrupted) {
            end(Ending::Interrupted);
            break;
        }
        const off_t size = FileSize(watch.reportPath);
        // Any change of size counts as progress, not only growth.
        if (size != reportSize) {
            reportSize = size;
            lastProgress = Clock::now();
            if (watch.onReport && !watch.onReport(FileText(watch.reportPath))) {
                end(Ending::Stopped);
                break;
            }
        }
        // Output and report share one clock: with a limit of 20 s, output at 5 s and a report line
        // at 12 s, the child is ended shortly after 32 s.
        if (Clock::now() - lastProgress > stall) {
            end(Ending::Stalled);
            break;
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Exited is the default and also covers an exit code other than 0.
    if (!ended && !WIFEXITED(status)) result.ending = Ending::Signalled;
    return result;
}

}  // namespace interop
