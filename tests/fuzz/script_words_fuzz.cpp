// The word splitting of script files (.nvs): each line's command word, then its arguments taken word by
// word as settestparam, replacetestparam and setuservariable take them. Running the commands is left
// out: they start programs and change files.
#include "tests/fuzz/fuzz_input.h"

#include <sstream>

#include "front/main_form/script_executor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(nvfuzz::Bytes(data, size));
    std::string line;
    while (std::getline(in, line)) {
        const int index = nv::ScriptCommandIndex(line);
        if (index < 0 || index > nv::kScriptCommandCount) std::abort();
        std::string rest = line, error, word;
        // Each step takes a word off or reports an unterminated quote; a step that did neither would loop.
        for (int steps = 0; !rest.empty() && error.empty(); ++steps) {
            const size_t before = rest.size();
            nv::NextScriptArg(rest, error, word);
            if (error.empty() && rest.size() >= before) std::abort();
            if (steps > static_cast<int>(line.size()) + 1) std::abort();
        }
    }
    return 0;
}
