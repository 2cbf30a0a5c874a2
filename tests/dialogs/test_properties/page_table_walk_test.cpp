// The walk over the page table: every row's field is one of its method's record, and a page with rows
// accounts for every stored field of the record (bound by a row or listed as edited elsewhere); a
// field forgotten by a page would be silently dropped or kept stale by the editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/base/product_basics.h"
#include "core/model/test_classes.h"
#include "core/model/test_methods.h"
#include "dialogs/test_properties/test_page_table.h"

using namespace nv;
using namespace nv::dialogs;

namespace {

bool Stored(const TFieldDesc& f) {
    return f.Kind != TFieldKind::Reserved && f.Kind != TFieldKind::ReservedString && f.Kind != TFieldKind::VersionGate;
}

// What is wrong with the page against its record's descriptor; empty when nothing is.
std::vector<std::string> WalkPage(const TPageDesc& page, const TRecordDesc& record) {
    std::vector<std::string> problems;
    std::map<std::string, std::string> boundBy;  // field -> row or "OtherFields"
    const auto known = [&](const char* field) { return record.IndexOf(field) >= 0; };
    for (const TPageRow& row : page.Rows) {
        if (!row.Field) {
            // A control with no field of its own is a button, or one the page's own hooks fill or read
            // (a unit beside a number, a summary of fields edited in a sub-dialog).
            const bool pageHooks = (page.LoadFields && page.StoreFields) || page.Setup || page.Changed;
            if (row.Kind != TRowControl::Button && !pageHooks)
                problems.push_back(std::string("row ") + row.Control + " has no field");
            continue;
        }
        if (!known(row.Field)) {
            problems.push_back(std::string("row ") + row.Control + ": " + record.Name + " has no field " + row.Field);
            continue;
        }
        if (const auto [it, fresh] = boundBy.emplace(row.Field, row.Control); !fresh)
            problems.push_back(std::string(row.Field) + " bound by " + it->second + " and " + row.Control);
    }
    for (const char* field : page.OtherFields) {
        if (!known(field)) {
            problems.push_back(std::string("OtherFields: ") + record.Name + " has no field " + field);
            continue;
        }
        if (const auto [it, fresh] = boundBy.emplace(field, "OtherFields"); !fresh)
            problems.push_back(std::string(field) + " bound by " + it->second + " and listed in OtherFields");
    }
    for (const THistoryFeed& feed : page.History)
        if (!known(feed.Field)) problems.push_back(std::string("history: ") + record.Name + " has no field " + feed.Field);
    if (page.RangeField && !known(page.RangeField))
        problems.push_back(std::string("range: ") + record.Name + " has no field " + page.RangeField);
    if (page.Rows.empty()) return problems;
    for (const TFieldDesc& f : record.Fields)
        if (Stored(f) && !boundBy.count(f.Name))
            problems.push_back(std::string(record.Name) + "." + f.Name + " neither bound by a row nor in OtherFields");
    return problems;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

TEST(PageTableWalk, EveryPageWithRowsAccountsForEveryStoredField) {
    int pagesWithRows = 0;
    for (int m = 0; m < kTestMethodCount; ++m) {
        SCOPED_TRACE(std::string("method ") + std::to_string(m) + " " + TestMethodNames[static_cast<size_t>(m)]);
        const TPageDesc& page = PageDesc(m);
        auto test = CreateTestByMethod(m);
        EXPECT_EQ(Joined(WalkPage(page, test->Params().Desc())), "");
        if (!page.Rows.empty()) ++pagesWithRows;
    }
    // Ping, TCP, URL, SNMP, DNS, trace, UDP, NTP, RADIUS and HTTP at least.
    EXPECT_GE(pagesWithRows, 10);
}

// The walk itself: a page built wrong in each way is caught, with the row or field named.
TEST(PageTableWalk, CatchesFieldsTheRecordLacksAndFieldsNobodyEdits) {
    const TRecordDesc& udp = CreateTestByMethod(33)->Params().Desc();
    struct Case {
        const char* name;
        std::function<void(TPageDesc&)> spoil;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"a row names a field of another record", [](TPageDesc& p) { p.Rows[0].Field = "Host"; },
         "row udpServerCombo: TUDPRec has no field Host"},
        {"a row dropped",
         [](TPageDesc& p) {
             p.Rows.erase(std::remove_if(p.Rows.begin(), p.Rows.end(),
                                         [](const TPageRow& r) { return r.Field && std::string(r.Field) == "Retries"; }),
                          p.Rows.end());
         },
         "TUDPRec.Retries neither bound by a row nor in OtherFields"},
        {"a field bound twice", [](TPageDesc& p) { p.OtherFields.push_back("Port"); },
         "Port bound by udpPortEdit and listed in OtherFields"},
        {"an unknown edited-elsewhere field", [](TPageDesc& p) { p.OtherFields.push_back("ProxyId"); },
         "OtherFields: TUDPRec has no field ProxyId"},
        {"a history of no field", [](TPageDesc& p) { p.History.push_back({"URL", {"udpServerCombo"}}); },
         "history: TUDPRec has no field URL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPageDesc page = PageDesc(33);
        ASSERT_EQ(Joined(WalkPage(page, udp)), "");
        c.spoil(page);
        const auto problems = WalkPage(page, udp);
        EXPECT_NE(std::find(problems.begin(), problems.end(), c.problem), problems.end()) << Joined(problems);
    }
    // A page without rows shows only the common properties and owes no field.
    TPageDesc empty;
    EXPECT_TRUE(WalkPage(empty, udp).empty());
}

}  // namespace
