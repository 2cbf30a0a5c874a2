#pragma once
// Counter paths of the performance-counter test: "\\host\metric(instance)", host and instance optional
// ("metric", "metric(instance)", "\\host\metric"). The instance is everything between the first "(" after
// the metric and the path's closing ")".
#include <string>

namespace nv {

struct TCounterPath {
    std::string Host;      // without the backslashes; may carry ":port"
    std::string Metric;
    std::string Instance;
};

// False for a path without a metric name, or with an unclosed instance.
bool ParseCounterPath(const std::string& text, TCounterPath& path);

// The path text of a counter: "\\host\metric(instance)", without the parts that are empty.
std::string MakeCounterPath(const TCounterPath& path);

}  // namespace nv
