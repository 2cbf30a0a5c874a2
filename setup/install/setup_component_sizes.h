#pragma once
// What each component of the distribution installs, measured from setup.ini and the distribution's
// files: the components page and the package labels show these sizes, and a component with nothing to
// install is offered as not included.
#include <array>
#include <string>
#include <vector>

#include "setup/install/setup_components.h"
#include "setup/install/setup_script.h"

namespace nv::setup {

struct TComponentSizes {
    // Per component: the files its copy entries name, each counted once, in KB (each file rounded up).
    std::array<long long, kComponentCount> Kb{};
    // Whether the component has anything to install: a file of the distribution to copy or a command.
    std::array<bool, kComponentCount> Included{};
    // The entries installed with every component set (before the first section), in KB.
    long long AlwaysKb = 0;
};

// The sizes of the entries' files in the source folder (ending with '/'); a name the distribution
// lacks, or one that leads out of it, counts for nothing.
TComponentSizes MeasureComponents(const std::vector<TSetupEntry>& entries, const std::string& source);
// The same for the script file of the source folder; all zero and nothing included when it cannot be read.
TComponentSizes MeasureDistribution(const std::string& source);

// 12345 KB -> "13 Mb": a package's label, rounded up.
std::string MegabytesText(long long kb);

}  // namespace nv::setup
