#include "dialogs/test_properties/new_test_defaults.h"

#include <QApplication>
#include <QWidget>
#include <memory>

#include "core/model/custom_test.h"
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

}  // namespace

void FillNewTestDefaults(TCustomTest& test) {
    const TPageDesc& page = PageDesc(test.GetMethodId());
    TRecordView record = test.Params();
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        try {
            TPageBinder binder(page);
            std::unique_ptr<QWidget> owner(binder.Page());
            binder.Store(record);
            return;
        } catch (const std::exception&) {
            // A page that cannot store without its dialog: its rows' values below.
        }
    }
    StoreRowInitials(page, record);
}

}  // namespace nv::dialogs
