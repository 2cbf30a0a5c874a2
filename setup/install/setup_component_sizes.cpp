#include "setup/install/setup_component_sizes.h"

#include <sys/stat.h>

#include <set>
#include <utility>

#include "core/base/exceptions.h"

namespace nv::setup {

namespace {

bool IsCopy(char operation) { return operation == '0' || operation == '1' || operation == '2'; }
bool IsCommand(char operation) { return operation == 'I' || operation == 'R' || operation == 'U'; }

// The file's size in KB rounded up; -1 when the distribution has no such file.
long long FileKb(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return (static_cast<long long>(st.st_size) + 1023) / 1024;
}

}  // namespace

TComponentSizes MeasureComponents(const std::vector<TSetupEntry>& entries, const std::string& source) {
    TComponentSizes sizes;
    // Each file once per component (or once for the always part), however many entries name it.
    std::set<std::pair<int, std::string>> counted;
    for (const TSetupEntry& e : entries) {
        const bool always = e.Component == kAlwaysComponent;
        if (!always && (e.Component < 0 || e.Component >= kComponentCount)) continue;
        if (IsCommand(e.Operation)) {
            if (!always) sizes.Included[e.Component] = true;
            continue;
        }
        if (!IsCopy(e.Operation) || SetupNameLeavesFolder(e.Argument)) continue;
        if (!counted.insert({e.Component, e.Argument}).second) continue;
        const long long kb = FileKb(source + e.Argument);
        if (kb < 0) continue;
        if (always) {
            sizes.AlwaysKb += kb;
        } else {
            sizes.Kb[e.Component] += kb;
            sizes.Included[e.Component] = true;
        }
    }
    return sizes;
}

TComponentSizes MeasureDistribution(const std::string& source) {
    try {
        return MeasureComponents(ReadSetupScript(source + "setup.ini", "", source), source);
    } catch (const EInOutError&) {
        // The installation itself says why it cannot read the script.
        return {};
    }
}

std::string MegabytesText(long long kb) { return std::to_string((kb + 1023) / 1024) + " Mb"; }

}  // namespace nv::setup
