/*
 * Runs a child process as the native shell and exchanges JSON lines with it over two pipes. The
 * main thread queues calls in an outbox that the writer thread empties into the child's input; the
 * reader thread cuts the child's output into lines, parses them and queues them in an inbox that
 * the main thread drains. One mutex guards both queues and the flags the threads leave for each
 * other. The threads only record a failed write or the end of the output; the main thread's update
 * turns that into a verdict.
 */
#include "platform/services/ScriptedShell.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/engine/JsonFile.h"
#include "platform/engine/Log.h"

extern char** environ;

namespace services {

using Json = nlohmann::json;

// Walks the bytes once, building `word`. Quoted and bare pieces that touch join: a'b c'd gives the
// single word ab cd. `inWord` is kept apart from the text so that '' still yields an empty word.
engine::Result<std::vector<std::string>> splitShellCommand(std::string_view command) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        // The cast keeps bytes of UTF-8 text, which may be negative as char, from being taken for
        // control characters.
        if (static_cast<unsigned char>(c) < 0x20 && c != ' ' && c != '\t') {
            return engine::makeError("the shell command holds a control character at byte " + std::to_string(i));
        }
        if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else if (c == '\'') {
            const std::size_t end = command.find('\'', i + 1);
            if (end == std::string_view::npos) return engine::makeError("the shell command leaves a ' open");
            word.append(command.substr(i + 1, end - i - 1));
            i = end;
            inWord = true;
        } else if (c == '"') {
            std::size_t j = i + 1;
            for (; j < command.size() && command[j] != '"'; ++j) {
                // Steps onto the escaped character, so an escaped quote is added below and does
                // not end the loop. Before other characters the backslash itself is kept.
                if (command[j] == '\\' && j + 1 < command.size() && (command[j + 1] == '"' || command[j + 1] == '\\')) ++j;
                word += command[j];
            }
            if (j >= command.size()) return engine::makeError("the shell command leaves a \" open");
            i = j;
            inWord = true;
        } else if (c == '\\') {
            if (i + 1 >= command.size()) return engine::makeError("the shell command ends in a backslash");
            word += command[++i];
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    if (words.empty()) return engine::makeError("the shell command is empty");
    return words;
}

engine::Result<ShellMessage> parseShellLine(std::string_view line) {
    // Measured on the raw text, so a line nested too deeply is refused before a document is built
    // from it.
    if (engine::jsonNestingDepth(line, kMaxShellLineDepth) > kMaxShellLineDepth) {
        return engine::makeError("it nests deeper than " + std::to_string(kMaxShellLineDepth) + " levels");
    }
    // With exceptions turned off, a syntax error comes back as a discarded value; an exception
    // leaving the reader thread would end the game.
    const Json doc = Json::parse(line, nullptr, false);
    if (doc.is_discarded()) return engine::makeError("it is not JSON");
    if (!doc.is_object()) return engine::makeError("it is not a JSON object");
    ShellMessage message;
    bool hasMethod = false;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (it.key() == "method") {
            if (!it->is_string()) return engine::makeError("\"method\" is not a text");
            message.method = it->get<std::string>();
            hasMethod = true;
        } else if (it.key() == "argument") {
            // A text goes to `argument` unchanged, an object as its JSON text, a list to `list`;
            // null leaves both empty, as does leaving the key out.
            if (it->is_string()) {
                message.argument = it->get<std::string>();
            } else if (it->is_object()) {
                message.argument = it->dump();  // a channel configuration written as JSON, not as a quoted text
            } else if (it->is_array()) {
                for (const Json& text : *it) {
                    if (!text.is_string()) return engine::makeError("\"argument\" is a list that holds something other than texts");
                    message.list.push_back(text.get<std::string>());
                }
            } else if (!it->is_null()) {
                return engine::makeError("\"argument\" is not a text, an object or a list of texts");
            }
        } else {
            return engine::makeError("it has an unknown key \"" + it.key() + "\"");
        }
    }
    if (!hasMethod) return engine::makeError("it has no \"method\"");
    if (message.method.empty() || message.method.size() > kMaxShellMethodBytes) {
        return engine::makeError("\"method\" is empty or longer than " + std::to_string(kMaxShellMethodBytes) + " bytes");
    }
    for (const char c : message.method) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return engine::makeError("\"method\" is not a method name (letters, digits, _)");
    }
    return message;
}

