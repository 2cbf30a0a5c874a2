#pragma once
// A fresh temporary folder for one test, set as NORVANE_HOME while the object lives.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace nvtest {

class TempHome {
public:
    TempHome() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "norvane-test-XXXXXX").string();
        char* made = ::mkdtemp(tmpl.data());
        if (!made) throw std::runtime_error("mkdtemp failed");
        path_ = made;
        const char* old = std::getenv("NORVANE_HOME");
        if (old) old_ = old, hadOld_ = true;
        ::setenv("NORVANE_HOME", path_.c_str(), 1);
    }
    ~TempHome() {
        if (hadOld_) ::setenv("NORVANE_HOME", old_.c_str(), 1);
        else ::unsetenv("NORVANE_HOME");
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::string old_;
    bool hadOld_ = false;
};

// NORVANE_REGISTRY at a file of a test's home while the object lives: the registry store the programs a
// test starts read and write.
class HomeRegistry {
public:
    explicit HomeRegistry(const TempHome& home) { ::setenv("NORVANE_REGISTRY", home.File("registry.ini").c_str(), 1); }
    ~HomeRegistry() { ::unsetenv("NORVANE_REGISTRY"); }
    HomeRegistry(const HomeRegistry&) = delete;
    HomeRegistry& operator=(const HomeRegistry&) = delete;
};

}  // namespace nvtest
