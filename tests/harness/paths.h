// Where the tests and benchmarks find the program and the files they read,
// as this tree was configured. They are defined in the tree's generated
// harness_paths.cpp (cmake/paths.cmake), the one object that holds the
// clone's folder, so that ccache serves every other to a clone elsewhere.
#pragma once

namespace harness::paths {

extern const char* const program;            // this tree's ditwell
extern const char* const sources;            // the root of the sources
extern const char* const assets;             // the clips, assets/fx
extern const char* const readme;             // README.md
extern const char* const manual_page;        // the manual page, as this tree wrote it
extern const char* const leak_suppressions;  // for LeakSanitizer
extern const char* const wine_prefix;        // the Wine prefix of this tree's tests
extern const char* const wine_prefix_script; // what makes and removes it
extern const char* const wine_env_file;      // the settings of every Wine process
extern const char* const pipewire_conf;      // the private PipeWire graph

}  // namespace harness::paths