// Line breaks inside the texts are escaped, so the only newline is the one added at the end. Bytes
// that are not UTF-8 are replaced, since the default handler would throw.
std::string shellCallLine(const ShellCall& call) {
    Json line = {{"method", call.method}, {"parameter", call.parameter ? Json(*call.parameter) : Json(nullptr)}};
    return line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

namespace {

/// A line as the log may show it: at most 80 bytes, control bytes as '?'.
std::string printable(std::string_view line) {
    std::string out(line.substr(0, 80));
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    if (line.size() > 80) out += "…";
    return out;
}

std::string describeStatus(int status) {
    if (WIFEXITED(status)) return "it exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "it was ended by signal " + std::to_string(WTERMSIG(status));
    return "it ended";
}

}  // namespace

ScriptedShell::ScriptedShell(ScriptedShellSettings settings) : settings_(std::move(settings)) {}

// An error return after the shell object is made destroys one that has no process, threads or
// descriptors yet, so its destructor has nothing to end and the pipes are closed here by hand.
engine::Result<std::unique_ptr<ScriptedShell>> ScriptedShell::start(ScriptedShellSettings settings) {
    if (settings.argv.empty()) return engine::makeError("the scripted shell needs a command");
    if (settings.label.empty()) settings.label = settings.argv.front();
#ifdef __EMSCRIPTEN__
    // A page starts no processes: the embedded shell answers instead.
    return engine::makeError("cannot start the scripted shell '" + settings.label + "': the browser runs no other programs");
#else
    std::unique_ptr<ScriptedShell> shell(new ScriptedShell(std::move(settings)));
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return engine::systemError("cannot make a pipe for the scripted shell", "", errno);
    if (::pipe2(out, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(in[0]);
        ::close(in[1]);
        return engine::systemError("cannot make a pipe for the scripted shell", "", error);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Actions run in the order they were added, so the pipe ends are already on 0 and 1 when
    // everything from 3 up is closed.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);  // the game's files stay the game's
#endif
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // The signal mask and ignored signals would pass from the game to the child; it starts with
    // nothing blocked and the default SIGPIPE.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv;
    for (std::string& word : shell->settings_.argv) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(in[0]);
    ::close(out[1]);
    // The child's ends are closed whatever the outcome: while the game held them, a dead child
    // would neither fail our writes nor end our reads. posix_spawnp returns its error number
    // directly.
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return engine::makeError("cannot start the scripted shell '" + shell->settings_.label + "': " + std::strerror(spawned));
    }
    // Set before the threads start, as they read the descriptors without the lock.
    shell->pid_ = pid;
    shell->toChild_ = in[1];
    shell->fromChild_ = out[0];
    shell->reader_ = std::thread([raw = shell.get()] { raw->readLoop(); });
    shell->writer_ = std::thread([raw = shell.get()] { raw->writeLoop(); });
    engine::logInfo("Scripted shell '" + shell->settings_.label + "' started (process " + std::to_string(pid) + ")");
    return shell;
#endif
}

// The order matters: the flag and the wake-ups release threads waiting on a condition, and ending
// the child releases a writer blocked on a full pipe, which a join before that could wait on
// forever. The reader polls `fromChild_`, so it is closed only after the join.
ScriptedShell::~ScriptedShell() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    room_.notify_all();
    work_.notify_all();
    stopChild();
    if (writer_.joinable()) writer_.join();
    if (reader_.joinable()) reader_.join();
    if (fromChild_ >= 0) ::close(fromChild_);
}

// Escalates while the child lives: about 500 ms of waiting, SIGTERM and another 500 ms, then
// SIGKILL. A reaped child is left alone, for its process id may have been given out anew.
void ScriptedShell::stopChild() {
    if (pid_ <= 0 || reaped_) return;
    // The writer closes the child's input when it stops; a well-behaved shell ends on that.
    auto waitFor = [this](int milliseconds) {
        for (int waited = 0; waited <= milliseconds; waited += 10) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                exitStatus_ = status;
                return true;
            }
            ::usleep(10'000);
        }
        return false;
    };
    if (waitFor(500)) return;
    ::kill(pid_, SIGTERM);
    if (waitFor(500)) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    exitStatus_ = status;
}

