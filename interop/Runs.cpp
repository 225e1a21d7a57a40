#include "Runs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace interop {
namespace {

using Clock = std::chrono::steady_clock;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

off_t FileSize(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_size : 0;
}

struct Pipe {
    int read = -1, write = -1;
    bool Open() {
        int fds[2];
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

// The environment of velt-interop with the run's own trace and report files.
std::vector<std::string> RunEnvironment(const std::string& trace, const std::string& report) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "VELT_TRACE=", 11) == 0 || std::strncmp(*entry, "VELT_REPORT=", 12) == 0) continue;
        env.emplace_back(*entry);
    }
    env.push_back("VELT_TRACE=" + trace);
    env.push_back("VELT_REPORT=" + report);
    return env;
}

struct Process {
    bool started = false;
    bool exited = false;
    bool stalled = false;
    std::string out;
    std::string err;
};

// Runs `program` with `argv`; answers its key wait with a newline; ends it when neither
// its output nor the report file has grown for `stallSeconds`.
Process Run(const std::string& program, const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& report, double stallSeconds) {
    Process process;
    Pipe in, out, err;
    if (!in.Open() || !out.Open() || !err.Open()) return process;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.read, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write, 1);
    posix_spawn_file_actions_adddup2(&actions, err.write, 2);
    std::vector<std::string> args = argv, vars = env;
    std::vector<char*> argp, envp;
    for (std::string& arg : args) argp.push_back(arg.data());
    argp.push_back(nullptr);
    for (std::string& var : vars) envp.push_back(var.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Pipe::Close(in.read);
    Pipe::Close(out.write);
    Pipe::Close(err.write);
    if (failed != 0) return process;
    process.started = true;
    // The pipe holds the newline until the client reads it.
    const ssize_t ignored = ::write(in.write, "\n", 1);
    (void)ignored;
    Pipe::Close(in.write);

    auto lastProgress = Clock::now();
    off_t reportSize = 0;
    const auto stall = std::chrono::duration<double>(stallSeconds);
    while (out.read >= 0 || err.read >= 0) {
        pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
        const int ready = ::poll(fds, 2, 200);
        if (ready < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                (i == 0 ? process.out : process.err).append(buffer, static_cast<size_t>(got));
                lastProgress = Clock::now();
            } else if (got == 0 || errno != EINTR) {
                Pipe::Close(i == 0 ? out.read : err.read);
            }
        }
        const off_t size = FileSize(report);
        if (size != reportSize) {
            reportSize = size;
            lastProgress = Clock::now();
        }
        if (Clock::now() - lastProgress > stall) {
            process.stalled = true;
            ::kill(pid, SIGKILL);
            break;
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    process.exited = !process.stalled && WIFEXITED(status);
    return process;
}

// The value of one JSON string starting at `at` (its opening quote); false when malformed.
bool ParseJsonString(const std::string& text, size_t& at, std::string& value) {
    if (at >= text.size() || text[at] != '"') return false;
    value.clear();
    for (++at; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            ++at;
            return true;
        }
        if (c != '\\') {
            value += c;
            continue;
        }
        if (++at >= text.size()) return false;
        switch (text[at]) {
            case 'n':
                value += '\n';
                break;
            case 't':
                value += '\t';
                break;
            case 'r':
                value += '\r';
                break;
            case 'b':
                value += '\b';
                break;
            case 'f':
                value += '\f';
                break;
            case 'u': {
                if (at + 4 >= text.size()) return false;
                unsigned code = 0;
                for (int i = 1; i <= 4; ++i) {
                    const char h = text[at + static_cast<size_t>(i)];
                    code <<= 4;
                    if (h >= '0' && h <= '9')
                        code |= static_cast<unsigned>(h - '0');
                    else if (h >= 'a' && h <= 'f')
                        code |= static_cast<unsigned>(h - 'a' + 10);
                    else if (h >= 'A' && h <= 'F')
                        code |= static_cast<unsigned>(h - 'A' + 10);
                    else
                        return false;
                }
                at += 4;
                if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
                if (code < 0x80) {
                    value += static_cast<char>(code);
                } else if (code < 0x800) {
                    value += static_cast<char>(0xC0 | (code >> 6));
                    value += static_cast<char>(0x80 | (code & 0x3F));
                } else {
                    value += static_cast<char>(0xE0 | (code >> 12));
                    value += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    value += static_cast<char>(0x80 | (code & 0x3F));
                }
                break;
            }
            default:
                value += text[at];
        }
    }
    return false;
}

// A flat JSON object of strings and numbers; false when the line is none.
bool ParseFlatObject(const std::string& line, std::vector<std::pair<std::string, std::string>>& fields) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '{') return false;
    ++at;
    while (at < line.size()) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos) return false;
        if (line[at] == '}') return true;
        if (line[at] == ',') ++at;
        at = line.find_first_not_of(" \t", at);
        std::string key, value;
        if (at == std::string::npos || !ParseJsonString(line, at, key)) return false;
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos || line[at] != ':') return false;
        at = line.find_first_not_of(" \t", at + 1);
        if (at == std::string::npos) return false;
        if (line[at] == '"') {
            if (!ParseJsonString(line, at, value)) return false;
        } else {
            const size_t end = line.find_first_of(",} \t", at);
            if (end == std::string::npos) return false;
            value = line.substr(at, end - at);
            at = end;
        }
        fields.emplace_back(std::move(key), std::move(value));
    }
    return false;
}

}  // namespace

