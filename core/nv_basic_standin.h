#pragma once
// Temporary stand-in for the shared basics (status groups, first word of a text, host of a URL)
// until that module is merged; removed then, and the includes point at the real headers.
#include <string>

namespace nv {

inline bool IsStatusGood(int status) { return status == 1 || status == 7; }
inline bool IsStatusBad(int status) { return status == 2 || status == 8 || status == 10; }
inline bool IsStatusUnknown(int status) { return status == 3 || status == 4; }
inline bool IsStatusChecking(int status) { return status == 5 || status == 6; }

// The n-th blank-separated word: blanks trimmed at both ends first, then tabs count as blanks.
inline std::string GetWord(const std::string& text, int n) {
    size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos || n <= 0) return std::string();
    size_t e = text.find_last_not_of(' ');
    std::string t = text.substr(b, e - b + 1);
    for (char& c : t)
        if (c == '\t') c = ' ';
    size_t pos = 0;
    for (int i = 1; i < n; ++i) {
        pos = t.find(' ', pos);
        if (pos == std::string::npos) return std::string();
        pos = t.find_first_not_of(' ', pos);
        if (pos == std::string::npos) return std::string();
    }
    size_t end = t.find(' ', pos);
    return t.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

struct TURLParts {
    std::string Host;
    std::string User;
    std::string Password;
    std::string Path;
    int Port = 80;
};

inline TURLParts SplitURL(const std::string& url) {
    TURLParts p;
    std::string rest = url;
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        return s;
    };
    const std::pair<const char*, int> schemes[] = {{"ftp://", 21}, {"gopher://", 70}, {"http://", 80}, {"https://", 443}};
    for (const auto& [scheme, port] : schemes) {
        const std::string sc = scheme;
        if (lower(rest.substr(0, sc.size())) == sc) {
            rest = rest.substr(sc.size());
            p.Port = port;
        }
    }
    const size_t at = rest.find('@');
    if (at != std::string::npos) rest = rest.substr(at + 1);
    size_t sep = rest.find('/');
    if (sep == std::string::npos) sep = rest.find('\\');
    p.Host = rest.substr(0, sep);
    const size_t colon = p.Host.find(':');
    if (colon != std::string::npos) p.Host = p.Host.substr(0, colon);
    return p;
}

}  // namespace nv
