/*
 * Maps drive letters to mount paths from the settings file and asks the system for the free space,
 * kind, file system and label behind them. DriveLetters reads the settings anew on each call and
 * lookups by letter go through it, so the calls need no order. DrivesInfoText takes each path
 * through DriveTypeName, then FindMount for the file system and device, then VolumeLabel. Reading
 * the settings can throw: DriveMountPath lets that through, while DriveFreeKb, DefaultDriveLetter
 * and DrivesInfoText return a failure value or a default.
 */
#include "engine/probes/drive_space.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/base/ini_file.h"
#include "core/base/strings.h"
#include "core/settings/settings.h"

namespace nv {

namespace {

constexpr long kCifsMagic = 0xFF534D42;
constexpr long kSmb2Magic = 0xFE534D42;
constexpr long kUdfMagic = 0x15013346;
constexpr long kIso9660Magic = 0x9660;

struct MountEntry {
    std::string device, path, type;
};

// Octal escapes of the mount table ("\040" for a blank).
std::string UnescapeMountField(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // The bound keeps all three digits inside the string; a shorter tail or a lone backslash
        // is copied as it stands. "\040" gives 0 * 64 + 4 * 8 + 0 = 32, the blank.
        if (s[i] == '\\' && i + 3 < s.size() && std::isdigit((unsigned char)s[i + 1]) &&
            std::isdigit((unsigned char)s[i + 2]) && std::isdigit((unsigned char)s[i + 3])) {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The mount holding path: the last mount table entry with the longest mount path that contains it.
bool FindMount(const std::string& path, MountEntry& found) {
    std::error_code ec;
    // Links are resolved because the mount table lists real paths. On an error the result is
    // empty, and then only a "/" entry matches.
    const std::string real = std::filesystem::weakly_canonical(path, ec).string();
    std::ifstream in("/proc/self/mounts");
    std::string line;
    size_t best = 0;
    bool any = false;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        MountEntry e;
        if (!(fields >> e.device >> e.path >> e.type)) continue;
        e.device = UnescapeMountField(e.device);
        e.path = UnescapeMountField(e.path);
        // The byte after the prefix must be a slash, else "/data" would claim "/database/x". "/"
        // has its own test because its slash is already part of the prefix.
        const bool inside = real == e.path || e.path == "/" ||
                            (real.size() > e.path.size() && real.compare(0, e.path.size(), e.path) == 0 &&
                             real[e.path.size()] == '/');
        // With >= the later of two mounts on one path wins, as it covers the earlier one.
        if (inside && e.path.size() >= best) {
            best = e.path.size();
            found = e;
            any = true;
        }
    }
    return any;
}

// "\x20" escapes of the udev label links.
std::string UnescapeLabel(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && std::isxdigit((unsigned char)s[i + 2]) &&
            std::isxdigit((unsigned char)s[i + 3])) {
            out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Resolves each link in /dev/disk/by-label and compares its target with the resolved device. The
// result is empty when the device name does not resolve or no link leads to it.
std::string VolumeLabel(const std::string& device) {
    std::error_code ec;
    const auto dev = std::filesystem::canonical(device, ec);
    if (ec) return {};
    for (const auto& entry : std::filesystem::directory_iterator("/dev/disk/by-label", ec)) {
        std::error_code ec2;
        if (std::filesystem::canonical(entry.path(), ec2) == dev && !ec2)
            return UnescapeLabel(entry.path().filename().string());
    }
    return {};
}

// The removable flag of the block device behind the file system (or of the disk of its partition).
bool IsRemovable(dev_t dev) {
    if (major(dev) == 0) return false;  // no block device (tmpfs, network, ...)
    std::error_code ec;
    const auto sys = std::filesystem::canonical(
        "/sys/dev/block/" + std::to_string(major(dev)) + ":" + std::to_string(minor(dev)), ec);
    if (ec) return false;
    // A partition's own folder has no removable file, so its parent, the disk, is asked next; the
    // first flag that can be read decides.
    for (const auto& dir : {sys, sys.parent_path()}) {
        std::ifstream f(dir / "removable");
        int flag = 0;
        if (f >> flag) return flag == 1;
    }
    return false;
}

}  // namespace

std::map<char, std::string> DriveLetters() {
    std::map<char, std::string> letters;
    const TIniFile ini(SettingsFilePath(), TIniFile::TUnreadable::Keep);
    // Only a missing section brings the default for C; a section that names no letter leaves the
    // map empty.
    if (!ini.SectionExists("Drives")) {
        letters['C'] = "/";
        return letters;
    }
    for (char c = 'A'; c <= 'Z'; ++c) {
        const std::string path = ini.ReadString("Drives", std::string(1, c), "");
        if (!path.empty()) letters[c] = path;
    }
    return letters;
}

// Only the first character of a letter value counts, so "c:" and "C" mean the same drive. A path
// is returned before the settings are read, so it works without them.
std::string DriveMountPath(const std::string& drive) {
    if (drive.empty()) return {};
    if (drive[0] == '/') return drive;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0])));
    const auto letters = DriveLetters();
    const auto it = letters.find(letter);
    return it == letters.end() ? std::string() : it->second;
}

