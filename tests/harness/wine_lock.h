// Every Wine program of the tests' prefix waits, sleeps and signals through
// that prefix's one server. Another Wine program starting or ending beside
// a timed one keeps the server busy, and the timed program's waits run
// late while the test's own threads wake on time: no watch of the test
// sees it. So a test that times a Wine program has the prefix to itself.
#pragma once

namespace harness {

// Held from a test's first Wine program until its process ends, beside
// other tests that hold it too; it waits while a timed test runs.
void share_wine_prefix();

// Waits until no other test runs a Wine program, and keeps them away until
// this test's process ends. Called before the timed program starts.
void keep_wine_prefix_to_itself();

}  // namespace harness
