#pragma once
// A throw-away Samba file server from Debian's packages for the share tests: smbd as root with its own
// smb.conf in a temp folder, on 127.0.0.1 and a free port, every state folder inside, one read-only share
// "data" for the user "nobody" with a password (tdbsam), and a disk-free script that reports a fixed
// 2 GB total and 512 MB free. Stopped by the destructor.
//
//   if (auto why = nvtest::SambaServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
//   nvtest::SambaServer smb;            // throws with smbd's log when it does not come up
//   smb.SharePath()                     // "\\127.0.0.1:<port>\data"
//   smb.File("a.txt", "bytes")          // a file in the share's folder
//   nvtest::SambaServer two({"more"});  // a second share "more" (same user), filled by ShareFile
#include <memory>
#include <string>
#include <vector>

namespace nvtest {

class ChildServer;

class SambaServer {
public:
    // moreShares: further read-only shares beside "data", each in a folder of its own.
    explicit SambaServer(const std::vector<std::string>& moreShares = {});
    ~SambaServer();
    SambaServer(const SambaServer&) = delete;
    SambaServer& operator=(const SambaServer&) = delete;

    // Why the server cannot run here (not root, smbd or smbpasswd missing); empty when it can.
    static std::string Unavailable();

    int Port() const { return port_; }
    std::string User() const { return "nobody"; }
    std::string Password() const { return "smb-test-secret"; }
    std::string ShareName() const { return "data"; }
    // "\\127.0.0.1:<port>\data"
    std::string SharePath() const;
    // The share's folder on this machine.
    const std::string& Folder() const { return shareDir_; }
    // Writes a file (folders made as needed) into the share's folder, readable by the share's user.
    std::string File(const std::string& relative, const std::string& bytes);
    // The same for a file in one of moreShares (or "data").
    std::string ShareFile(const std::string& share, const std::string& relative, const std::string& bytes);

    // The environment entry that marks smbd and every process it started (ChildServer::Mark).
    const std::string& ProcessMark() const;
    // The fixture's own folder (configuration, state, shares).
    const std::string& Home() const { return dir_; }

    // The disk-free figures the server reports, in 1024-byte blocks.
    static constexpr long long kTotalKb = 2097152;
    static constexpr long long kFreeKb = 524288;

private:
    std::string dir_;
    std::string shareDir_;
    int port_ = 0;
    std::unique_ptr<ChildServer> smbd_;
};

}  // namespace nvtest
