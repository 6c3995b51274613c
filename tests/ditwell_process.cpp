#include "ditwell_process.h"

#include <signal.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <thread>
#include <utility>

#include "dialogue_texts.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace harness;

namespace {

// Removes the working directories of each test when it ends, and those
// made outside any test when the test program ends.
class WorkdirRemover : public testing::EmptyTestEventListener {
public:
    void keep(TempFolder folder) {
        const bool in_a_test = testing::UnitTest::GetInstance()->current_test_info() != nullptr;
        (in_a_test ? of_the_test_ : of_the_program_).push_back(std::move(folder));
    }

private:
    void OnTestEnd(const testing::TestInfo&) override { of_the_test_.clear(); }
    void OnTestProgramEnd(const testing::UnitTest&) override {
        of_the_test_.clear();
        of_the_program_.clear();
    }

    std::vector<TempFolder> of_the_test_;
    std::vector<TempFolder> of_the_program_;
};

WorkdirRemover& workdir_remover() {
    // GoogleTest owns its listeners and deletes them at the end.
    static WorkdirRemover* const remover = [] {
        auto* listener = new WorkdirRemover;
        testing::UnitTest::GetInstance()->listeners().Append(listener);
        return listener;
    }();
    return *remover;
}

Ran checked(Ran ran) {
    if (ran.exit.stopped) ADD_FAILURE() << "the program did not end; killed it";
    return ran;
}

}  // namespace

fs::path make_workdir() {
    TempFolder folder = make_ditwell_workdir();
    const fs::path workdir = folder.path();
    workdir_remover().keep(std::move(folder));
    return workdir;
}

Child start_ditwell(const fs::path& workdir, bool on_terminal,
                    const std::vector<std::string>& env, const Build& build) {
    return spawn(ditwell_launch(workdir, on_terminal, env, build));
}

std::string build_test_name(const testing::TestParamInfo<Build>& info) {
    return build_name(info.param);
}

Ran run_program(const Launch& launch, std::string_view input) { return checked(run(launch, input, 120s)); }

namespace {

// Wine's own trouble as a Windows program ends, now and then on a busy
// machine: its client losing the server's socket (a "wine client error"
// line after the program's own), or the process killed by a signal while
// Wine tears it down, which no Windows program can ask for. Such a run
// says nothing of the program.
std::string wine_trouble(const Ran& ran) {
    const size_t line = ran.err.find("wine client error:");
    if (line != std::string::npos) return ran.err.substr(line, ran.err.find('\n', line) - line);
    if (ran.exit.signal != 0) return "ended by signal " + std::to_string(ran.exit.signal);
    return {};
}

}  // namespace

Ran run_ditwell(const fs::path& workdir, std::string_view input,
                     const std::vector<std::string>& env, const Build& build) {
    const Launch launch = ditwell_launch(workdir, false, env, build);
    Ran ran = run_program(launch, input);
    // Made again, up to twice, and shown; a third such run is judged as it is.
    for (int again = 1; again <= 2 && build.under_wine; ++again) {
        const std::string trouble = wine_trouble(ran);
        if (trouble.empty()) break;
        std::cout << "Wine's own trouble, not the program's (" << trouble << "): running it again\n";
        ran = run_program(launch, input);
    }
    return ran;
}

void expect_ran(const Ran& run, const Expected& expected, const Build& build, std::string_view context) {
    EXPECT_EQ(run.out, through_pipes(build, expected.out)) << context;
    EXPECT_EQ(run.err, through_pipes(build, expected.err)) << context;
    EXPECT_EQ(run.exit.exit_code, expected.exit_code) << context;
    EXPECT_EQ(run.exit.signal, 0) << context;
}

Ran run_and_expect(const fs::path& workdir, std::string_view input, const Expected& expected,
                   const std::vector<std::string>& env, const Build& build) {
    Ran run = run_ditwell(workdir, input, env, build);
    expect_ran(run, expected, build, input);
    return run;
}

Ran interrupt_expecting_130(Child& session, pid_t with) {
    // The program's first: the signal is pending there once kill returns.
    kill(session.pid, SIGINT);
    if (with > 0) kill(with, SIGINT);
    EXPECT_TRUE(read_to_end(session, Clock::now() + 20s)) << "still running after SIGINT";
    Ran run = finish(session);
    EXPECT_EQ(run.exit.signal, 0);
    EXPECT_EQ(run.exit.exit_code, 130);
    return run;
}

void type(Child& session, std::string_view text) {
    if (!write_all(session, text, Clock::now() + 20s))
        ADD_FAILURE() << "could not type \"" << text << "\": the program stopped reading, or did "
                      << "not read for 20 s; output so far:\n" << session.out << "\nerrors so far:\n"
                      << session.err;
}

void pass_signal_keys_on(Child& session) {
    termios settings{};
    // The master side of a pseudo-terminal reads and sets the terminal's
    // settings.
    if (tcgetattr(session.input, &settings) != 0) return ADD_FAILURE() << "tcgetattr failed";
    settings.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    if (tcsetattr(session.input, TCSANOW, &settings) != 0) ADD_FAILURE() << "tcsetattr failed";
}

void wait_for_console_to_read_keys(Child& session) {
    const auto give_up = Clock::now() + 20s;
    termios settings{};
    while (tcgetattr(session.input, &settings) == 0 && (settings.c_lflag & ICANON) != 0) {
        if (Clock::now() > give_up) return ADD_FAILURE() << "Wine's console never read the keys";
        pump(session, {}, 10ms);
    }
}

std::string await_output(Child& session, std::string_view text, size_t from, std::chrono::milliseconds limit) {
    switch (read_until(session, text, from, Clock::now() + limit)) {
    case Awaited::seen:
        return {};
    case Awaited::timed_out:
        return "gave up waiting for \"" + std::string(text) + "\"; output so far:\n" + session.out +
               "\nerrors so far:\n" + session.err;
    case Awaited::ended:
        break;
    }
    return "output ended before \"" + std::string(text) + "\" appeared:\n" + session.out + "\nerrors:\n" +
           session.err;
}

Clock::time_point wait_for(Child& session, std::string_view text, size_t from,
                           std::chrono::milliseconds limit) {
    if (const std::string missing = await_output(session, text, from, limit); !missing.empty())
        ADD_FAILURE() << missing;
    return Clock::now();
}

Ran press_ctrl_c_during_sos(Child& session, const Build& build) {
    // Wine's console takes Enter as a carriage return, and draws the rule
    // on its screen rather than passing the program's bytes on.
    const bool windows = build.under_wine;
    type(session, windows ? "SOS\r" : "SOS\n");
    wait_for(session, windows ? RULE.substr(0, RULE.size() - 1) : on_terminal(RULE));
    std::this_thread::sleep_for(300ms);
    const Clock::time_point pressed = Clock::now();
    type(session, "\x03");
    Ran run = finish(session);
    EXPECT_LT(Clock::now() - pressed, 1s) << "the rest of the line was played out first";
    EXPECT_EQ(run.exit.exit_code, 130);
    return run;
}

Ran finish(Child& session) {
    const Exit exit = finish_child(session, Clock::now() + 60s);
    return checked({session.out, session.err, exit});
}
