#pragma once
// The oracle of the page checks' link scan: the former way of finding frame and image links, one tag at a
// time, each looking for its ">" and its "src" from the tag onwards. It takes the square of a page full
// of tags, so it serves only the tests (and the fuzz target) that hold the one-pass scanner
// (nv::TPageLinkScanner) to the same links in the same order on small pages.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/net/http_transfer.h"

namespace nvtest {

namespace oracle {

inline bool SameLetter(char a, char lowerB) { return (a >= 'A' && a <= 'Z' ? static_cast<char>(a + 32) : a) == lowerB; }

// Where lowerText first stands in text[from, to), ignoring case; to when nowhere.
inline size_t FindNoCase(const std::string& text, size_t from, size_t to, const std::string& lowerText) {
    const auto at = std::search(text.begin() + static_cast<std::ptrdiff_t>(from),
                                text.begin() + static_cast<std::ptrdiff_t>(to), lowerText.begin(), lowerText.end(),
                                SameLetter);
    return static_cast<size_t>(at - text.begin());
}

inline bool SrcValue(const std::string& text, size_t from, size_t to, std::string& value, bool& noSrc) {
    const size_t src = FindNoCase(text, from, to, "src");
    noSrc = src == to;
    if (noSrc) return false;
    size_t i = src + 3;
    while (i < to && (text[i] == ' ' || text[i] == '=')) ++i;
    if (i >= to) return false;
    const char quote = text[i];
    if (quote == '"' || quote == '\'') {
        const size_t end = text.find(quote, i + 1);
        if (end == std::string::npos || end >= to) return false;
        value = text.substr(i + 1, end - i - 1);
        return true;
    }
    size_t end = text.find_first_of(" \t", i);
    if (end == std::string::npos || end > to) end = to;
    value = text.substr(i, end - i);
    return true;
}

// The next link of tag from pos (moved past the tag found), empty when there is none.
inline std::string ResolveLinkAt(const std::string& tag, const std::string& text, size_t& pos,
                                 const std::string& baseURL) {
    std::string lowerTag = tag;
    for (char& c : lowerTag) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    for (;;) {
        const size_t at = FindNoCase(text, pos, text.size(), lowerTag);
        if (at == text.size()) {
            pos = text.size();
            return {};
        }
        pos = at + lowerTag.size();
        const size_t close = text.find('>', pos);
        if (close == std::string::npos) return {};
        std::string value;
        bool noSrc = false;
        if (!SrcValue(text, pos, close, value, noSrc)) {
            if (noSrc) pos = close;
            continue;
        }
        std::string link = nv::CombineUrl(baseURL, value);
        if (!link.empty()) return link;
    }
}

}  // namespace oracle

// Every link of tag in page as the former scan gave them, one call after another until the first empty
// one (repeats included).
inline std::vector<std::string> OracleLinks(const std::string& page, const std::string& tag,
                                            const std::string& baseURL) {
    std::vector<std::string> links;
    size_t pos = 0;
    for (std::string link = oracle::ResolveLinkAt(tag, page, pos, baseURL); !link.empty();
         link = oracle::ResolveLinkAt(tag, page, pos, baseURL))
        links.push_back(std::move(link));
    return links;
}

// links without a link equal to the one before it.
inline std::vector<std::string> WithoutRepeats(std::vector<std::string> links) {
    links.erase(std::unique(links.begin(), links.end()), links.end());
    return links;
}

}  // namespace nvtest