void ScriptedShell::writeLoop() {
    // A write to a shell that has gone fails with EPIPE instead of ending the game by SIGPIPE;
    // the signal stays pending on this thread and is dropped with it.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return stop_ || !outbox_.empty(); });
        // Tested before the queue, so at shutdown the remaining calls are not written.
        if (stop_) break;
        const std::string line = std::move(outbox_.front());
        outbox_.pop_front();
        // Noted before the lock is let go: the write may block for long, and update() measures the
        // stall from this moment while staying free to take the mutex.
        writerBusy_ = true;
        writerBusySince_ = std::chrono::steady_clock::now();
        lock.unlock();
        bool failed = false;
        for (std::size_t done = 0; done < line.size();) {
            // A pipe may take only part of a line: if 60 of 100 bytes go in, the next round writes
            // the last 40.
            const ssize_t n = ::write(toChild_, line.data() + done, line.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                failed = true;
                break;
            }
            done += static_cast<std::size_t>(n);
            bytesWritten_.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
        }
        lock.lock();
        writerBusy_ = false;
        if (failed) {
            writeFailed_ = true;
            break;
        }
    }
    ::close(toChild_);  // with mutex_ held: update() looks at the pipe through it
    toChild_ = -1;
}

// Bytes written minus bytes still in the pipe is what the child has read. With 300 written and 120
// unread the mark is 180; if it is still 180 more than `stallSeconds` later, the answer is true.
// An empty pipe or any change restarts the clock.
bool ScriptedShell::leftInputUnread(std::chrono::steady_clock::time_point now) {
    int unread = 0;
    if (toChild_ < 0 || ::ioctl(toChild_, FIONREAD, &unread) != 0) return false;
    // The count may lag a write that has just filled the pipe: that reads as progress, which
    // only delays the verdict by a frame.
    const std::int64_t readSoFar = static_cast<std::int64_t>(bytesWritten_.load(std::memory_order_relaxed)) - unread;
    if (unread == 0 || readSoFar != bytesReadMark_) {
        bytesReadMark_ = readSoFar;
        bytesReadMarkAt_ = now;
        return false;
    }
    return std::chrono::duration<double>(now - bytesReadMarkAt_).count() > settings_.stallSeconds;
}

// Cuts the stream into lines however the reads split it, keeping an unfinished line in `partial`.
// `number` counts skipped and blank lines too, so logged numbers match the child's output.
void ScriptedShell::readLoop() {
    std::string partial;
    bool skipping = false;
    std::uint64_t number = 0;
    char buffer[4096];
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
        }
        pollfd fd{fromChild_, POLLIN, 0};
        // The 100 ms limit lets the loop look at `stop_` again when the child is silent.
        const int ready = ::poll(&fd, 1, 100);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) continue;
        const ssize_t n = ready < 0 ? -1 : ::read(fromChild_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A last line without a newline still counts, and it is handled before `outputEnded_`
            // is set, so update() does not see the end ahead of it.
            if (!partial.empty() && !skipping) handleLine(partial, ++number);
            std::lock_guard lock(mutex_);
            outputEnded_ = true;
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c == '\n') {
                ++number;
                if (!skipping) handleLine(partial, number);
                partial.clear();
                skipping = false;
            } else if (!skipping) {
                partial += c;
                // The limit itself is allowed: with 65536 the 65537th byte drops the line. Bytes
                // are then thrown away until the newline, so an endless line cannot grow the
                // buffer.
                if (partial.size() > settings_.maxLineBytes) {
                    engine::logError("Scripted shell '" + settings_.label + "': line " + std::to_string(number + 1) + " is longer than " +
                                     std::to_string(settings_.maxLineBytes) + " bytes; it is skipped");
                    partial.clear();
                    partial.shrink_to_fit();
                    skipping = true;
                }
            }
        }
    }
}

