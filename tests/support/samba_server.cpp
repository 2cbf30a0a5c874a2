/*
 * Builds a complete Samba set-up in a temporary folder, then starts smbd on it. The constructor
 * goes in a fixed order: folders, port, configuration with its extra shares, the user's password,
 * and last the server, since each step uses what the earlier ones wrote. It throws with the tool's
 * own output when the password step fails or the port does not open. Files can be added to the
 * shares while the server runs, and the destructor stops smbd before it deletes the folder.
 */
#include "tests/support/samba_server.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/child_process.h"
#include "tests/support/loopback_servers.h"

namespace nvtest {

namespace {

constexpr char kSmbd[] = "/usr/sbin/smbd";
constexpr char kSmbpasswd[] = "/usr/bin/smbpasswd";

// A file that cannot be opened gives an empty string, so an error message can be built even when
// no log was written.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

std::string SambaServer::Unavailable() {
    if (::geteuid() != 0) return "smbd must start as root";
    if (!HaveProgram(kSmbd) || !HaveProgram(kSmbpasswd)) return "samba is not installed";
    return {};
}

SambaServer::SambaServer(const std::vector<std::string>& moreShares) {
    namespace fs = std::filesystem;
    // mkdtemp replaces the six X characters in this string with the name it created, so the string
    // must be writable.
    std::string tmpl = (fs::temp_directory_path() / "norvane-smb-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    shareDir_ = dir_ + "/share";
    // The configuration below points smbd at these folders in place of the system's own, so a
    // Samba already set up on the machine is left alone.
    for (const char* sub : {"private", "lock", "state", "cache", "pid", "ncalrpc", "binddns", "share"})
        fs::create_directories(dir_ + "/" + sub);
    // The share's user reads the share and runs the disk-free script.
    ::chmod(dir_.c_str(), 0755);
    ::chmod(shareDir_.c_str(), 0755);
    const std::string dfree = dir_ + "/dfree.sh";
    // smbd expects total blocks, free blocks and block size from this script. It prints "2097152
    // 524288 1024": 2097152 blocks of 1024 bytes are 2 GB, 524288 are 512 MB.
    std::ofstream(dfree) << "#!/bin/sh\necho \"" << kTotalKb << " " << kFreeKb << " 1024\"\n";
    ::chmod(dfree.c_str(), 0755);

    // Chosen before the configuration is written, because smbd learns the port from there.
    port_ = ClosedTcpPort();
    const std::string conf = dir_ + "/smb.conf";
    // The unnamed stream closes at the end of the statement, so the file is complete when the loop
    // below appends to it and the tools read it. "map to guest = Never" makes a wrong password
    // fail instead of falling back to guest access.
    std::ofstream(conf) << "[global]\n"
                        << "workgroup = NVTEST\n"
                        << "server role = standalone server\n"
                        << "smb ports = " << port_ << "\n"
                        << "interfaces = 127.0.0.1\n"
                        << "bind interfaces only = yes\n"
                        << "disable netbios = yes\n"
                        << "private dir = " << dir_ << "/private\n"
                        << "lock directory = " << dir_ << "/lock\n"
                        << "state directory = " << dir_ << "/state\n"
                        << "cache directory = " << dir_ << "/cache\n"
                        << "pid directory = " << dir_ << "/pid\n"
                        << "ncalrpc dir = " << dir_ << "/ncalrpc\n"
                        << "binddns dir = " << dir_ << "/binddns\n"
                        << "log file = " << dir_ << "/log.%m\n"
                        << "passdb backend = tdbsam:" << dir_ << "/private/passdb.tdb\n"
                        << "map to guest = Never\n"
                        << "load printers = no\n"
                        << "printing = bsd\n"
                        << "printcap name = /dev/null\n"
                        << "disable spoolss = yes\n"
                        << "dfree command = " << dfree << "\n"
                        << "[data]\n"
                        << "path = " << shareDir_ << "\n"
                        << "read only = yes\n"
                        << "valid users = nobody\n";
    // A share "more" gets the folder shares/more and a section of its own. ShareFile builds the
    // same path from the name, so the two must stay in step.
    for (const std::string& share : moreShares) {
        const std::string folder = dir_ + "/shares/" + share;
        fs::create_directories(folder);
        ::chmod((dir_ + "/shares").c_str(), 0755);
        ::chmod(folder.c_str(), 0755);
        std::ofstream(conf, std::ios::app) << "[" << share << "]\n"
                                           << "path = " << folder << "\n"
                                           << "read only = yes\n"
                                           << "valid users = nobody\n";
    }
    const std::string pwFile = dir_ + "/pw";
    // With -s smbpasswd reads the new password and its repetition from standard input, hence the
    // two equal lines.
    std::ofstream(pwFile) << Password() << "\n" << Password() << "\n";
    // The -c option makes smbpasswd write to the passdb file named in this configuration, not to
    // the system's. -a adds the user, who must already exist as a Unix account.
    const std::string cmd = std::string(kSmbpasswd) + " -c '" + conf + "' -s -a nobody < '" + pwFile + "' > '" + dir_ +
                            "/smbpasswd.out' 2>&1";
    if (std::system(cmd.c_str()) != 0)
        throw std::runtime_error("smbpasswd failed: " + ReadAll(dir_ + "/smbpasswd.out"));
    // smbd ends its whole process group when told to stop: it runs in a group of its own (no
    // --no-process-group), so the test is not in it.
    smbd_ = std::make_unique<ChildServer>(
        std::vector<std::string>{kSmbd, "--foreground", "--debug-stdout", "-s", conf},
        dir_ + "/smbd.out");
    if (!WaitForLoopbackPort("tcp", port_)) {
        const std::string log = ReadAll(dir_ + "/smbd.out");
        smbd_.reset();
        throw std::runtime_error("smbd did not come up: " + log);
    }
}

SambaServer::~SambaServer() {
    // smbd must be gone before its folder is deleted, or it could still write there. The
    // error_code form keeps remove_all from throwing out of the destructor.
    smbd_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

const std::string& SambaServer::ProcessMark() const { return smbd_->Mark(); }

std::string SambaServer::SharePath() const { return "\\\\127.0.0.1:" + std::to_string(port_) + "\\" + ShareName(); }

std::string SambaServer::File(const std::string& relative, const std::string& bytes) {
    return ShareFile(ShareName(), relative, bytes);
}

std::string SambaServer::ShareFile(const std::string& share, const std::string& relative, const std::string& bytes) {
    const std::string top = share == ShareName() ? shareDir_ : dir_ + "/shares/" + share;
    const std::string path = top + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    // Opens every folder between the file and the share's top to the share's user, whatever the
    // umask made of them. For "a/b/c.txt" it changes a/b, then a, and stops at the top, whose path
    // is no longer than itself.
    for (auto p = std::filesystem::path(path).parent_path(); p.string().size() > top.size(); p = p.parent_path())
        ::chmod(p.c_str(), 0755);
    ::chmod(path.c_str(), 0644);
    return path;
}

}  // namespace nvtest
