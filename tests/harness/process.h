// Child processes for tests and benchmarks: started with an exact
// environment on pipes, files or a pseudo-terminal, fed and read without
// either side's buffers filling up, and reaped with their resource usage.
// Problems come back as return values or std::runtime_error; what counts as
// a failure is the caller's to say.
#pragma once

#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The clock of every wait and time stamp in the tests and benchmarks.
using Clock = std::chrono::steady_clock;

namespace harness {

// Where one standard stream of a child goes when it is not on a terminal.
struct Stdio {
    enum class Kind { pipe, null_device, file };
    Kind kind = Kind::pipe;
    std::filesystem::path file;  // read from for input, appended to for output

    static Stdio piped() { return {}; }
    static Stdio null_device() { return {Kind::null_device, {}}; }
    static Stdio to_file(std::filesystem::path path) { return {Kind::file, std::move(path)}; }
};

struct Launch {
    std::vector<std::string> argv;  // argv[0] is the program's path; PATH is not searched
    std::vector<std::string> env;   // the child's whole environment
    std::filesystem::path workdir;  // empty: this process's
    // All three streams on a new pseudo-terminal, of the size given: a
    // console of zero size may never see typed keys.
    bool on_terminal = false;
    winsize window = {24, 80, 0, 0};
    Stdio input, output, errors;  // when not on a terminal
    // More descriptors for the child: {its number, our descriptor}.
    std::vector<std::pair<int, int>> extra_fds;
    // The child gets SIGTERM if this process dies first, so that a crashed
    // run leaves no daemon behind.
    bool die_with_parent = false;
    // Whether SIGPIPE is back to its default in the child, rather than
    // ignored as this process ignores it.
    bool default_sigpipe = false;
};

// A started child. Its streams on our side are non-blocking; each is -1
// once closed, or when it is not a pipe or terminal of ours. On a terminal
// `input` and `output` are the same master side. A child still running
// when this goes away is stopped and reaped.
struct Child {
    pid_t pid = -1;   // -1 once reaped
    int input = -1;   // its standard input, or the terminal
    int output = -1;  // its standard output, or the terminal
    int errors = -1;  // its standard error
    std::string out;  // read from `output` so far
    std::string err;  // read from `errors` so far

    Child() = default;
    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    ~Child();
};

// How a child ended.
struct Exit {
    int status = 0;      // as wait4 reports it
    int exit_code = -1;  // -1 when ended by a signal
    int signal = 0;
    bool stopped = false;  // ended by us, having outlived its time
    rusage usage{};

    double cpu_seconds() const;
    double peak_rss_mib() const;
};

// User plus system CPU of a running process so far, in seconds, as
// /proc has it; 0 when it cannot be read.
double cpu_seconds_so_far(pid_t pid);

// Starts the child. Throws std::runtime_error if it cannot be started,
// including when the program cannot be executed.
Child spawn(const Launch& launch);

// One round of traffic: writes what it can of `input`, reads what has
// arrived, waiting up to `wait` for either. Streams that end are closed.
// Returns how many bytes of `input` were written.
size_t pump(Child& child, std::string_view input, std::chrono::milliseconds wait);

// Writes all of `input` while reading. False if the child stopped reading
// first, or `deadline` passed.
bool write_all(Child& child, std::string_view input, Clock::time_point deadline);

void close_input(Child& child);

enum class Awaited { seen, ended, timed_out };

// Reads until `text` occurs in child.out at or after byte `from`.
Awaited read_until(Child& child, std::string_view text, size_t from, Clock::time_point deadline);

// Reads until both outputs end. False if `deadline` passed first.
bool read_to_end(Child& child, Clock::time_point deadline);

// What is in the pipe `fd` (a descriptor of ours, taken from a child) until
// its writers are gone, or `deadline` passes.
std::string read_pipe_to_end(int fd, Clock::time_point deadline);

// Waits for the child to end and reaps it, then closes what is left of its
// streams.
Exit reap(Child& child);

// The same, giving up after `limit` while it still runs.
std::optional<Exit> reap_within(Child& child, std::chrono::milliseconds limit);

// Ends the child by its id: SIGTERM, then SIGKILL if it is still there
// after `grace` (at once for a zero grace); reaps it.
Exit stop(Child& child, std::chrono::milliseconds grace);

// Closes the child's input, reads both outputs to their end and reaps it;
// past `deadline` it is stopped instead.
Exit finish_child(Child& child, Clock::time_point deadline);

struct Ran {
    std::string out;
    std::string err;
    Exit exit;
};

// Starts the child, feeds it `input`, reads all it writes and reaps it, all
// within `limit`.
Ran run(const Launch& launch, std::string_view input, std::chrono::milliseconds limit);

}  // namespace harness
