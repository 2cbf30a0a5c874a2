#include "dialogs/test_properties/new_test_defaults.h"

#include <QApplication>
#include <QWidget>
#include <map>
#include <memory>
#include <mutex>

#include "core/base/datetime.h"
#include "core/model/custom_test.h"
#include "core/model/test_methods.h"
#include "dialogs/test_properties/page_control_helpers.h"
#include "dialogs/test_properties/test_page_binder.h"
#include "dialogs/test_properties/test_page_table.h"

namespace nv::dialogs {

namespace {

// The rows' own initial values, as the binder puts them into fresh controls and stores them.
void StoreRowInitials(const TPageDesc& page, TRecordView& record) {
    for (const TPageRow& row : page.Rows) {
        if (!row.Field) continue;
        const int i = record.Desc().IndexOf(row.Field);
        if (i < 0) continue;
        const size_t f = static_cast<size_t>(i);
        const auto number = [&](int64_t v) { record.SetInt(f, row.ToField ? row.ToField(v) : v); };
        switch (row.Kind) {
        case TRowControl::Line:
        case TRowControl::Combo:
            if (row.TextToField) record.SetText(f, row.TextToField(std::string()));
            break;
        case TRowControl::Spin:
            if (row.Decimals > 0) record.SetFloat(f, row.Initial);
            else number(row.Initial);
            break;
        case TRowControl::Check: number(0); break;
        case TRowControl::List: number(row.Initial); break;
        case TRowControl::Radio:
            if (!row.Values.empty()) number(row.Values.front());
            break;
        case TRowControl::Button: break;
        }
    }
}

// The values a fresh page of the method stores, worked out once per method: a page is costly to build,
// and an import of many tests asks for the same values again and again.
TCustomTest& NewTestOf(int method) {
    static std::mutex lock;
    static std::map<int, std::unique_ptr<TCustomTest>> made;
    std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<TCustomTest>& slot = made[method];
    if (slot) return *slot;
    slot = CreateTestByMethod(method);
    const TPageDesc& page = PageDesc(method);
    TRecordView record = slot->Params();
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        try {
            // The page outlives its binder, whose end still looks at the page's request.
            std::unique_ptr<QWidget> owner;
            TPageBinder binder(page);
            owner.reset(binder.Page());
            binder.Store(record);
            return *slot;
        } catch (const std::exception&) {
            // A page that cannot store without its dialog: its rows' values below.
        }
    }
    StoreRowInitials(page, record);
    return *slot;
}

}  // namespace

void FillNewTestCommonValues(TCustomTest& t) {
    t.Interval = EncodeTime(0, 10, 0);
    t.ScheduleId = -1;
    t.AlertProfileId = -1;
    t.AgentId = -1;
    t.Disabled = false;
    t.ReportExclusion = 0;
    t.UnknownIsBad = true;
    t.ReverseAlert = false;
    t.SyncCounters = true;
    t.SyncAlerts = false;
    t.UseCommonLog = true;
    t.UsePrivateLog = false;
    t.PrivateLog.clear();
    t.ScheduleMode = 0;
    t.WeeklyMode = true;
    t.MonthlyMode = false;
    t.ScheduleDayWeek = 2;
    t.ScheduleDayMonth = 1;
    t.ScheduleTimeWeek = EncodeTime(9, 0, 0);
    t.ScheduleTimeMonth = EncodeTime(9, 0, 0);
}

void FillNewTestDefaults(TCustomTest& test) {
    FillNewTestCommonValues(test);
    TRecordView to = test.Params();
    CopyRecordFields(NewTestOf(test.GetMethodId()).Params(), to);
}

}  // namespace nv::dialogs
