/*
 * Sorts the parameters into a script run, which returns early with only the script fields filled,
 * or a normal run with an optional handle, log and test.
 */
#include "analyzer/command_line.h"

#include <charconv>

#include "core/base/strings.h"

namespace nv::tessaly {

TCommandLine ParseCommandLine(const std::vector<std::string>& all) {
    std::vector<std::string> p;
    for (const auto& a : all) {
        if (a.empty()) break;
        p.push_back(a);
    }
    TCommandLine c;
    // Gives an empty string past the end, so the positions below need no count check.
    auto param = [&](size_t i) { return i < p.size() ? p[i] : std::string(); };
    // The prefix is compared in lower case, but the file name is cut from the original text and
    // keeps its case.
    if (LowerAscii(param(0)).rfind("-script:", 0) == 0) {
        c.Script = true;
        c.ScriptFile = param(0).substr(8);
        if (LowerAscii(param(1)).rfind("-log:", 0) == 0) c.LogFile = param(1).substr(5);
        return c;
    }
    size_t next = 0;
    if (param(0).rfind("-nvh:", 0) == 0) {
        // Only a whole integer is a handle: "-nvh:12x" gives 0, which accepts no hand-over.
        const std::string text = param(0).substr(5, 20);
        int handle = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), handle);
        c.HandOverHandle = r.ec == std::errc() && r.ptr == text.data() + text.size() ? handle : 0;
        next = 1;
    }
    c.LogToLoad = param(next);
    // Name and method count only as a pair; a name alone is dropped.
    if (!param(next + 1).empty() && !param(next + 2).empty()) {
        c.TestName = param(next + 1);
        c.MethodText = param(next + 2);
    }
    return c;
}

}  // namespace nv::tessaly
