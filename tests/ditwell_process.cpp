#include "ditwell_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// A program that ends while a test still writes to it must fail the test,
// not kill the test runner.
const bool sigpipe_ignored = signal(SIGPIPE, SIG_IGN) != SIG_ERR;

std::vector<std::string> test_environment(const std::vector<std::string>& extra) {
    std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "TERM=dumb",
                                    "SDL_AUDIODRIVER=dummy", "LC_ALL=C"};
    for (const std::string& setting : extra) {
        const std::string name = setting.substr(0, setting.find('=') + 1);
        std::erase_if(env, [&](const std::string& s) { return s.starts_with(name); });
        env.push_back(setting);
    }
    return env;
}

[[noreturn]] void exec_ditwell(const fs::path& workdir, const std::vector<std::string>& env) {
    if (chdir(workdir.c_str()) != 0) _exit(126);
    std::vector<char*> envp;
    for (const std::string& s : env) envp.push_back(const_cast<char*>(s.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(DITWELL_BINARY), nullptr};
    execve(DITWELL_BINARY, argv, envp.data());
    _exit(127);
}

void set_status(Finished& finished, int status) {
    if (WIFEXITED(status)) finished.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) finished.signal = WTERMSIG(status);
}

// Appends what `fd` has to `into`; returns false at its end.
bool drain(int fd, std::string& into) {
    char chunk[65536];
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got > 0) into.append(chunk, static_cast<size_t>(got));
    // A terminal's master side reports EIO once the program has gone.
    return got > 0 || (got < 0 && errno == EINTR);
}

}  // namespace

fs::path make_workdir() {
    char name[] = "/tmp/ditwell-test-XXXXXX";
    if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp failed");
    const fs::path workdir = name;
    fs::create_directories(workdir / "assets/fx");
    for (const char* clip : {"short_beep.mp3", "long_beep.mp3"})
        fs::copy_file(fs::path(DITWELL_ASSETS) / clip, workdir / "assets/fx" / clip);
    return workdir;
}

Session start_ditwell(const fs::path& workdir, bool on_terminal,
                      const std::vector<std::string>& env) {
    const std::vector<std::string> full_env = test_environment(env);
    Session session;
    if (on_terminal) {
        int master = -1;
        session.pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (session.pid == 0) exec_ditwell(workdir, full_env);
        session.input = master;
        session.output = master;
    } else {
        int in[2], out[2], err[2];
        if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
            throw std::runtime_error("pipe failed");
        session.pid = fork();
        if (session.pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(err[1], 2);
            exec_ditwell(workdir, full_env);
        }
        close(in[0]);
        close(out[1]);
        close(err[1]);
        session.input = in[1];
        session.output = out[0];
        session.errors = err[0];
    }
    if (session.pid < 0) throw std::runtime_error("fork failed");
    return session;
}

void type(Session& session, std::string_view text) {
    while (!text.empty()) {
        const ssize_t put = write(session.input, text.data(), text.size());
        if (put < 0 && errno == EINTR) continue;
        ASSERT_GT(put, 0) << std::strerror(errno);
        text.remove_prefix(static_cast<size_t>(put));
    }
}

Clock::time_point wait_for(Session& session, std::string_view text, size_t from,
                           std::chrono::milliseconds limit) {
    const Clock::time_point give_up = Clock::now() + limit;
    for (;;) {
        if (session.out.find(text, from) != std::string::npos) return Clock::now();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now());
        pollfd watched[2] = {{session.output, POLLIN, 0}, {session.errors, POLLIN, 0}};
        if (left.count() <= 0 || poll(watched, 2, static_cast<int>(left.count())) == 0) {
            ADD_FAILURE() << "gave up waiting for \"" << text << "\"; output so far:\n"
                          << session.out << "\nerrors so far:\n" << session.err;
            return Clock::now();
        }
        // What arrives on standard error is kept, so the pipe never fills.
        if (watched[1].revents) drain(session.errors, session.err);
        if (watched[0].revents && !drain(session.output, session.out)) {
            ADD_FAILURE() << "output ended before \"" << text << "\" appeared:\n"
                          << session.out << "\nerrors:\n" << session.err;
            return Clock::now();
        }
    }
}

Finished finish(Session& session) {
    if (session.input != session.output) close(session.input);
    const Clock::time_point give_up = Clock::now() + std::chrono::seconds(60);
    bool out_open = true, err_open = session.errors >= 0;
    while ((out_open || err_open) && Clock::now() < give_up) {
        pollfd watched[2] = {{out_open ? session.output : -1, POLLIN, 0},
                             {err_open ? session.errors : -1, POLLIN, 0}};
        if (poll(watched, 2, 1000) <= 0) continue;
        if (watched[0].revents) out_open = drain(session.output, session.out);
        if (watched[1].revents) err_open = drain(session.errors, session.err);
    }
    if (out_open || err_open) {
        ADD_FAILURE() << "the program did not end; killing it";
        kill(session.pid, SIGKILL);
    }
    Finished finished{session.out, session.err};
    int status = 0;
    waitpid(session.pid, &status, 0);
    set_status(finished, status);
    close(session.output);
    if (session.errors >= 0) close(session.errors);
    return finished;
}

Finished run_ditwell(const fs::path& workdir, std::string_view input,
                     const std::vector<std::string>& env) {
    Session session = start_ditwell(workdir, false, env);
    fcntl(session.input, F_SETFL, O_NONBLOCK);
    // Feed the input while reading, so that neither side's pipe fills up.
    bool out_open = true, err_open = true;
    while (!input.empty() && (out_open || err_open)) {
        pollfd watched[3] = {{session.input, POLLOUT, 0},
                             {out_open ? session.output : -1, POLLIN, 0},
                             {err_open ? session.errors : -1, POLLIN, 0}};
        if (poll(watched, 3, 60000) <= 0) break;
        if (watched[0].revents & (POLLERR | POLLHUP)) break;
        if (watched[0].revents & POLLOUT) {
            const ssize_t put = write(session.input, input.data(), std::min<size_t>(input.size(), 65536));
            if (put < 0 && errno != EINTR && errno != EAGAIN) break;
            if (put > 0) input.remove_prefix(static_cast<size_t>(put));
        }
        if (watched[1].revents) out_open = drain(session.output, session.out);
        if (watched[2].revents) err_open = drain(session.errors, session.err);
    }
    return finish(session);
}
