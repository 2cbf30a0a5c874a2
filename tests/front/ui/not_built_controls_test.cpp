// Reachable and honest: a control of the windows that is switched off because the service behind it is
// missing says so beside the code, and names one of the things README.md lists under "Not built yet".
// Every other control whose window exists is enabled. This reads the sources of dialogs/ and front/ui/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::vector<std::string> Lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The "Not built yet" section of README.md, lower case.
std::string NotBuiltSection() {
    std::ifstream in(std::string(NV_SOURCE_DIR) + "/README.md");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    const size_t start = text.find("## Not built yet");
    if (start == std::string::npos) return {};
    const size_t end = text.find("\n## ", start + 3);
    return Lower(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

// Words of a reason that says the service behind a control is missing.
const char* const kMissingWords[] = {"not built", "not have yet", "not offer yet", "does not have", "yet"};
// What README may list as not built, as the sources name it.
const char* const kListedThings[] = {"report", "script", "ip monitor", "log viewer", "trace", "list manager"};

TEST(NotBuiltControls, OnlyThingsReadmeListsAreSwitchedOffForBeingMissing) {
    const std::string readme = NotBuiltSection();
    ASSERT_FALSE(readme.empty());
    std::vector<std::string> offenders;
    int switchedOff = 0;
    for (const char* root : {"dialogs", "front/ui"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(NV_SOURCE_DIR) + "/" + root)) {
            if (entry.path().extension() != ".cpp") continue;
            const std::vector<std::string> lines = Lines(entry.path());
            for (size_t i = 0; i < lines.size(); ++i) {
                if (lines[i].find("setEnabled(false)") == std::string::npos) continue;
                ++switchedOff;
                // The comment on the line itself and the comment lines among the four above give the reason.
                std::string reason = Lower(lines[i].substr(std::min(lines[i].find("//"), lines[i].size())));
                for (size_t k = i; k > 0 && k + 4 > i; --k) {
                    const std::string& above = lines[k - 1];
                    const size_t first = above.find_first_not_of(" \t");
                    if (first != std::string::npos && above.compare(first, 2, "//") == 0) reason += " " + Lower(above);
                }
                const bool missing = std::any_of(std::begin(kMissingWords), std::end(kMissingWords),
                                                 [&](const char* w) { return reason.find(w) != std::string::npos; });
                if (!missing) continue;
                const bool listed = std::any_of(std::begin(kListedThings), std::end(kListedThings), [&](const char* t) {
                    return reason.find(t) != std::string::npos && readme.find(t) != std::string::npos;
                });
                if (!listed)
                    offenders.push_back(entry.path().lexically_relative(NV_SOURCE_DIR).string() + ":" +
                                        std::to_string(i + 1) + ": " + reason);
            }
        }
    }
    EXPECT_TRUE(offenders.empty()) << ::testing::PrintToString(offenders);
    // The scan reads the sources: controls switched off for other reasons (no selection, no right) are
    // found, so an empty result above is not an empty scan.
    EXPECT_GT(switchedOff, 0);
}

}  // namespace
