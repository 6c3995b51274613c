#include "pipewire_graph.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "paths.h"
#include "server_tools.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace harness;

namespace {

const char PACKAGES[] =
    "pipewire, pipewire-bin, pipewire-pulse and libspa-0.2-modules provide the daemon, its "
    "modules, pw-link, pw-dump and pw-record";

// Without a session manager a stream's node has no ports until it asks for
// them: one per channel, as the stream has them.
const char STREAM_PORTS[] =
    "adapter.auto-port-config = { mode = dsp monitor = false control = false position = preserve }";

std::atomic<int> recorders_made{0};

// One object of pw-dump's output, as the text between its braces.
// pw-dump prints each top-level object starting with a line "  {".
std::vector<std::string_view> dumped_objects(std::string_view dump) {
    std::vector<std::string_view> objects;
    constexpr std::string_view START = "\n  {\n";
    for (size_t at = dump.find(START); at != std::string_view::npos;) {
        const size_t next = dump.find(START, at + 1);
        objects.push_back(dump.substr(at, next == std::string_view::npos ? next : next - at));
        at = next;
    }
    return objects;
}

// The first value of `key` in a dumped object, without its quotes: the
// object's own "id" comes before any other, as do "type" and "state".
std::string value_of(std::string_view object, std::string_view key) {
    // Appended piece by piece: GCC 12 warns wrongly of overlapping copies
    // in "..." + std::string at -O3.
    std::string quoted = "\"";
    quoted.append(key).append("\": ");
    const size_t at = object.find(quoted);
    if (at == std::string_view::npos) return {};
    std::string_view value = object.substr(at + quoted.size());
    value = value.substr(0, value.find_first_of(",\n"));
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    return std::string(value);
}

bool is_a(std::string_view object, std::string_view interface) {
    const std::string type = value_of(object, "type");
    constexpr std::string_view PREFIX = "PipeWire:Interface:";
    return type.starts_with(PREFIX) && std::string_view(type).substr(PREFIX.size()) == interface;
}

// The output stream nodes of process `pid`. A native client's node names
// the process in its client object; the nodes that the PulseAudio protocol
// makes for its clients name it themselves.
std::vector<std::string_view> output_streams(const std::vector<std::string_view>& objects,
                                             pid_t pid) {
    const std::string owner = std::to_string(pid);
    std::vector<std::string> clients;
    for (std::string_view client : objects)
        if (is_a(client, "Client") && value_of(client, "application.process.id") == owner)
            clients.push_back(value_of(client, "id"));
    std::vector<std::string_view> streams;
    for (std::string_view node : objects) {
        const bool owned = value_of(node, "application.process.id") == owner ||
                           std::ranges::find(clients, value_of(node, "client.id")) != clients.end();
        if (is_a(node, "Node") && owned && value_of(node, "media.class") == "Stream/Output/Audio")
            streams.push_back(node);
    }
    return streams;
}

// Links each port of the output streams of `pid` that has no link yet to the
// sink's playback port of its channel (a mono port to both); returns how
// many ports that was.
int link_streams(const std::vector<std::string_view>& objects, pid_t pid,
                 const PipeWireGraph& graph) {
    int linked_now = 0;
    for (std::string_view node : output_streams(objects, pid)) {
        const std::string node_id = value_of(node, "id");
        for (std::string_view port : objects) {
            if (!is_a(port, "Port") || value_of(port, "node.id") != node_id ||
                value_of(port, "port.direction") != "out")
                continue;
            const std::string port_id = value_of(port, "id");
            const bool linked = std::ranges::any_of(objects, [&](std::string_view link) {
                return is_a(link, "Link") && value_of(link, "output-port-id") == port_id;
            });
            if (linked) continue;
            const std::string port_name = value_of(port, "port.name");
            const std::string channel = port_name.substr(port_name.rfind('_') + 1);
            for (const char* side : {"FL", "FR"})
                if (channel == side || channel == "MONO")
                    graph.tool("pw-link", {port_id, std::string(PipeWireGraph::SINK) + ":playback_" + side});
            ++linked_now;
        }
    }
    return linked_now;
}

}  // namespace