char DefaultDriveLetter() {
    try {
        const auto letters = DriveLetters();
        if (letters.empty() || letters.count('C')) return 'C';
        return letters.begin()->first;
    } catch (const std::exception&) {
        return 'C';
    }
}

int64_t DriveFreeKb(const std::string& drive, std::string* why) {
    const auto fail = [why](std::string text) {
        if (why) *why = std::move(text);
        return int64_t{-1};
    };
    std::string path;
    try {
        path = DriveMountPath(drive);
    } catch (const std::exception& e) {
        return fail(e.what());  // an unreadable settings file: no drive to ask about
    }
    if (path.empty()) {
        if (drive.empty()) return fail("No drive given");
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0])));
        return fail(std::string("Drive ") + letter + ": is not mapped to a folder here ([Drives] " + letter +
                    "=<mount path> in norvan.ini)");
    }
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0) return fail(path + ": " + std::strerror(errno));
    // The product of two 64-bit counts fits in 128 bits, so it cannot overflow before the
    // division. 1000 free blocks of 4096 bytes give 4096000 / 1024 = 4000; a partial kilobyte is
    // dropped.
    const unsigned __int128 bytes = static_cast<unsigned __int128>(st.f_bfree) * st.f_frsize;
    return static_cast<int64_t>(bytes / 1024);
}

std::string DriveTypeName(const std::string& mountPath) {
    struct statfs fs {};
    struct stat st {};
    if (mountPath.empty() || ::statfs(mountPath.c_str(), &fs) != 0 || ::stat(mountPath.c_str(), &st) != 0)
        return "NO_ROOT_DIR";
    // The file system is judged before the device: network and memory mounts have no block device,
    // so IsRemovable would return false and they would be named FIXED.
    switch (static_cast<long>(fs.f_type)) {
        case NFS_SUPER_MAGIC: case kCifsMagic: case kSmb2Magic: case SMB_SUPER_MAGIC: return "REMOTE";
        case kIso9660Magic: case kUdfMagic: return "CDROM";
        case TMPFS_MAGIC: case RAMFS_MAGIC: return "RAMDISK";
        default: break;
    }
    return IsRemovable(st.st_dev) ? "REMOVABLE" : "FIXED";
}

std::string DrivesInfoText(bool withType, bool withFileSystem, bool withLabel) {
    std::map<char, std::string> letters;
    try {
        letters = DriveLetters();
    } catch (const std::exception&) {
        return {};
    }
    std::string text;
    for (const auto& [letter, path] : letters) {
        std::string line = std::string(1, letter) + ":\\";
        const std::string type = DriveTypeName(path);
        if (withType) line += "\t" + (type == "NO_ROOT_DIR" || type == "REMOVABLE" ? type : PadRight(type, 9));
        // type is worked out even without withType because it decides here whether more columns
        // follow. When FindMount finds nothing, both columns are left out.
        if ((withFileSystem || withLabel) && type != "NO_ROOT_DIR" && type != "REMOVABLE") {
            MountEntry mount;
            if (FindMount(path, mount)) {
                if (withFileSystem) line += "\t" + mount.type;
                if (withLabel) line += "\t[" + VolumeLabel(mount.device) + "]";
            }
        }
        text += line + "\r\n";
    }
    return Trim(text);
}

}  // namespace nv
