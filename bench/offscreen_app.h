#pragma once
// What the window benchmarks share: a wall-clock timer, and a temporary NORVANE_HOME with Qt's
// offscreen application (one for the whole program) to open windows in.
#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace nvbench {

inline double SecondsOf(auto&& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Makes a temporary folder, sets NORVANE_HOME to it and starts the offscreen application on the first
// call; the folder's path (the caller removes it).
inline std::string StartOffscreenApp(const char* programName) {
    std::string home = (std::filesystem::temp_directory_path() / "norvane-bench-XXXXXX").string();
    if (!::mkdtemp(home.data())) std::abort();
    ::setenv("NORVANE_HOME", home.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static std::string name = programName;
    static char* argv[] = {name.data(), nullptr};
    static QApplication app(argc, argv);
    return home;
}

}  // namespace nvbench
