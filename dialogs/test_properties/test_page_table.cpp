#include "dialogs/test_properties/test_page_table.h"

#include <array>
#include <stdexcept>

#include "core/base/product_basics.h"
#include "dialogs/test_properties/page_groups.h"

namespace nv::dialogs {

namespace {

// The common part of every page; the groups below replace it with the method's own rows.
TPageDesc CommonOnlyPage(int method) {
    static const std::array<const char*, kTestMethodCount> anchors = {
        "#ping", "#tcp", "#url", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "#chksnmp", "",
        "",      "",     "",     "", "", "", "#dns", "", "#trace", "", "", "", "", "#udp", "#ntp", "#radius", "#http", ""};
    TPageDesc p;
    p.Method = method;
    p.Sheet = TestMethodNames[static_cast<size_t>(method)];
    p.HelpAnchor = anchors[static_cast<size_t>(method)];
    // URL, file availability, Oracle and the SQL servers give no "unknown" of their own.
    p.UnknownIsBadEnabled = !(method == 2 || method == 5 || method == 9 || (method >= 11 && method <= 15));
    return p;
}

std::vector<TPageDesc> BuildTable() {
    std::vector<TPageDesc> t;
    for (int m = 0; m < kTestMethodCount; ++m) t.push_back(CommonOnlyPage(m));
    AddNetworkPages(t);
    AddFileAndDiskPages(t);
    AddDatabasePages(t);
    AddSystemPages(t);
    AddMailAndDirectoryPages(t);
    return t;
}

}  // namespace

const TPageDesc& PageDesc(int method) {
    static const std::vector<TPageDesc> table = BuildTable();
    if (method < 0 || method >= static_cast<int>(table.size())) throw std::runtime_error("Unknown test method");
    return table[static_cast<size_t>(method)];
}

}  // namespace nv::dialogs
