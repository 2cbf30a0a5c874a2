// Replays saved inputs through a fuzz target's entry point in the normal build: every file below the
// folders (or the files) named on the command line, in name order, one call each. A crash, a sanitizer
// report or an escaped exception fails the run and names the file; the corpus therefore keeps every
// fixed fault fixed without clang.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::string g_home;

void RemoveHome() {
    std::error_code ec;
    if (!g_home.empty()) std::filesystem::remove_all(g_home, ec);
}

// A target that reaches the settings or writes files must never touch the user's own home.
void UseTemporaryHome() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "norvane-fuzz-replay-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    g_home = tmpl;
    ::setenv("NORVANE_HOME", g_home.c_str(), 1);
    std::atexit(RemoveHome);
}

}  // namespace

int main(int argc, char** argv) {
    UseTemporaryHome();
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg = argv[i];
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec)) {
            for (const auto& e : std::filesystem::recursive_directory_iterator(arg))
                if (e.is_regular_file()) files.push_back(e.path());
        } else if (std::filesystem::is_regular_file(arg, ec)) {
            files.push_back(arg);
        } else {
            // A target without seeds yet still takes the empty input below.
            std::fprintf(stderr, "no corpus at %s\n", argv[i]);
        }
    }
    std::sort(files.begin(), files.end());
    // The empty input first: every target must take it.
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(""), 0);
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::fprintf(stderr, "replay %s (%zu bytes)\n", f.c_str(), bytes.size());
        try {
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "FAILED %s: exception escaped: %s\n", f.c_str(), e.what());
            return 1;
        }
    }
    std::printf("%zu inputs replayed\n", files.size());
    return 0;
}