PipeWireGraph::PipeWireGraph() : ServerDaemon("ditwell-pipewire-") {
    const fs::path sockets = runtime();
    const fs::path client_conf = folder() / "pulse-client.conf";
    write_text(client_conf, "autospawn = no\n");

    std::vector<std::string> folders = private_folders();
    folders.push_back("PIPEWIRE_RUNTIME_DIR=" + sockets.string());
    tool_env_ = {"PATH=/usr/local/bin:/usr/bin:/bin", "LC_ALL=C"};
    tool_env_.insert(tool_env_.end(), folders.begin(), folders.end());
    std::vector<std::string> daemon_env = tool_env_;
    // Messages to its standard error, which goes to a file, not to a journal.
    daemon_env.push_back("PIPEWIRE_LOG_SYSTEMD=false");
    client_env_ = folders;
    client_env_.push_back("PIPEWIRE_PROPS={ " + std::string(STREAM_PORTS) + " }");
    client_env_.push_back("PULSE_SERVER=unix:" + (sockets / "pulse" / "native").string());
    client_env_.push_back("PULSE_CLIENTCONFIG=" + client_conf.string());

    // The daemon stays in the foreground, so the id we fork is its own, and
    // never exits by itself: the test ends it. Its configuration names no
    // real-time module: that needs privileges a container may lack. It is
    // usable once the sink has its ports and the PulseAudio socket is there,
    // a fraction of a second after start.
    start({find_program("pipewire", PACKAGES).string(), "-c", harness::paths::pipewire_conf},
                  std::move(daemon_env), [&] {
                      return fs::exists(sockets / "pipewire-0") &&
                             fs::exists(sockets / "pulse" / "native") &&
                             tool("pw-link", {"--output"}).find(std::string(SINK) + ":monitor_FL") !=
                                 std::string::npos;
                  });
}

std::string PipeWireGraph::tool(const std::string& name, const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {find_program(name, PACKAGES).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_tool(argv, tool_env_);
}

void PipeWireGraph::connect(pid_t pid) const {
    const std::string dump = tool("pw-dump", {});
    link_streams(dumped_objects(dump), pid, *this);
}

bool PipeWireGraph::playing(pid_t pid) const {
    const std::string dump = tool("pw-dump", {});
    const std::vector<std::string_view> objects = dumped_objects(dump);
    const std::vector<std::string_view> streams = output_streams(objects, pid);
    if (link_streams(objects, pid, *this) > 0) return false;
    return std::ranges::any_of(streams, [](std::string_view node) {
        return value_of(node, "state") == "running";
    });
}

Child PipeWireGraph::start_recorder(const fs::path& samples, const fs::path& messages) const {
    const std::string node = "ditwell_recorder_" + std::to_string(recorders_made++);
    // Written to standard output, the samples come without a header, a
    // cycle of the graph at a time, so the file shows when the sink stops
    // mixing. The graph runs its cycle at the shortest latency any node
    // asks for: the recorder asks for more than the longest cycle, so that
    // the program's stream sets it, as it does on a desktop with nothing
    // else playing. Asking 20 ms halved the program's cycle, and a stall of
    // the machine was then caught up in twice as many cycles, which cut
    // beeps that the program's own cycle keeps whole.
    const std::vector<std::string> argv = {
        find_program("pw-record", PACKAGES).string(),
        "--rate=" + std::to_string(RATE),
        "--channels=1",
        "--format=s16",
        "--latency=100ms",
        "-",
    };
    std::vector<std::string> env = tool_env_;
    env.push_back("PIPEWIRE_PROPS={ node.name = " + node + " " + STREAM_PORTS + " }");
    Launch launch = tool_launch(argv, env);
    launch.output = Stdio::to_file(samples);
    launch.errors = Stdio::to_file(messages);
    Child recorder = start_server_process(launch);

    const std::string input = node + ":input_MONO";
    const auto give_up = Clock::now() + 20s;
    while (tool("pw-link", {"--input"}).find(input) == std::string::npos) {
        if (reap_within(recorder, 0ms))
            throw std::runtime_error("pw-record ended at start-up:\n" + read_text(messages));
        if (Clock::now() > give_up)
            throw std::runtime_error("pw-record's port did not appear within 20 s:\n" +
                                     read_text(messages));
        std::this_thread::sleep_for(20ms);
    }
    tool("pw-link", {std::string(SINK) + ":monitor_FL", input});
    return recorder;
}
