#pragma once
// What the fuzz targets share: the input as a string, the input as a file in a private folder (the
// loaders read files by name) and a prompt that answers every question silently.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/base/exceptions.h"
#include "core/base/prompt.h"

namespace nvfuzz {

inline std::string Bytes(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A quiet prompt: the loaders warn about damaged files, which is every other input here.
class QuietPrompt : public nv::Prompt {
public:
    int MessageDlg(const std::string&, nv::TMsgDlgType, int buttons) override { return nv::SilentAnswer(buttons); }
    bool SaveDialog(const nv::SaveDialogRequest&, std::string&) override { return false; }
    bool CanAsk() const override { return false; }
};

// Once per process: a temporary NORVANE_HOME (removed at exit) and the quiet prompt.
inline const std::string& Home() {
    static const std::string home = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "norvane-fuzz-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        ::setenv("NORVANE_HOME", tmpl.c_str(), 1);
        static QuietPrompt prompt;
        nv::SetPrompt(&prompt);
        static std::string removeAtExit = tmpl;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removeAtExit, ec);
        });
        return tmpl;
    }();
    return home;
}

// Writes the input to <home>/<name> (replacing the file and anything a loader left beside it, such as
// a backup copy) and returns the path.
inline std::string InputFile(const uint8_t* data, size_t size, const std::string& name) {
    const std::string& home = Home();
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(home, ec)) std::filesystem::remove_all(e.path(), ec);
    const std::string path = home + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

}  // namespace nvfuzz
