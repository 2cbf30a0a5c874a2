#pragma once
// A saved test-list file as the independent Python reader (tests/support/nvl_reader.py) reads it:
// per folder and per test its fields by name, texts decoded from hex, numbers as printed.
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_tool.h"

namespace nvtest {

struct TNvlFolder {
    std::map<std::string, std::string> Fields;
};

struct TNvlTest {
    std::map<std::string, std::string> Common;  // Method, Title, Interval, ...
    std::map<std::string, std::string> Params;  // the method's parameter record
};

struct TNvlFile {
    std::map<std::string, std::string> List;  // Version, FolderCount, TestCount, ...
    std::vector<TNvlFolder> Folders;
    std::vector<TNvlTest> Tests;
};

inline std::string NvlText(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

inline TNvlFile ReadNvlFileWithPython(const std::string& path) {
    const std::string out =
        RunTool(std::string("python3 ") + NV_SOURCE_DIR + "/tests/support/nvl_reader.py '" + path + "'");
    TNvlFile file;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        char what = 0;
        ls >> what;
        if (what == 'L') {
            std::string name, value;
            ls >> name >> value;
            file.List[name] = value;
            continue;
        }
        size_t index = 0;
        std::string name, kind, value;
        ls >> index >> name >> kind >> value;
        if (kind == "s") value = NvlText(value);
        if (what == 'D') {
            if (file.Folders.size() <= index) file.Folders.resize(index + 1);
            file.Folders[index].Fields[name] = value;
        } else {
            if (file.Tests.size() <= index) file.Tests.resize(index + 1);
            (what == 'T' ? file.Tests[index].Common : file.Tests[index].Params)[name] = value;
        }
    }
    return file;
}

// The tests of a saved list (texts decoded).
inline std::vector<TNvlTest> ReadNvlWithPython(const std::string& path) { return ReadNvlFileWithPython(path).Tests; }

}  // namespace nvtest
