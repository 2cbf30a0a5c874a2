#pragma once
// The saved-list tests of a page group: per method a fixture test closed with OK unchanged, and one
// fixture test per row bound to a field whose control was changed once before OK.
#include <functional>
#include <string>

#include "tests/dialogs/test_properties/test_dialog_fixture.h"

namespace nvtest {

class PageEditRoundsTest : public TestDialogTest {
protected:
    // A fixture test of method opened and closed with OK without a change.
    nv::TCustomTest& OkUnchanged(int method) {
        nv::TCustomTest& test = AddFixtureTest(method, "unchanged " + std::to_string(method));
        RunEdit(test, [](nv::dialogs::TNorvanDlg& d) { Ok(d); });
        return test;
    }

    // Per row of the method's page bound to a field: a fixture test whose control is changed once, then
    // OK (which must close the dialog); made runs after each, under the row's trace.
    void ChangeEachRowOnce(int method,
                           const std::function<void(const nv::dialogs::TPageRow&, nv::TCustomTest&)>& made) {
        for (const nv::dialogs::TPageRow& row : nv::dialogs::PageDesc(method).Rows) {
            if (!row.Field) continue;
            SCOPED_TRACE(row.Control);
            nv::TCustomTest& test = AddFixtureTest(method, std::string("changed ") + row.Control);
            RunEdit(test, [&](nv::dialogs::TNorvanDlg& d) {
                ChangeRowOnce(d, method, row);
                Ok(d);
                EXPECT_FALSE(d.isVisible());
            });
            made(row, test);
        }
    }
};

}  // namespace nvtest
