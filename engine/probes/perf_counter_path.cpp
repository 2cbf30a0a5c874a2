/*
 * Splits counter path text into host, metric and instance, and joins the parts again, without
 * asking whether any of them exists.
 */
#include "engine/probes/perf_counter_path.h"

#include "core/base/strings.h"

namespace nv {

// The text "\\srv\disk.dev.read(sda)" gives Host "srv", Metric "disk.dev.read" and Instance "sda".
// After a false return, path may be partly filled.
bool ParseCounterPath(const std::string& text, TCounterPath& path) {
    path = TCounterPath();
    std::string rest = Trim(text);
    if (rest.size() > 2 && rest.compare(0, 2, "\\\\") == 0) {
        const auto slash = rest.find('\\', 2);
        if (slash == std::string::npos) return false;
        path.Host = rest.substr(2, slash - 2);
        rest = rest.substr(slash + 1);
    } else if (!rest.empty() && rest[0] == '\\') {
        rest = rest.substr(1);
    }
    const auto open = rest.find('(');
    if (open != std::string::npos) {
        if (rest.back() != ')') return false;
        // The first "(" and the final ")" are the limits, so "m(a(b))" yields the instance "a(b)".
        path.Instance = rest.substr(open + 1, rest.size() - open - 2);
        rest = rest.substr(0, open);
    }
    path.Metric = rest;
    // Spaces and backslashes are refused in the metric alone; an instance may contain them.
    return !path.Metric.empty() && path.Metric.find_first_of("\\ ") == std::string::npos;
}

std::string MakeCounterPath(const TCounterPath& path) {
    std::string text;
    if (!path.Host.empty()) text = "\\\\" + path.Host + "\\";
    text += path.Metric;
    if (!path.Instance.empty()) text += "(" + path.Instance + ")";
    return text;
}

}  // namespace nv
