#include "engine/probes/file_name_macros.h"

#include "core/base/strings.h"

namespace nv {

std::string FileNameMacros(const std::string& text, uint8_t mode, TDateTime when) {
    if (mode == 0) {
        std::string out;
        size_t pos = 0;
        for (;;) {
            const size_t open = text.find('%', pos);
            if (open == std::string::npos) break;
            const size_t close = text.find('%', open + 1);
            if (close == std::string::npos) break;
            out.append(text, pos, open - pos);
            out += FormatDateTime(text.substr(open + 1, close - open - 1), when);
            pos = close + 1;
        }
        out.append(text, pos, std::string::npos);
        return out;
    }
    if (mode == 1) {
        static const char* const kMacros[] = {"d", "m", "dd", "ddd", "mm", "mmm", "yy", "yyyy"};
        std::string out = text;
        for (const char* m : kMacros) {
            const std::string macro = std::string("%") + m + "%";
            out = ReplaceAll(macro, FormatDateTime(m, when), out, false);
        }
        return out;
    }
    return text;
}

}  // namespace nv