std::vector<ReportedOperation> ParseReport(const std::string& text) {
    std::vector<ReportedOperation> reported;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::pair<std::string, std::string>> fields;
        if (!ParseFlatObject(line, fields)) continue;
        ReportedOperation operation;
        bool hasVerdict = false;
        for (const auto& [key, value] : fields) {
            if (key == "operation") operation.operation = value;
            if (key == "soapAction") operation.soapAction = value;
            if (key == "reason") operation.reason = value;
            if (key == "verdict") {
                hasVerdict = true;
                operation.ok = value == "ok";
            }
        }
        if (hasVerdict) reported.push_back(std::move(operation));
    }
    return reported;
}

std::vector<PrintedCall> ParseOutput(const std::string& out) {
    std::vector<PrintedCall> calls;
    std::vector<bool> sawVerdict;
    std::istringstream lines(out);
    std::string line;
    const std::string invoking = "invoking ";
    while (std::getline(lines, line)) {
        if (line.compare(0, invoking.size(), invoking) == 0 && line.size() > invoking.size() + 3 &&
            line.compare(line.size() - 3, 3, "...") == 0) {
            calls.push_back({line.substr(invoking.size(), line.size() - invoking.size() - 3), true});
            sawVerdict.push_back(false);
        } else if (!calls.empty() && (line == "successful" || line == "failed")) {
            sawVerdict.back() = true;
            if (line == "failed") calls.back().successful = false;
        }
    }
    for (size_t i = 0; i < calls.size(); ++i)
        if (!sawVerdict[i]) calls[i].successful = false;
    return calls;
}

std::vector<Cell> JudgeCells(const ClientInfo& client, const std::vector<ReportedOperation>& reported,
                             const std::vector<PrintedCall>& printed, std::vector<std::vector<size_t>>& linesOf) {
    std::vector<Cell> cells(client.operations.size());
    linesOf.assign(cells.size(), {});
    size_t r = 0, p = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        const std::string& operation = client.operations[i];
        const bool wasPrinted = p < printed.size() && printed[p].operation == operation;
        const bool successful = wasPrinted && printed[p].successful;
        if (wasPrinted) ++p;
        // A call may be more than one operation (echoStringArray is two); one that failed
        // before it was named is taken for this call.
        std::vector<size_t>& lines = linesOf[i];
        while (r < reported.size() && (reported[r].operation == operation || reported[r].operation.empty())) {
            lines.push_back(r);
            if (reported[r++].operation.empty()) break;
        }
        Cell& cell = cells[i];
        if (!wasPrinted && lines.empty()) continue;
        cell.verdict = Verdict::Failed;
        const auto failed = std::find_if(lines.begin(), lines.end(), [&](size_t line) { return !reported[line].ok; });
        if (lines.empty()) {
            cell.reason = "the runtime reported nothing of this call";
        } else if (failed != lines.end()) {
            cell.reason = reported[*failed].reason.empty() ? "no reason given" : reported[*failed].reason;
            if (successful) cell.reason += " (yet the client printed successful)";
        } else if (!wasPrinted) {
            cell.reason = "the client printed nothing of this call";
        } else if (!successful) {
            cell.reason = "the reply was read, but the client judged the echoed value wrong";
        } else {
            cell.verdict = Verdict::Ok;
        }
    }
    return cells;
}

std::vector<std::string> SplitTrace(const std::string& trace) {
    std::vector<std::string> pieces;
    const std::string marker = "\n==== verdict ";
    size_t start = 0;
    for (size_t at = trace.find(marker); at != std::string::npos; at = trace.find(marker, at + 1)) {
        size_t end = trace.find('\n', at + 1);
        end = end == std::string::npos ? trace.size() : end + 1;
        pieces.push_back(trace.substr(start, end - start));
        start = end;
        at = end - 1;
    }
    return pieces;
}

RunResult RunClient(const ClientInfo& client, const std::string& program, const Endpoint& endpoint,
                    const std::string& root, const std::string& folder, double stallSeconds) {
    RunResult result;
    result.cells.resize(client.operations.size());
    const std::string dir = root + "/" + folder;
    const std::string trace = dir + "/trace.txt";
    const std::string report = dir + "/report.jsonl";
    // Nothing of an earlier run into the same folder may pass for this one's.
    ::unlink(trace.c_str());
    ::unlink(report.c_str());
    for (const std::string& operation : client.operations) ::unlink((dir + "/" + operation + ".txt").c_str());
    const auto started = Clock::now();
    const Process process =
        Run(program, {program, endpoint.host, endpoint.port}, RunEnvironment(trace, report), report, stallSeconds);
    result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (!process.started) {
        result.problem = "could not start " + program;
        return result;
    }
    WriteFile(dir + "/output.txt", process.out + process.err);
    result.completed = process.exited;
    if (process.stalled) {
        char text[64];
        std::snprintf(text, sizeof text, "ended after %.0f s without progress", stallSeconds);
        result.problem = text;
    } else if (!process.exited) {
        result.problem = "ended by a signal";
    }

    const std::vector<ReportedOperation> reported = ParseReport(ReadFile(report));
    std::vector<std::vector<size_t>> linesOf;
    result.cells = JudgeCells(client, reported, ParseOutput(process.out), linesOf);
    // The trace has one verdict line per report line, in the same order.
    const std::vector<std::string> pieces = SplitTrace(ReadFile(trace));
    for (size_t i = 0; i < result.cells.size(); ++i) {
        std::string exchange;
        for (size_t line : linesOf[i])
            if (line < pieces.size()) exchange += pieces[line];
        if (exchange.empty()) continue;
        const std::string name = client.operations[i] + ".txt";
        if (WriteFile(dir + "/" + name, exchange)) result.cells[i].exchange = folder + "/" + name;
    }
    return result;
}

}  // namespace interop
