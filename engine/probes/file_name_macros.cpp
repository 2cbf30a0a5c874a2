/*
 * Expands date-time macros in a file name, either by scanning for "%" pairs (mode 0) or by
 * replacing a fixed list one after another (mode 1).
 */
#include "engine/probes/file_name_macros.h"

#include "core/base/strings.h"

namespace nv {

std::string FileNameMacros(const std::string& text, int mode, TDateTime when) {
    if (mode == 0) {
        std::string out;
        size_t from = 0;
        for (;;) {
            const size_t open = text.find('%', from);
            // Without the check, open + 1 would wrap to 0 when no "%" is left. In "log_%yyyy%.txt"
            // open is 4 and close 9, so the format is the 4 characters from 5.
            const size_t close = open == std::string::npos ? std::string::npos : text.find('%', open + 1);
            if (close == std::string::npos) {
                out.append(text, from, std::string::npos);
                return out;
            }
            out.append(text, from, open - from);
            out += FormatDateTime(text.substr(open + 1, close - open - 1), when);
            from = close + 1;
        }
    }
    if (mode == 1) {
        static const char* const kFormats[] = {"d", "m", "dd", "ddd", "mm", "mmm", "yy", "yyyy"};
        std::string out = text;
        for (const char* f : kFormats)
            out = ReplaceAll(std::string("%") + f + "%", FormatDateTime(f, when), out, false);
        return out;
    }
    return text;
}

}  // namespace nv
