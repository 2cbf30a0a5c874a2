#pragma once
// The oracle of the page checks' comment removal: the rule done word for word, one block at a time on
// the whole text. Each removal copies the rest of the text, so it takes the square of a page full of
// comments; it serves only the tests (and the fuzz target) that hold nv::StripHtmlComments to it.
#include <string>

namespace nvtest {

inline std::string OracleStripComments(std::string text) {
    // Repeatedly the first "<!--" goes with everything up to and including the first "-->" after it;
    // no "<!--", or none with a "-->" after it, ends the removal.
    for (;;) {
        const size_t open = text.find("<!--");
        if (open == std::string::npos) break;
        const size_t close = text.find("-->", open + 4);
        if (close == std::string::npos) break;
        text.erase(open, close + 3 - open);
    }
    // Then every TAB, CR LF, LF and CR is one blank.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += ' ';
            ++i;
        } else if (text[i] == '\t' || text[i] == '\r' || text[i] == '\n') {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace nvtest
