/*
 * Starts child processes and carries their traffic on Linux. spawn opens the streams, forks, and
 * learns through a close-on-exec pipe whether the program could be run. From then on a Child holds
 * the process id and our ends of its streams, and pump moves bytes both ways in one poll round,
 * gathering output in child.out and child.err. The writing and reading loops repeat pump until
 * they are done or a deadline passes. Reaping sets the id to -1 and closes the streams, so output
 * has to be read before that; run shows the whole order.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace harness {

namespace {

using namespace std::chrono_literals;

// Takes errno as it stands when called, so a caller that makes other system calls after the
// failure has to save it and put it back first, as spawn does around fork.
std::runtime_error system_error(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// The pointers lead into the given strings, which must stay alive and unchanged until execve. The
// null at the end is how execve finds the length. The arrays are built before the fork, since the
// child may not allocate memory.
std::vector<char*> c_strings(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Our ends of a child's streams, and the ends it is given.
struct Ends {
    int ours[3] = {-1, -1, -1};
    int theirs[3] = {-1, -1, -1};

    // Closing the child's ends in this process when spawn returns is what lets us see the end of
    // its output: while we held a writing end ourselves, the pipe would never report it. Our own
    // ends are closed here only if spawn threw before handing them to the Child.
    ~Ends() {
        for (int& fd : theirs) close_fd(fd);
        for (int& fd : ours) close_fd(fd);
    }
};

void open_end(const Stdio& stdio, int number, Ends& ends) {
    const bool is_input = number == STDIN_FILENO;
    switch (stdio.kind) {
    case Stdio::Kind::pipe: {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw system_error("pipe");
        // pipe2 gives the reading end first. For standard input the child therefore gets fds[0]
        // and we keep fds[1]; for output and errors it is the other way round.
        ends.theirs[number] = fds[is_input ? 0 : 1];
        ends.ours[number] = fds[is_input ? 1 : 0];
        // The flag belongs to this end of the pipe alone, so the child still has ordinary blocking
        // streams.
        fcntl(ends.ours[number], F_SETFL, O_NONBLOCK);
        return;
    }
    case Stdio::Kind::null_device:
        ends.theirs[number] = open("/dev/null", (is_input ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
        if (ends.theirs[number] < 0) throw system_error("/dev/null");
        return;
    case Stdio::Kind::file:
        // Appending, so that output and errors can share one file.
        ends.theirs[number] = is_input ? open(stdio.file.c_str(), O_RDONLY | O_CLOEXEC)
                                       : open(stdio.file.c_str(),
                                              O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
        if (ends.theirs[number] < 0) throw system_error(stdio.file.string());
        return;
    }
}

// In the child: sends why it cannot go on back through `report`.
[[noreturn]] void give_up(int report, int error) {
    (void)!write(report, &error, sizeof error);
    // _exit rather than exit: the copy of this process's stdio buffers must not be flushed a
    // second time, nor its exit handlers run in the child.
    _exit(127);
}

// From fork to execve: async-signal-safe calls only. A failure is sent back
// through `report` as an errno value.
[[noreturn]] void become(const Launch& launch, char* const* argv, char* const* envp,
                         const int* stdio, pid_t parent, int report) {
    if (launch.die_with_parent) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have died before prctl took effect, and then no signal would ever come. A
        // changed parent id shows that.
        if (getppid() != parent) _exit(125);
    }
    // An ignored signal stays ignored across execve, so the child would inherit what spawn set for
    // this process.
    if (launch.default_sigpipe) signal(SIGPIPE, SIG_DFL);
    // dup2 onto the same number would keep close-on-exec set.
    const auto place = [&](int ours, int number) {
        if (ours == number ? fcntl(number, F_SETFD, 0) < 0 : dup2(ours, number) < 0)
            give_up(report, errno);
    };
    for (int number = 0; stdio != nullptr && number < 3; ++number) place(stdio[number], number);
    // Nothing else this process holds open, such as CTest's log, may reach
    // the child: it would take numbers the child counts on having free
    // (under ulimit -n, say). The report pipe closes on exec anyway.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    // This has to follow close_range: placing a descriptor clears its close-on-exec flag, which
    // close_range would set again, and execve would then close it.
    for (const auto& [number, ours] : launch.extra_fds) place(ours, number);
    if (!launch.workdir.empty() && chdir(launch.workdir.c_str()) != 0) give_up(report, errno);
    execve(argv[0], argv, envp);
    give_up(report, errno);
}

// Reads one chunk at most. False means the stream has ended or failed and can be closed; having
// nothing to read just now counts as true.
bool drain(int fd, std::string& into) {
    char chunk[1 << 16];
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got > 0) into.append(chunk, static_cast<size_t>(got));
    // A terminal's master side reports EIO once the child has gone.
    return got > 0 || (got < 0 && (errno == EINTR || errno == EAGAIN));
}

// Closes one of the child's streams; the terminal's master side serves as
// input and output both.
void close_stream(Child& child, int& fd) {
    if (fd < 0) return;
    // `fd` refers to one of the members that the loop sets to -1, so the number is copied before
    // it is lost.
    const int closing = fd;
    for (int* same : {&child.input, &child.output, &child.errors})
        if (*same == closing) *same = -1;
    close(closing);
}

Exit exit_of(int status, const rusage& usage) {
    Exit exit;
    exit.status = status;
    exit.usage = usage;
    if (WIFEXITED(status)) exit.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) exit.signal = WTERMSIG(status);
    return exit;
}

void close_streams(Child& child) {
    close_stream(child, child.input);
    close_stream(child, child.output);
    close_stream(child, child.errors);
}

}  // namespace

// The source is left with -1 for its id and streams, so its destructor neither stops the process
// nor closes anything.
Child::Child(Child&& other) noexcept
    : pid(std::exchange(other.pid, -1)),
      input(std::exchange(other.input, -1)),
      output(std::exchange(other.output, -1)),
      errors(std::exchange(other.errors, -1)),
      out(std::move(other.out)),
      err(std::move(other.err)) {}

Child& Child::operator=(Child&& other) noexcept {
    // Without this check a self-assignment would move the child into `replaced` and stop it.
    if (this == &other) return *this;
    Child replaced(std::move(*this));  // stopped and closed as it goes
    pid = std::exchange(other.pid, -1);
    input = std::exchange(other.input, -1);
    output = std::exchange(other.output, -1);
    errors = std::exchange(other.errors, -1);
    out = std::move(other.out);
    err = std::move(other.err);
    return *this;
}

Child::~Child() {
    // This can hold up the caller for the second of grace before SIGKILL is sent.
    if (pid > 0) stop(*this, 1s);
    close_streams(*this);
}

double Exit::cpu_seconds() const {
    const auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return s(usage.ru_utime) + s(usage.ru_stime);
}

double Exit::peak_rss_mib() const { return static_cast<double>(usage.ru_maxrss) / 1024.0; }  // KiB

double cpu_seconds_so_far(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The command name stands in parentheses and may itself hold a closing one, so the last one in
    // the line ends it. The fields start two characters on, after the blank.
    const size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) return 0;
    // Fields after the command name, which may hold blanks: state is the
    // first, utime the twelfth, stime the thirteenth.
    std::istringstream fields(stat.substr(name_end + 2));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i)
        if (i >= 12) ticks += std::stod(field);
    // The kernel counts in clock ticks: at 100 a second, 150 of user time and 50 of system time
    // make 2.0 seconds.
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

Child spawn(const Launch& launch) {
    // A child that ends while we still write to it must show up as a failed
    // write, not end this process.
    static const bool sigpipe_ignored = signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)sigpipe_ignored;
    if (launch.argv.empty()) throw std::runtime_error("spawn: no program given");

    const std::vector<char*> argv = c_strings(launch.argv);
    const std::vector<char*> envp = c_strings(launch.env);
    Ends ends;
    if (!launch.on_terminal) {
        open_end(launch.input, STDIN_FILENO, ends);
        open_end(launch.output, STDOUT_FILENO, ends);
        open_end(launch.errors, STDERR_FILENO, ends);
    }
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) throw system_error("pipe");
    // Taken before the fork, so that the child has the right id to compare with even if this
    // process is gone by then.
    const pid_t parent = getpid();

    Child child;
    if (launch.on_terminal) {
        int master = -1;
        winsize window = launch.window;
        child.pid = forkpty(&master, nullptr, nullptr, &window);
        // No streams are passed, because forkpty has already put the terminal on the child's
        // descriptors 0 to 2.
        if (child.pid == 0) become(launch, argv.data(), envp.data(), nullptr, parent, report[1]);
        if (child.pid > 0) {
            // Otherwise children started later would inherit the master side and keep the terminal
            // open after we close it.
            fcntl(master, F_SETFD, FD_CLOEXEC);
            fcntl(master, F_SETFL, O_NONBLOCK);
            child.input = child.output = master;
        }
    } else {
        child.pid = fork();
        if (child.pid == 0) become(launch, argv.data(), envp.data(), ends.theirs, parent, report[1]);
        if (child.pid > 0) {
            // Taking each descriptor out of `ends` keeps its destructor from closing what the
            // Child now owns.
            child.input = std::exchange(ends.ours[0], -1);
            child.output = std::exchange(ends.ours[1], -1);
            child.errors = std::exchange(ends.ours[2], -1);
        }
    }
    const int fork_error = errno;
    // Our copy of the writing end must go before the read below, which would otherwise wait for
    // ever after a successful execve.
    close(report[1]);
    if (child.pid < 0) {
        close(report[0]);
        errno = fork_error;
        throw system_error("fork");
    }
    // The report pipe closes unread when execve succeeds.
    int error = 0;
    ssize_t got;
    while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (got > 0) {
        // The failed child has to be reaped here, and errno is set only afterwards because reaping
        // may change it.
        reap(child);
        errno = error;
        throw system_error("cannot run " + launch.argv[0]);
    }
    return child;
}

size_t pump(Child& child, std::string_view input, std::chrono::milliseconds wait) {
    const bool writing = !input.empty() && child.input >= 0;
    // poll passes over negative descriptors, so closed streams, and an input with nothing to send,
    // need no case of their own.
    pollfd watched[3] = {{writing ? child.input : -1, POLLOUT, 0},
                         {child.output, POLLIN, 0},
                         {child.errors, POLLIN, 0}};
    // poll takes a negative time as no limit at all, so a deadline already past becomes 0. Waits
    // over a minute return early, which the loops that call this allow for.
    const auto wait_ms = std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, 60000);
    const int ready = poll(watched, 3, static_cast<int>(wait_ms));
    if (ready <= 0) return 0;
    size_t written = 0;
    if (watched[0].revents & POLLOUT) {
        const ssize_t put = write(child.input, input.data(), std::min<size_t>(input.size(), 1 << 16));
        if (put > 0) written = static_cast<size_t>(put);
        // The child no longer reads: its input is of no more use. On a
        // terminal the master side still carries its output.
        else if (errno != EINTR && errno != EAGAIN && child.input != child.output)
            close_stream(child, child.input);
    } else if (watched[0].revents & (POLLERR | POLLHUP) && child.input != child.output) {
        close_stream(child, child.input);
    }
    // A hang-up alone also leads to a read. Only one chunk is taken a round, and the stream is
    // closed only once a read finds its end, so output left in the pipe by a child that has gone
    // is still collected.
    if (watched[1].revents && !drain(child.output, child.out)) close_stream(child, child.output);
    if (watched[2].revents && !drain(child.errors, child.err)) close_stream(child, child.errors);
    return written;
}

namespace {

// Rounded up: 0.4 ms left becomes 1 ms, where rounding down to 0 would make the callers spin
// without waiting until the deadline.
std::chrono::milliseconds until(Clock::time_point deadline) {
    return std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
}

}  // namespace

bool write_all(Child& child, std::string_view input, Clock::time_point deadline) {
    while (!input.empty()) {
        if (child.input < 0 || Clock::now() >= deadline) return false;
        // pump writes at most 65536 bytes a round, so 200000 bytes take at least four. It returns
        // 0 when nothing could be written, and the loop tries again.
        input.remove_prefix(pump(child, input, until(deadline)));
    }
    return true;
}

void close_input(Child& child) {
    // On a terminal this does nothing, since closing the master side would also cut off the
    // output.
    if (child.input != child.output) close_stream(child, child.input);
}

Awaited read_until(Child& child, std::string_view text, size_t from, Clock::time_point deadline) {
    for (;;) {
        // Looked for before the other two checks, so text that came just before the end or the
        // deadline still counts. The search starts again at `from` each time, which finds text
        // split between two reads.
        if (child.out.find(text, from) != std::string::npos) return Awaited::seen;
        if (child.output < 0) return Awaited::ended;
        if (Clock::now() >= deadline) return Awaited::timed_out;
        pump(child, {}, until(deadline));
    }
}

bool read_to_end(Child& child, Clock::time_point deadline) {
    while (child.output >= 0 || child.errors >= 0) {
        if (Clock::now() >= deadline) return false;
        pump(child, {}, until(deadline));
    }
    return true;
}

std::string read_pipe_to_end(int fd, Clock::time_point deadline) {
    std::string text;
    char chunk[65536];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got > 0) {
            text.append(chunk, static_cast<size_t>(got));
            continue;
        }
        // What was read so far is returned in every case, so the caller cannot tell a finished
        // pipe from a passed deadline. The descriptor stays open.
        if (got == 0 || (errno != EINTR && errno != EAGAIN) || Clock::now() >= deadline) return text;
        pollfd readable{fd, POLLIN, 0};
        poll(&readable, 1, 100);
    }
}

// Waits without a limit and reads nothing, so a child blocked on a full pipe would never get to
// its end here. For a child already reaped it returns an Exit with its defaults.
Exit reap(Child& child) {
    Exit exit;
    if (child.pid > 0) {
        int status = 0;
        rusage usage{};
        pid_t done;
        while ((done = wait4(child.pid, &status, 0, &usage)) < 0 && errno == EINTR) {
        }
        if (done == child.pid) exit = exit_of(status, usage);
        // The system may give the number to another process now, so it must not be signalled
        // again.
        child.pid = -1;
    }
    close_streams(child);
    return exit;
}

std::optional<Exit> reap_within(Child& child, std::chrono::milliseconds limit) {
    const Clock::time_point give_up = Clock::now() + limit;
    for (;;) {
        int status = 0;
        rusage usage{};
        const pid_t done = child.pid > 0 ? wait4(child.pid, &status, WNOHANG, &usage) : -1;
        if (done == child.pid || (done < 0 && errno != EINTR)) {
            child.pid = -1;
            close_streams(child);
            return done > 0 ? exit_of(status, usage) : Exit{};
        }
        // Checked after the wait call, so a limit of zero still looks once. On giving up, the
        // child keeps its id and streams and can be used further.
        if (Clock::now() >= give_up) return std::nullopt;
        std::this_thread::sleep_for(10ms);
    }
}

Exit stop(Child& child, std::chrono::milliseconds grace) {
    if (child.pid <= 0) return reap(child);
    if (grace.count() > 0) {
        kill(child.pid, SIGTERM);
        if (std::optional<Exit> exit = reap_within(child, grace)) {
            exit->stopped = true;
            return *exit;
        }
    }
    // SIGKILL cannot be caught or ignored, which is why reap may wait for it without a limit.
    kill(child.pid, SIGKILL);
    Exit exit = reap(child);
    exit.stopped = true;
    return exit;
}

Exit finish_child(Child& child, Clock::time_point deadline) {
    // A child that reads its input to the end, as a filter does, finishes only once this is
    // closed.
    close_input(child);
    if (!read_to_end(child, deadline)) return stop(child, 0ms);
    return reap(child);
}

Ran run(const Launch& launch, std::string_view input, std::chrono::milliseconds limit) {
    // One deadline covers the feeding and the reading: with a limit of 5 s, 2 s spent writing
    // leave 3 s for the rest.
    const Clock::time_point deadline = Clock::now() + limit;
    Child child = spawn(launch);
    // A child that stops reading early has its say in what it writes and
    // how it ends.
    write_all(child, input, deadline);
    Ran ran;
    ran.exit = finish_child(child, deadline);
    ran.out = std::move(child.out);
    ran.err = std::move(child.err);
    return ran;
}

}  // namespace harness
