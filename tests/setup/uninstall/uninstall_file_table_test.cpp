// The uninstaller's list of files against what really lands in the program folder: the file names the
// programs' sources write there, and every file and folder the setup script copies or makes.
#include "setup/uninstall/uninstall_file_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using nv::setup::UninstallFilePatterns;
using nv::setup::UninstallSocketPatterns;
using nv::setup::UninstallFileTable;
using nv::setup::UninstallFolders;

std::string BaseName(const std::string& rel) {
    const size_t slash = rel.rfind('/');
    return slash == std::string::npos ? rel : rel.substr(slash + 1);
}

bool TableNamesBase(const std::string& name) {
    for (const std::string& f : UninstallFileTable())
        if (BaseName(f) == name) return true;
    return false;
}

TEST(UninstallFileTable, NamesRelativeFilesOnceAndEveryFolderTheyLeaveIsRemovedChildrenFirst) {
    std::set<std::string> seen;
    const auto& folders = UninstallFolders();
    for (const std::string& f : UninstallFileTable()) {
        EXPECT_TRUE(seen.insert(f).second) << "twice: " << f;
        EXPECT_FALSE(f.empty() || f[0] == '/' || f.find("..") != std::string::npos || f.find('\\') != std::string::npos)
            << f;
        // The uninstaller removes itself at the end; naming it here would make it go too early.
        EXPECT_NE(f, "UnInstal");
        // Each folder a file is in is removed afterwards (the log folder is removed when empty).
        for (fs::path dir = fs::path(f).parent_path(); !dir.empty(); dir = dir.parent_path()) {
            if (dir == nv::setup::kUninstallLogFolder) continue;
            EXPECT_NE(std::find(folders.begin(), folders.end(), dir.string()), folders.end())
                << f << ": no removal of " << dir;
        }
    }
    // A folder is removed only when empty: its sub-folders must come before it.
    for (size_t i = 0; i < folders.size(); ++i)
        for (size_t j = i + 1; j < folders.size(); ++j)
            EXPECT_NE(folders[j].rfind(folders[i] + "/", 0), 0u) << folders[i] << " before its sub-folder " << folders[j];
}

// Names of files that the programs' sources write or keep in their own folder: bare file names in
// string literals with the extensions of settings, lists, test lists, logs and their backups.
std::set<std::string> FileNamesInSources() {
    const std::regex literal("\"([A-Za-z0-9_$ -]*(\\.ini|\\.lst|\\.nvl|\\.txt|\\.~ls|\\.~nv|\\.params|\\.sock))\"");
    std::set<std::string> names;
    for (const char* top : {"core", "engine", "front", "dialogs", "analyzer", "telnet", "agenttools", "platform"}) {
        const fs::path dir = fs::path(NV_SOURCE_DIR) / top;
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            const std::string ext = e.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            std::ifstream in(e.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string s = text.str();
            for (std::sregex_iterator it(s.begin(), s.end(), literal), end; it != end; ++it) names.insert((*it)[1]);
        }
    }
    return names;
}

TEST(UninstallFileTable, NamesEveryFileTheProgramsPutIntoTheirFolder) {
    // Literals that are file names but not of files in the program folder.
    const std::set<std::string> elsewhere = {
        "nvmonitor.lst",  // the older product's host list, read from that product's folder
    };
    const std::set<std::string> names = FileNamesInSources();
    ASSERT_GT(names.size(), 20u) << "the sources were not found under " NV_SOURCE_DIR;
    for (const std::string& name : names) {
        if (elsewhere.count(name)) continue;
        if (name[0] == '.') {
            // An extension alone: names the programs make up (backups, per-entry files) are cleared by a
            // pattern; settings, lists and logs by such an extension are named one by one.
            // (Sockets by a pattern that takes sockets only.)
            if (name == ".~ls" || name == ".~nv" || name == ".params" || name == ".sock") {
                const auto& p = name == ".sock" ? UninstallSocketPatterns() : UninstallFilePatterns();
                EXPECT_TRUE(std::any_of(p.begin(), p.end(), [&](const std::string& pat) {
                    return pat.size() >= name.size() && pat.compare(pat.size() - name.size(), name.size(), name) == 0;
                })) << name;
            }
            continue;
        }
        EXPECT_TRUE(TableNamesBase(name)) << name << " is written by a program but not removed";
    }
}

// The setup script of the distribution when one was laid out (build/dist/setup.ini), else the one the
// repository keeps for it; empty when there is none.
std::string SetupScriptPath() {
    for (const char* rel : {"build/dist/setup.ini", "setup/install/dist/setup.ini", "dist/setup.ini", "setup.ini"}) {
        const fs::path p = fs::path(NV_SOURCE_DIR) / rel;
        if (fs::is_regular_file(p)) return p.string();
    }
    return {};
}

TEST(UninstallFileTable, NamesEveryFileAndFolderTheSetupScriptPutsThere) {
    const std::string script = SetupScriptPath();
    if (script.empty()) GTEST_SKIP() << "no setup.ini in build/dist/ or the repository";
    std::ifstream in(script);
    std::string line;
    const auto& folders = UninstallFolders();
    int entries = 0;
    while (std::getline(in, line)) {
        // Read as the installer reads it: trimmed, short lines and comments skipped, "[n]" sections.
        const size_t b = line.find_first_not_of(" \t\r");
        const size_t e = line.find_last_not_of(" \t\r");
        line = b == std::string::npos ? std::string() : line.substr(b, e - b + 1);
        if (line.size() < 3 || line[0] == ';' || (line.front() == '[' && line.back() == ']')) continue;
        std::string arg = line.substr(2);
        std::replace(arg.begin(), arg.end(), '\\', '/');
        const char op = line[0];
        if (op == '0' || op == '1' || op == '2') {
            ++entries;
            const auto& t = UninstallFileTable();
            EXPECT_NE(std::find(t.begin(), t.end(), arg), t.end()) << script << ": copies " << arg;
        } else if (op == 'D') {
            while (!arg.empty() && arg.back() == '/') arg.pop_back();
            EXPECT_TRUE(arg == nv::setup::kUninstallLogFolder || std::find(folders.begin(), folders.end(), arg) != folders.end())
                << script << ": makes " << arg;
        }
    }
    EXPECT_GT(entries, 0) << script;
}

}  // namespace