void ScriptedShell::handleLine(std::string& line, std::uint64_t number) {
    {
        std::lock_guard lock(mutex_);
        linesRead_ = number;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) return;  // blank lines are allowed
    auto message = parseShellLine(line);
    if (!message) {
        engine::logError("Scripted shell '" + settings_.label + "': line " + std::to_string(number) + " is not a callback (" +
                         message.error().message + "): " + printable(line));
        return;
    }
    std::unique_lock lock(mutex_);
    // The wait gives up the mutex, so update() can make room. Shutdown ends it too, and the
    // message is then dropped.
    room_.wait(lock, [this] { return stop_ || inbox_.size() < settings_.maxQueuedCallbacks; });
    if (stop_) return;
    inbox_.push_back(std::move(*message));
}

// Only queues, so it does not wait for the pipe. The outbox limit is checked in update(), not
// here.
void ScriptedShell::call(const ShellCall& call) {
    {
        std::lock_guard lock(mutex_);
        if (gone_) return;
        outbox_.push_back(shellCallLine(call));
    }
    work_.notify_one();
}

// The first reason stands; later ones are ignored. Callbacks already in the inbox are kept, unlike
// the calls in the outbox.
void ScriptedShell::markGone(std::string reason, bool kill) {
    if (gone_) return;
    gone_ = true;
    goneReason_ = std::move(reason);
    outbox_.clear();
    if (kill && pid_ > 0 && !reaped_) ::kill(pid_, SIGKILL);  // unblocks a writer stuck on a full pipe
}

// Callbacks go out before the `gone_` test, so those queued when the shell was given up still
// arrive in later frames. Below it one branch is taken a frame, and the end of the output is
// weighed only once the inbox is empty.
void ScriptedShell::update(double, bool, std::size_t max, std::vector<ShellMessage>& out) {
    std::lock_guard lock(mutex_);
    std::size_t moved = 0;
    while (!inbox_.empty() && moved < max) {
        out.push_back(std::move(inbox_.front()));
        inbox_.pop_front();
        ++moved;
    }
    if (moved > 0) room_.notify_all();
    if (gone_) return;
    const auto now = std::chrono::steady_clock::now();
    if (writeFailed_ && !outputEnded_) {
        // A shell that exits fails our next write before the reader has taken in the last lines it
        // wrote: those still count, so its output is given half a second to end.
        if (!writeFailSeen_) {
            writeFailSeen_ = true;
            writeFailedAt_ = now;
        }
        if (std::chrono::duration<double>(now - writeFailedAt_).count() > 0.5) markGone("it stopped reading its input", true);
    } else if (moved > 0) {
        // A shell still sending callbacks is alive: while its output waits for us (the queue
        // takes a bounded number a frame) it may well not read its input.
        bytesReadMark_ = -1;
    } else if ((writerBusy_ && std::chrono::duration<double>(now - writerBusySince_).count() > settings_.stallSeconds) ||
               leftInputUnread(now)) {
        markGone("it left a call unread for more than " + Json(settings_.stallSeconds).dump() + " s", true);
    } else if (outbox_.size() > settings_.maxQueuedCommands) {
        markGone("more than " + std::to_string(settings_.maxQueuedCommands) + " calls wait for it", true);
    } else if (outputEnded_ && inbox_.empty()) {
        // Its exit status, when it comes within half a second of the end of its output (never
        // waited for on this thread); a shell that closed its output and lingers is ended.
        if (!outputEndSeen_) {
            outputEndSeen_ = true;
            outputEndedAt_ = now;
        }
        int status = 0;
        // waitpid gives 0 while the child still runs; a status can be collected only once, hence
        // `reaped_`.
        if (!reaped_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            exitStatus_ = status;
        }
        if (reaped_) {
            markGone(describeStatus(exitStatus_), false);
        } else if (std::chrono::duration<double>(now - outputEndedAt_).count() > 0.5) {
            markGone("it closed its output", true);
        }
    }
}

// A shell that is gone counts as alive until its inbox is empty; ShellBridge replaces it as soon
// as this is false, which would lose the callbacks still queued.
bool ScriptedShell::alive() const {
    std::lock_guard lock(mutex_);
    return !gone_ || !inbox_.empty();
}

std::string ScriptedShell::goneReason() const {
    std::lock_guard lock(mutex_);
    return goneReason_;
}

std::uint64_t ScriptedShell::linesRead() const {
    std::lock_guard lock(mutex_);
    return linesRead_;
}

}  // namespace services
