#pragma once
// The OK checks of the method pages as a table: each case in a new dialog, where OK either shows the
// case's message and puts the focus on its control, or takes the values and adds the test.
#include <functional>
#include <string>
#include <vector>

#include "tests/dialogs/test_properties/test_dialog_fixture.h"

namespace nvtest {

class PageChecksTest : public TestDialogTest {
protected:
    struct Check {
        const char* name;
        int method;
        std::function<void(nv::dialogs::TNorvanDlg&)> set;
        std::string message;  // empty: passes, the test is added
        const char* focus;
    };

    // The name of the focused control (a combo's or spin box's inner edit stands for it).
    static std::string FocusName(nv::dialogs::TNorvanDlg& d) {
        QWidget* f = d.focusWidget();
        while (f && (f->objectName().isEmpty() || f->objectName().startsWith("qt_"))) f = f->parentWidget();
        return f ? f->objectName().toStdString() : "";
    }

    void RunChecks(const std::vector<Check>& cases) {
        for (const Check& c : cases) {
            SCOPED_TRACE(c.name);
            prompt.asked.clear();
            tests.Clear(true);
            RunNew(c.method, [&](nv::dialogs::TNorvanDlg& d) {
                SetText(d, "HostTitleEd", "t");
                c.set(d);
                d.activateWindow();
                Ok(d);
                // A refused OK keeps the dialog open; a passed one closes it.
                EXPECT_EQ(d.isVisible(), !c.message.empty());
                if (c.message.empty()) return;
                ASSERT_EQ(prompt.asked.size(), 1u);
                EXPECT_EQ(prompt.asked[0].text, c.message);
                EXPECT_EQ(FocusName(d), c.focus);
            });
            EXPECT_EQ(tests.Count(), c.message.empty() ? 1 : 0);
        }
    }
};

}  // namespace nvtest
