// The builds of scripts/builds.tsv for another system or machine, as the
// tree was configured with them (CMake writes other_builds.cpp).
#pragma once

#include <vector>

#include "ditwell_launch.h"

namespace harness {

// Each such build, whether its program is there or not.
const std::vector<Build>& other_builds();

}  // namespace harness
