#pragma once
// Fixture of the test properties dialog tests: the editors' fixture plus a folder list with its root,
// a test list, two proxies, the dialog's remembered state forgotten, and the records Python built with a
// distinct value in every field.
#include <QComboBox>
#include <QCheckBox>
#include <QRadioButton>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "core/lists/proxy_list.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "dialogs/test_properties/norvan_dlg.h"
#include "dialogs/test_properties/test_dialog_entry.h"
#include "tests/dialogs/dialogs_fixture.h"
#include "core/files/test_list_file.h"
#include "core/settings/settings_helpers.h"
#include "tests/support/nvl_reader.h"
#include "tests/support/run_tool.h"

namespace nvtest {

constexpr char kRecordKey[] = "k";

struct TFixtureRecord {
    int Method = -1;
    std::string Bytes;
};

inline std::string HexBytes(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// The Ping (0) and TCP (1) records of the Python builder, each field inside the dialog's ranges (built
// once per run).
inline std::vector<TFixtureRecord> BuildDialogRecords() {
    const std::string out = RunTool(std::string("python3 ") + NV_SOURCE_DIR +
                                    "/tests/support/test_records_fixture.py '" + kRecordKey + "' dialog");
    std::vector<TFixtureRecord> recs;
    std::istringstream in(out);
    std::string tag, name, kind, value;
    while (in >> tag) {
        if (tag == "M") {
            TFixtureRecord r;
            std::string hex;
            in >> r.Method >> hex;
            r.Bytes = HexBytes(hex);
            recs.push_back(r);
        } else {
            in >> name >> kind >> value;
        }
    }
    return recs;
}

inline const std::vector<TFixtureRecord>& DialogRecords() {
    static const std::vector<TFixtureRecord> recs = BuildDialogRecords();
    return recs;
}

inline std::string RecordBytes(nv::TCustomTest& test) {
    auto out = nv::TFileStreamEx::InMemory();
    out.key = kRecordKey;
    test.Params().Save(out);
    return out.Bytes();
}

// A page row's control changed once as a user would: a text (a valid one where the page's checks
// refuse "changed"), the next value or item, the other state.
inline void ChangeRowOnce(nv::dialogs::TNorvanDlg& d, int method, const nv::dialogs::TPageRow& row) {
    using nv::dialogs::TRowControl;
    static const std::map<std::string, QString> texts = {
        {"URLEdit", "http://changed.example.org/"},
        {"snmpOIDCombo", "1.3.6.1.2.1.1.1.0"},
    };
    const auto text = [&] {
        const auto it = texts.find(row.Control);
        return it == texts.end() ? QString("changed") : it->second;
    };
    QWidget* c = d.Page(method).Control(row.Control);
    ASSERT_NE(c, nullptr) << row.Control;
    switch (row.Kind) {
    case TRowControl::Line: static_cast<QLineEdit*>(c)->setText(text()); break;
    case TRowControl::Combo: static_cast<QComboBox*>(c)->setEditText(text()); break;
    case TRowControl::Spin:
        if (auto* r = qobject_cast<QDoubleSpinBox*>(c)) {
            r->setValue(r->value() + 1);
        } else {
            auto* s = static_cast<QSpinBox*>(c);
            s->setValue(s->value() + 1 <= s->maximum() ? s->value() + 1 : s->value() - 1);
        }
        break;
    case TRowControl::Check: static_cast<QCheckBox*>(c)->toggle(); break;
    case TRowControl::List: {
        auto* l = static_cast<QComboBox*>(c);
        l->setCurrentIndex((l->currentIndex() + 1) % l->count());
        break;
    }
    case TRowControl::Radio:
        for (const char* name : row.ObjectNames)
            if (auto* b = d.findChild<QRadioButton*>(name); b && !b->isChecked()) {
                b->setChecked(true);
                break;
            }
        break;
    case TRowControl::Button: break;
    }
}

class TestDialogTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        nv::NewTestList(folders, tests);
        nv::dialogs::TNorvanDlg::ForgetRunState();
        targets.Tests = &tests;
        targets.Folders = &folders;
        targets.IsMonitoring = [this] { return monitoring; };
        // Two proxies for the HTTP page, the first one the HTTP record's (id 4321).
        for (const auto& [id, name] : {std::pair{4321, "office"}, std::pair{4322, "lab"}}) {
            nv::TProxyRec proxy;
            proxy.ID = id;
            proxy.Name = name;
            proxy.Address = "127.0.0.1";
            proxy.Port = 3128;
            nv::ProxiesList->Add(proxy, true);
        }
        nv::ProxiesList->SaveToFile(File("proxies.lst"));
        // The port list the build writes beside the program, as an installed program has it.
        std::filesystem::copy_file(NV_SERVICES_LST, File("services.lst"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void TearDown() override {
        tests.Clear(true);
        folders.Clear(true);
        nv::dialogs::TNorvanDlg::ForgetRunState();
        DialogsTest::TearDown();
    }
    // A test of the method from the Python record, titled and in the root folder, added to the list.
    nv::TCustomTest& AddFixtureTest(int method, const std::string& title) {
        auto t = nv::CreateTestByMethod(method);
        for (const auto& r : DialogRecords())
            if (r.Method == method) {
                auto in = nv::TFileStreamEx::FromBytes(r.Bytes);
                in.key = kRecordKey;
                t->Params().Load(in, 8);
            }
        t->Title = title;
        t->Interval = nv::EncodeTime(0, 5, 0);
        t->ScheduleId = t->AlertProfileId = t->AgentId = -1;
        t->ScheduleDayWeek = 3;
        t->ScheduleDayMonth = 4;
        t->ScheduleTimeWeek = nv::EncodeTime(8, 0, 0);
        t->ScheduleTimeMonth = nv::EncodeTime(7, 0, 0);
        const int i = tests.AddTest(std::move(t), false);
        return *tests.GetTest(i);
    }

    // The list saved by the program's writer, as the independent Python reader reads it back.
    std::vector<TNvlTest> SavedTests() {
        const std::string path = nv::ProgramFolder() + "dialog.nvl";
        nv::SaveTestListFile(path, folders, tests);
        return ReadNvlWithPython(path);
    }
    // A saved interval (days as a float) as hh:mm:ss.
    static std::string SavedTime(const std::string& days) {
        const long seconds = std::lround(std::stod(days) * 86400.0);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
        return buf;
    }

    // Runs the step on the dialog once it shows; the dialog is cancelled when the step left it open.
    ModalDriver& Drive(const std::function<void(nv::dialogs::TNorvanDlg&)>& step) {
        driver_ = std::make_unique<ModalDriver>();
        driver_->Then([step](QWidget* w) {
            auto* dlg = qobject_cast<nv::dialogs::TNorvanDlg*>(w);
            EXPECT_NE(dlg, nullptr) << w->windowTitle().toStdString();
            if (dlg) step(*dlg);
            if (w->isVisible())
                if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        });
        return *driver_;
    }
    int RunNew(int method, const std::function<void(nv::dialogs::TNorvanDlg&)>& step) {
        Drive(step);
        const int r = nv::dialogs::OpenNewTestDialog(0, method, targets);
        EXPECT_TRUE(driver_->Done());
        EXPECT_TRUE(driver_->unexpected.empty());
        return r;
    }
    void RunEdit(nv::TCustomTest& test, const std::function<void(nv::dialogs::TNorvanDlg&)>& step) {
        Drive(step);
        nv::dialogs::OpenEditTestDialog(test, targets);
        EXPECT_TRUE(driver_->Done());
        EXPECT_TRUE(driver_->unexpected.empty());
    }

    template <class W>
    static W* Find(nv::dialogs::TNorvanDlg& d, const char* name) {
        W* w = d.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static void SetText(nv::dialogs::TNorvanDlg& d, const char* name, const QString& text) {
        if (auto* c = d.findChild<QComboBox*>(name)) c->setEditText(text);
        else if (auto* l = d.findChild<QLineEdit*>(name)) l->setText(text);
        else ADD_FAILURE() << name;
    }
    static void Click(nv::dialogs::TNorvanDlg& d, const char* name) {
        QTest::mouseClick(Find<QPushButton>(d, name), Qt::LeftButton);
    }
    static void Ok(nv::dialogs::TNorvanDlg& d) { d.OkButton()->click(); }

    nv::TFoldersList folders;
    nv::TTestList tests;
    nv::ui::TTestDialogTargets targets;
    bool monitoring = false;
    std::unique_ptr<ModalDriver> driver_;
};

}  // namespace nvtest
