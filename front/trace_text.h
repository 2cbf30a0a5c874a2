#pragma once
// The texts of the trace window apart from the window: a router's description from HostName.lst, the
// hop line, the lines that name an address, and when a route error ends the trace.
#include <cstdint>
#include <string>
#include <vector>

namespace nv {

// The description of a host name: the first line of the domain list that starts with the name (upper
// case, trimmed, without a trailing dot), else with its last parts (a.b.c.d, then b.c.d, c.d and d);
// empty when none matches or either is empty. The whole line is the description.
std::string DescribeHost(const std::vector<std::string>& domains, const std::string& name);

// "Hop <n>   IP <address padded to 16>  Time: <ms padded to 5>".
std::string HopLine(int hop, const std::string& address, int roundTimeMs);

// Whether the line names the dotted address as a whole: the address text not preceded or followed by
// a digit or a dot (10.0.0.1 is not named by "10.0.0.12").
bool LineNamesAddress(const std::string& line, const std::string& address);

// Whether a route error at the current hop ends the trace: always with StopTrace, else once the hop is
// beyond Hops.
bool TraceErrorStops(bool stopTrace, int currentHop, int hops);

// Whether the text is a dotted IPv4 address (four numbers 0-255).
bool IsDottedAddress(const std::string& text);

}  // namespace nv
