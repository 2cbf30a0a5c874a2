#pragma once
// Turns the host text of a Ping or TCP test (lines of single hosts or "start - end" address
// ranges, with ";" comments) into the sequence of addresses the test dialog creates tests for.
#include <string>
#include <vector>

namespace nv {

class TAddrList {
public:
    std::string First(const std::vector<std::string>& lines);  // the first address, empty when none
    std::string Next();                                        // the next one, empty after the last
    int AddressCount();                                        // addresses over all lines
    std::string RangeStart() const;                            // of the current line
    std::string RangeEnd() const;                              // of the current line

private:
    std::string NextLine();

    int FIndex = 0;
    std::string FCurrent;
    std::vector<std::string> FLines;
};

}  // namespace nv
