#include "core/lists/services_lines.h"

#include <charconv>

#include "core/base/exceptions.h"
#include "core/base/strings.h"

namespace nv {

namespace {

constexpr size_t kDescriptionColumn = 34;  // character position 35
constexpr size_t kDescriptionLength = 200;

std::string LeftTrimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b);
}

}  // namespace

bool ServicesLinePort(const std::string& line, int& port) {
    const std::string head = Trim(line.substr(0, line.find('/')));
    const char* end = head.data() + head.size();
    const auto r = std::from_chars(head.data(), end, port);
    return !head.empty() && r.ec == std::errc() && r.ptr == end;
}

TServicesLine ParseServicesLine(const std::string& raw) {
    TServicesLine out;
    const std::string line = LeftTrimmed(raw);
    const size_t slash = line.find('/');
    if (slash != std::string::npos) out.IsTcp = LowerAscii(line.substr(slash + 1, 3)) == "tcp";
    if (const size_t blank = line.find_first_of(" \t"); blank != std::string::npos) out.Name = Trim(line.substr(blank));
    out.PortValid = ServicesLinePort(line, out.Port);
    return out;
}

TServicesColumns ServicesLineColumns(const std::string& line) {
    TServicesColumns out;
    const size_t start = line.find_first_not_of(" \t");
    const size_t blank = start == std::string::npos ? std::string::npos : line.find_first_of(" \t", start);
    if (start != std::string::npos) out.PortText = line.substr(start, blank - start);
    if (blank < kDescriptionColumn) out.Names = Trim(line.substr(blank, kDescriptionColumn - blank));
    if (line.size() > kDescriptionColumn) out.Description = Trim(line.substr(kDescriptionColumn, kDescriptionLength));
    return out;
}

int IndexOfServicesPort(const std::vector<std::string>& lines, int port) {
    for (size_t i = 0; i < lines.size(); ++i) {
        // A header or comment line names no port; it must not hide the ports listed after it.
        int p = 0;
        if (ServicesLinePort(lines[i], p) && p == port) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace nv
