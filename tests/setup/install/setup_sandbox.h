#pragma once
// A temporary root standing in for the computer the installer works on: HOME, the XDG folders (with a
// user-dirs file naming the desktop), the registry stores and the unit folder all point inside it while
// the object lives, so nothing of the real account or system is touched.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/base/atomic_file.h"
#include "tests/support/temp_home.h"

namespace nvtest::setup {

class SetupSandbox {
public:
    SetupSandbox() {
        Set("HOME", Path("home"));
        Set("XDG_CONFIG_HOME", Path("home/.config"));
        Set("XDG_DATA_HOME", Path("home/.local/share"));
        Set("NORVANE_REGISTRY", Path("root/etc/norvane/registry.ini"));
        Set("NORVANE_UNIT_DIR", Path("root/etc/systemd/system"));
        std::filesystem::create_directories(Path("root/etc/systemd/system"));
        std::filesystem::create_directories(Path("home/.config"));
        // The desktop under another name than the default, as a localised desktop has it.
        nv::WriteFileAtomic(Path("home/.config/user-dirs.dirs"), "XDG_DESKTOP_DIR=\"$HOME/Arbeitsfläche\"\n");
        // The programs started by the installer must find their folder, not a test's NORVANE_HOME.
        Unset("NORVANE_HOME");
    }
    ~SetupSandbox() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second.first) ::setenv(it->first.c_str(), it->second.second.c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
    }
    SetupSandbox(const SetupSandbox&) = delete;
    SetupSandbox& operator=(const SetupSandbox&) = delete;

    std::string Path(const std::string& relative) const { return temp_.Path() + "/" + relative; }
    const std::string& Root() const { return temp_.Path(); }
    std::string Desktop() const { return Path("home/Arbeitsfläche/"); }
    std::string Group() const { return Path("home/.local/share/applications/Norvane/"); }
    std::string Autostart() const { return Path("home/.config/autostart/"); }
    std::string SystemRegistry() const { return Path("root/etc/norvane/registry.ini"); }
    std::string UserRegistry() const { return Path("home/.config/norvane/registry.ini"); }
    std::string Units() const { return Path("root/etc/systemd/system"); }

private:
    void Save(const std::string& name) {
        const char* old = std::getenv(name.c_str());
        saved_.push_back({name, {old != nullptr, old ? old : ""}});
    }
    void Set(const std::string& name, const std::string& value) {
        Save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void Unset(const std::string& name) {
        Save(name);
        ::unsetenv(name.c_str());
    }

    TempHome temp_;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
};

// A file of the distribution with its mode bits.
inline void PutFile(const std::string& path, const std::string& text, mode_t mode) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    nv::WriteFileAtomic(path, text, mode, true);
}

inline mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A small distribution: stand-in programs (shell scripts that end at once), help pages, a manual, an
// example, and the script given.
inline void LayOutFixtureDistribution(const std::string& folder, const std::string& script) {
    const std::string program = "#!/bin/sh\nexit 0\n";
    for (const char* name : {"norvan", "tessaly", "oxa_mgr", "oxa_cfg", "velmora"})
        PutFile(folder + name, program, 0755);
    PutFile(folder + "help/HTML/mframe.htm", "<html><body>help</body></html>\n", 0644);
    PutFile(folder + "manual.pdf", "%PDF-1.4\n%%EOF\n", 0644);
    PutFile(folder + "nvlman.png", "\x89PNG\r\n\x1a\n", 0644);
    PutFile(folder + "Examples/sample.nvl", "sample\n", 0640);
    PutFile(folder + "setup.ini", script, 0644);
}

// The fixture distribution's script: help pages always, then components 0, 1, 3, 4 and 6.
inline const char* const kFixtureScript =
    "; fixture distribution\n"
    "D Logs\n"
    "1 help/HTML/mframe.htm\n"
    "[0]\n"
    "1 norvan\n"
    "1 nvlman.png\n"
    "0 Examples/sample.nvl\n"
    "[1]\n"
    "1 tessaly\n"
    "[3]\n"
    "1 oxa_mgr\n"
    "1 oxa_cfg\n"
    "[4]\n"
    "1 velmora\n"
    "[6]\n"
    "1 manual.pdf\n";

}  // namespace nvtest::setup
