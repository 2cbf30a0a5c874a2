#pragma once
// A real account that PAM checks, for the service-logon tests: made with useradd and chpasswd (root
// only: Made() is false otherwise), removed with userdel when the object goes.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>

namespace nvtest {

// In a build with the thread checker, its stand-in for crypt_r finds no libcrypt to hand over to (PAM
// loads it later) and jumps to address 0: there PAM cannot check a password.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kPamChecksPasswords = false;
#else
inline constexpr bool kPamChecksPasswords = true;
#endif
inline constexpr char kNoPamHere[] = "PAM cannot check a password under the thread checker";

class TempAccount {
public:
    explicit TempAccount(const std::string& prefix, std::string password = "Pa55-word")
        : password_(std::move(password)) {
        if (::geteuid() != 0) return;
        std::random_device rd;
        name_ = prefix + std::to_string(rd() % 100000);
        if (std::system(("useradd -M -s /usr/sbin/nologin " + name_ + " 2>/dev/null").c_str()) != 0) return;
        made_ = true;
        if (std::system(("echo '" + name_ + ":" + password_ + "' | chpasswd").c_str()) != 0) return;
        if (const passwd* pw = ::getpwnam(name_.c_str())) {
            uid_ = pw->pw_uid;
            gid_ = pw->pw_gid;
            ready_ = true;
        }
    }
    ~TempAccount() {
        if (made_) (void)!std::system(("userdel " + name_ + " 2>/dev/null").c_str());
    }
    TempAccount(const TempAccount&) = delete;
    TempAccount& operator=(const TempAccount&) = delete;

    // The account exists with its password.
    bool Made() const { return ready_; }
    const std::string& Name() const { return name_; }
    const std::string& Password() const { return password_; }
    uid_t Uid() const { return uid_; }
    gid_t Gid() const { return gid_; }

private:
    std::string name_;
    std::string password_;
    bool made_ = false;
    bool ready_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

}  // namespace nvtest
