// Every start-up failure leaves exactly one line on stderr: what the audio
// libraries write there on their own is caught and its gist folded into
// that line. Clip paths that are no files are refused before decoding.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <tuple>
#include <string>
#include <vector>

#include "dialogue_texts.h"
#include "ditwell_process.h"
#include "odd_clips.h"
#include "silent_mp3.h"

// The helpers that refuse the program a library or memfd_create, as this
// tree built them (its generated start_up_test_paths.cpp).
namespace refusing {
extern const char* const libraries;
extern const char* const memfd;
}  // namespace refusing

namespace fs = std::filesystem;

namespace {

void write_file(const fs::path& path, const std::string& bytes) {
    fs::remove(path);
    std::ofstream(path, std::ios::binary) << bytes;
}

void keep_first_bytes(const fs::path& clip, size_t bytes) {
    std::ifstream whole(clip, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(whole), {}};
    std::ofstream(clip, std::ios::binary | std::ios::trunc) << content.substr(0, bytes);
}

void make_socket(const fs::path& path) {
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(server);
}

struct StartFailure {
    const char* name;
    std::function<void(const fs::path& fx)> spoil;  // done to assets/fx
    std::vector<std::string> env;
    std::string start;  // the whole line, or where a library speaks its start
    std::string end;    // and then its end
    // The start under Wine where it differs: Windows has no named pipes,
    // devices or sockets among its files, and Wine shows them as it can.
    std::string start_under_wine = {};
};

void PrintTo(const StartFailure& f, std::ostream* os) { *os << f.name; }

// Each case runs on each build under test, but for the audio libraries of
// Linux; the Windows build ends its line with CR LF and names the clip by
// its Windows path. Start-up ends before the first prompt.
class StartUp : public testing::TestWithParam<std::tuple<harness::Build, StartFailure>> {};

TEST_P(StartUp, LeavesOneLine) {
    const auto& [build, failure] = GetParam();
    const fs::path workdir = make_workdir();
    if (failure.spoil) failure.spoil(workdir / "assets/fx");
    const harness::Ran run = run_ditwell(workdir, "e\n", failure.env, build);
    EXPECT_EQ(run.out, "");  // not even a prompt
    EXPECT_EQ(run.exit.exit_code, 1);
    const bool windows = build.under_wine;
    const std::string start = harness::with_whole_clip_paths(
        build, workdir, windows && !failure.start_under_wine.empty() ? failure.start_under_wine : failure.start);
    const std::string end = harness::through_pipes(build, failure.end);
    if (failure.end.empty()) {
        EXPECT_EQ(run.err, harness::through_pipes(build, start));
    } else {
        EXPECT_TRUE(run.err.starts_with(start)) << run.err;
        EXPECT_TRUE(run.err.ends_with(end)) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        // Ending in a reason after the last colon.
        EXPECT_GT(run.err.size(), run.err.rfind(": ") + 3) << run.err;
    }
}

const char DOT[] = "assets/fx/short_beep.mp3";
const char MISSING_SHORT[] = "ditwell: cannot open assets/fx/short_beep.mp3: No such file or directory\n";

// No sound server can be found: no PULSE_SERVER in the test environment, and
// a runtime folder where none runs.
const std::vector<std::string> NO_SOUND_SERVER = {"SDL_AUDIODRIVER=", "XDG_RUNTIME_DIR=/nonexistent"};

std::vector<std::string> with(std::vector<std::string> env, const std::string& setting) {
    env.push_back(setting);
    return env;
}

INSTANTIATE_TEST_SUITE_P(
    Clips, StartUp,
    testing::Combine(testing::ValuesIn(harness::builds_under_test()), testing::Values(
        StartFailure{"no_assets_folder", [](const fs::path& fx) { fs::remove_all(fx.parent_path()); },
                     {}, MISSING_SHORT, ""},
        // The dot clip is loaded first, so its failure is the one told.
        StartFailure{"both_clips_missing",
                     [](const fs::path& fx) {
                         fs::remove(fx / "short_beep.mp3");
                         fs::remove(fx / "long_beep.mp3");
                     },
                     {}, MISSING_SHORT, ""},
        StartFailure{"dot_clip_missing", [](const fs::path& fx) { fs::remove(fx / "short_beep.mp3"); },
                     {}, MISSING_SHORT, ""},
        StartFailure{"dash_clip_missing", [](const fs::path& fx) { fs::remove(fx / "long_beep.mp3"); },
                     {}, "ditwell: cannot open assets/fx/long_beep.mp3: No such file or directory\n", ""},
        // SDL's disk driver warns as the output opens; that is no reason
        // for a clip that is missing.
        StartFailure{"dot_clip_missing_under_the_disk_driver",
                     [](const fs::path& fx) { fs::remove(fx / "short_beep.mp3"); },
                     {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null"}, MISSING_SHORT, ""},
        StartFailure{"dot_clip_garbage",
                     [](const fs::path& fx) {
                         write_file(fx / "short_beep.mp3", "this is no sound at all, just text\n");
                     },
                     {}, std::string("ditwell: cannot decode ") + DOT + ": Unrecognized audio format\n", ""},
        StartFailure{"dash_clip_empty", [](const fs::path& fx) { write_file(fx / "long_beep.mp3", ""); },
                     {}, "ditwell: cannot decode assets/fx/long_beep.mp3: ", "\n"},
        StartFailure{"no_usable_audio_driver", {}, {"SDL_AUDIODRIVER=no-such-driver"},
                     "ditwell: cannot start audio: ", "\n"},
        // SDL picks its own driver and finds no device: on Linux no sound
        // server and no ALSA setup; on Windows (Wine's sound going to
        // PulseAudio alone) no server either, and DirectSound, SDL's last
        // resort after WASAPI, cannot open one.
        StartFailure{"no_audio_device", {},
                     {"SDL_AUDIODRIVER=", "XDG_RUNTIME_DIR=/nonexistent", "PULSE_SERVER=unix:/nonexistent",
                      "ALSA_CONFIG_PATH=/nonexistent"},
                     "ditwell: cannot start audio: no audio driver started (", ")\n"},
        StartFailure{"dot_clip_is_a_folder",
                     [](const fs::path& fx) {
                         fs::remove(fx / "short_beep.mp3");
                         fs::create_directory(fx / "short_beep.mp3");
                     },
                     {}, std::string("ditwell: cannot open ") + DOT + ": Is a directory\n", ""},
        StartFailure{"dot_clip_is_a_named_pipe",
                     [](const fs::path& fx) {
                         fs::remove(fx / "short_beep.mp3");
                         ASSERT_EQ(mkfifo((fx / "short_beep.mp3").c_str(), 0600), 0);
                     },
                     {}, std::string("ditwell: cannot open ") + DOT + ": is a named pipe, not a regular file\n", "",
                     // A file of no bytes to Wine, which does not wait for a writer.
                     std::string("ditwell: cannot decode ") + DOT +
                         ": Couldn't read first 4 bytes of audio data\n"},
        StartFailure{"dot_clip_links_to_dev_zero",
                     [](const fs::path& fx) {
                         fs::remove(fx / "short_beep.mp3");
                         fs::create_symlink("/dev/zero", fx / "short_beep.mp3");
                     },
                     {}, std::string("ditwell: cannot open ") + DOT + ": is a device, not a regular file\n", "",
                     // A file that cannot be sought in to Wine, read no further.
                     std::string("ditwell: cannot decode ") + DOT + ": windows_file_seek: Negative seek.\n"},
        StartFailure{"dot_clip_is_a_socket",
                     [](const fs::path& fx) {
                         fs::remove(fx / "short_beep.mp3");
                         make_socket(fx / "short_beep.mp3");
                     },
                     {}, std::string("ditwell: cannot open ") + DOT + ": is a socket, not a regular file\n", "",
                     // No file at all to Wine.
                     std::string("ditwell: cannot open ") + DOT + ": No such file or directory\n"},
        StartFailure{"dash_clip_of_17_MiB",
                     [](const fs::path& fx) { fs::resize_file(fx / "long_beep.mp3", 17 << 20); },
                     {},
                     "ditwell: cannot open assets/fx/long_beep.mp3: is 17825792 bytes, more than the "
                     "16 MiB a clip may have\n", ""},
        // The decoder warns about the stream before the mixer gives up.
        StartFailure{"dot_clip_cut_after_300_bytes",
                     [](const fs::path& fx) { keep_first_bytes(fx / "short_beep.mp3", 300); },
                     {}, std::string("ditwell: cannot decode ") + DOT + ": ", "\n"})),
    build_and_case_name<StartFailure>);

INSTANTIATE_TEST_SUITE_P(
    AudioOnLinux, StartUp,
    testing::Combine(testing::Values(harness::native_build()), testing::Values(
        // ALSA lists its failed lookups line by line before SDL gives up.
        StartFailure{"unknown_alsa_device", {},
                     {"SDL_AUDIODRIVER=alsa", "AUDIODEV=nosuch"},
                     "ditwell: cannot open the audio output (alsa): ", "(ALSA lib: Unknown PCM nosuch)\n"},
        StartFailure{"no_driver_chosen_no_sound_server_no_alsa_setup", {},
                     with(NO_SOUND_SERVER, "ALSA_CONFIG_PATH=/nonexistent"),
                     "ditwell: cannot start audio: no audio driver started (pulseaudio: ", ")\n"})),
    build_and_case_name<StartFailure>);

// The machine as it is, with no driver chosen and no sound server: on one
// without a sound card, ALSA has eight lines of its own to say. ALSA's
// driver starts wherever its library is installed and fails only as its
// device opens; PulseAudio's and PipeWire's reasons must not be lost to it,
// and PipeWire's, a number from the system, is given in words.
TEST(StartUpWithoutSoundCard, LeavesOneLineWithEveryDriversReason) {
    std::ifstream cards("/proc/asound/cards");
    std::string first_line;
    std::getline(cards, first_line);
    if (cards && first_line.find("no soundcards") == std::string::npos)
        GTEST_SKIP() << "this machine has a sound card";
    const harness::Ran run =
        run_ditwell(make_workdir(), "e\n", with(NO_SOUND_SERVER, "PULSE_SERVER=unix:/nonexistent"));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit.exit_code, 1);
    EXPECT_TRUE(run.err.starts_with("ditwell: cannot start audio: no audio driver started (pulseaudio: Could not "
                                    "setup connection to PulseAudio; alsa: ALSA: Couldn't open audio device: "))
        << run.err;
    EXPECT_TRUE(run.err.ends_with(")\n")) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    const size_t pipewire = run.err.find("pipewire: ");
    if (pipewire != std::string::npos) {
        const std::string reason = run.err.substr(pipewire, run.err.find(';', pipewire) - pipewire);
        EXPECT_FALSE(std::regex_search(reason, std::regex("\\(\\d+\\)"))) << reason;
    }
}

// In the sanitizer build, a report the sanitizer raises while the libraries'
// words are caught (here an allocation over a limit set for the run, as the
// clip's samples are joined) reaches standard error whole: caught with the
// libraries' words, it was thrown away, leaving a bare status.
TEST(SanitizerReport, ReachesStandardErrorWhileTheLibrariesAreCaught) {
    if (!SANITIZED) GTEST_SKIP() << "this tree's program is not built with AddressSanitizer";
    const fs::path workdir = make_workdir();
    write_file(workdir / DOT, harness::silent_mp3(60));
    const harness::Ran run =
        run_ditwell(workdir, "e\n", {"ASAN_OPTIONS=max_allocation_size_mb=1:allocator_may_return_null=0"});
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.exit.exit_code, 0);
    EXPECT_NE(run.err.find("ERROR: AddressSanitizer: requested allocation size"), std::string::npos) << run.err;
}

// A clip cut short still decodes, with a warning from the decoder: the start
// is a good one, and a good start says nothing on stderr.
class StartUpWithCutClip : public testing::TestWithParam<harness::Build> {};

TEST_P(StartUpWithCutClip, SaysNothing) {
    const harness::Build build = GetParam();
    const fs::path workdir = make_workdir();
    keep_first_bytes(workdir / DOT, 2000);
    run_and_expect(workdir, "e\n", {PROMPT + shown("•") + PROMPT, END_OF_INPUT}, {}, build);
}

INSTANTIATE_TEST_SUITE_P(Builds, StartUpWithCutClip, testing::ValuesIn(harness::builds_under_test()),
                         build_test_name);

// With /tmp read-only (a read-only bind mount, a hardened service) and
// memfd_create refused (a sandbox's seccomp filter, answering ENOSYS or
// EPERM), what the libraries say is caught all the same: a failure still
// leaves one line, and a good start none. The Linux builds, each in a mount
// namespace of its own where /tmp is bound read-only; the filter is left
// out under emulation, where it would bind the emulator.
struct ReadOnlyTmpCase {
    const char* name;
    std::function<void(const fs::path& fx)> spoil;
    std::vector<std::string> env;
    std::string out;
    std::string err;
    std::string memfd_error = "38";  // ENOSYS, as a kernel without it
};

void PrintTo(const ReadOnlyTmpCase& c, std::ostream* os) { *os << c.name; }

constexpr char READ_ONLY_TMP[] = "mount -o bind,ro /tmp /tmp";

class ReadOnlyTmp : public testing::TestWithParam<std::tuple<harness::Build, ReadOnlyTmpCase>> {};

TEST_P(ReadOnlyTmp, KeepsTheLibrariesQuiet) {
    const auto& [build, tmp_case] = GetParam();
    const fs::path workdir = make_workdir();
    if (tmp_case.spoil) tmp_case.spoil(workdir / "assets/fx");
    harness::Launch launch = harness::ditwell_launch(workdir, false, tmp_case.env, build);
    // The line names the refusal when the library tells it; under emulation
    // nothing was refused, and the case cannot be judged.
    if (build.emulated && tmp_case.err.find("memfd") != std::string::npos)
        GTEST_SKIP() << "memfd_create is refused to native programs alone: the filter would bind the emulator";
    if (!build.emulated) launch.argv.insert(launch.argv.begin(), {refusing::memfd, tmp_case.memfd_error});
    launch.argv.insert(launch.argv.begin(), {"/usr/bin/unshare", "--map-root-user", "--mount", "/bin/sh", "-c",
                                             std::string(READ_ONLY_TMP) + "\nexec \"$@\"", "sh"});
    harness::Launch probe = launch;
    probe.argv = {"/usr/bin/unshare", "--map-root-user", "--mount", "/bin/sh", "-c",
                  std::string(READ_ONLY_TMP) + " && ! touch /tmp/ditwell-writable 2>/dev/null"};
    if (harness::run(probe, "", std::chrono::seconds(10)).exit.exit_code != 0)
        GTEST_SKIP() << "no mount namespace with a read-only /tmp here";
    const harness::Ran run = run_program(launch, "e\n");
    if (run.exit.exit_code == 125) GTEST_SKIP() << "no seccomp filter can be set here";
    EXPECT_EQ(run.out, tmp_case.out);
    EXPECT_EQ(run.err, tmp_case.err);
    EXPECT_EQ(run.exit.exit_code, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Tmp, ReadOnlyTmp,
    testing::Combine(
        testing::ValuesIn(harness::linux_builds()),
        testing::Values(
            // ALSA lists its failed lookups line by line.
            ReadOnlyTmpCase{"unknown_alsa_device", {}, {"SDL_AUDIODRIVER=alsa", "AUDIODEV=nosuch"}, "",
                            "ditwell: cannot open the audio output (alsa): ALSA: Couldn't open audio device: "
                            "No such file or directory (ALSA lib: Unknown PCM nosuch)\n"},
            // The MP3 decoder warns at every frame, 1.7 MB in all: 932 of
            // its lines reached the console.
            ReadOnlyTmpCase{"dot_clip_that_makes_the_decoder_warn",
                            [](const fs::path& fx) {
                                std::ifstream beep(fx / "long_beep.mp3", std::ios::binary);
                                write_file(fx / "short_beep.mp3",
                                           noisy_mp3(std::string(std::istreambuf_iterator<char>(beep), {}), 2 << 20));
                            },
                            {}, PROMPT + shown("•") + PROMPT, END_OF_INPUT},
            // The MP3 decoder warns of a cut stream.
            ReadOnlyTmpCase{"dot_clip_cut_after_2000_bytes",
                            [](const fs::path& fx) { keep_first_bytes(fx / "short_beep.mp3", 2000); }, {},
                            PROMPT + shown("•") + PROMPT, END_OF_INPUT},
            // PulseAudio's shared memory refused, then ALSA's lookups, each
            // in lines of its own; refused as a sandbox refuses, EPERM.
            ReadOnlyTmpCase{"the_pulseaudio_driver_without_a_server", {},
                            {"SDL_AUDIODRIVER=pulseaudio", "PULSE_SERVER=unix:/nonexistent"}, "",
                            "ditwell: cannot start audio: Could not setup connection to PulseAudio (shared memfd "
                            "open() failed: Operation not permitted)\n", "1"})),
    build_and_case_name<ReadOnlyTmpCase>);

// The portable program loads the sound libraries it finds when it starts.
// With PulseAudio's library but no server, and neither ALSA's nor
// PipeWire's (a container, an SSH session), the line gives each driver's
// reason, not only the last one SDL tried.
TEST(NoAudioDriverStarts, SaysWhyForEach) {
    const harness::Build* portable = harness::portable_build();
    if (portable == nullptr) GTEST_SKIP() << "the portable program of this machine is not under test";
    const harness::Ran run =
        run_ditwell(make_workdir(), "e\n",
                    with(with(with(NO_SOUND_SERVER, "PULSE_SERVER=unix:/nonexistent"),
                              std::string("LD_PRELOAD=") + refusing::libraries),
                         "DITWELL_REFUSED_LIBRARIES=libasound:libpipewire"),
                    *portable);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "ditwell: cannot start audio: no audio driver started ("
              "pulseaudio: Could not setup connection to PulseAudio; "
              "alsa: Failed loading libasound.so.2: /nonexistent/libasound.so.2: cannot open shared object file: "
              "No such file or directory; "
              "pipewire: Failed loading libpipewire-0.3.so.0: /nonexistent/libpipewire-0.3.so.0: cannot open "
              "shared object file: No such file or directory)\n");
    EXPECT_EQ(run.exit.exit_code, 1);
}

}  // namespace
