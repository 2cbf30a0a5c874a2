// The action editor over actions.lst files built by Python: OK without a change keeps every byte, a
// change of one control changes only its field (read back by the Python reader), and the checks of
// OK as a table.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "core/settings/settings_helpers.h"
#include "core/lists/user_list.h"
#include "dialogs/install_editor_slots.h"
#include "front/ui/editor_slots.h"
#include "engine/actions/actions_list.h"
#include "tests/dialogs/actions/action_dlg_fixture.h"
#include "tests/engine/actions_fixture.h"
#include "tests/support/modal_driver.h"
#include "engine/probes/share_access.h"
#include "engine/probes/snmp_mgr.h"
#include "platform/event_log_reader.h"
#include "tests/dialogs/saved_editor_hooks.h"
#include "tests/support/child_process.h"
#include "tests/support/journal_fixture.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/qt_wait.h"
#include "engine/cycle/synchronize.h"
#include "tests/support/odbc_ini.h"
#include "tests/support/run_tool.h"
#include "tests/support/samba_server.h"
#include "tests/support/snmp_servers.h"

namespace nvtest {
namespace {

using nv::TCtl;
using nv::TFieldRow;

// The lists the editor fills on every opening: the user's ODBC data sources and the dial-up entries
// (pppd's peers files). First in the program: unixODBC reads its ini files on the first call.
TEST_F(ActionDlgTest, DataSourcesAndDialUpEntriesFillTheirLists) {
    OdbcIni odbc(home.Path());
    odbc.AddSqlite("Alerts db", home.File("alerts.sqlite"));
    odbc.AddSqlite("Inventory", home.File("inventory.sqlite"));
    const std::string peers = home.File("peers");
    std::filesystem::create_directory(peers);
    for (const char* name : {"office", "isp"}) std::ofstream(peers + "/" + name) << "noauth\n";
    ::setenv("NORVANE_PPP_PEERS", peers.c_str(), 1);

    auto sql = nv::CreateActionByMethod(16);
    dlg->LoadAction(*sql, false);
    auto* sources = static_cast<QComboBox*>(dlg->Control("odbcSourceCombo"));
    ASSERT_EQ(sources->count(), 2);
    EXPECT_EQ(sources->itemText(0).toStdString() + "," + sources->itemText(1).toStdString(), "Alerts db,Inventory");
    EXPECT_EQ(sources->currentText(), "");

    auto dial = nv::CreateActionByMethod(14);
    dlg->LoadAction(*dial, false);
    auto* entries = static_cast<QComboBox*>(dlg->Control("rasConnectionCombo"));
    ASSERT_EQ(entries->count(), 2);
    EXPECT_EQ(entries->currentText(), "isp");
    auto hang = nv::CreateActionByMethod(22);
    dlg->LoadAction(*hang, false);
    EXPECT_EQ(static_cast<QComboBox*>(dlg->Control("huConnectionCombo"))->itemText(1), "office");
    ::unsetenv("NORVANE_PPP_PEERS");
}

// Every action of the list, with its profile and position.
std::vector<nv::TCustomAction*> AllActions(const nv::TActionsList& list) {
    std::vector<nv::TCustomAction*> all;
    for (int p = 0; p < list.Count(); ++p) {
        for (int i = 0; i < list.Item(p)->BadCount(); ++i) all.push_back(list.Item(p)->BadAction(i));
        for (int i = 0; i < list.Item(p)->GoodCount(); ++i) all.push_back(list.Item(p)->GoodAction(i));
    }
    return all;
}

// The names of the fields whose values differ between two actions of one kind.
std::vector<std::string> DifferentFields(nv::TCustomAction& a, nv::TCustomAction& b) {
    std::vector<std::string> names;
    auto compare = [&](nv::TRecordView x, nv::TRecordView y) {
        for (size_t i = 0; i < x.Count(); ++i) {
            const nv::TFieldDesc& f = x.Field(i);
            bool same = true;
            switch (f.Kind) {
                case nv::TFieldKind::String:
                case nv::TFieldKind::ReservedString:
                case nv::TFieldKind::Reserved:
                    same = x.GetText(i) == y.GetText(i);
                    break;
                case nv::TFieldKind::Double:
                    same = x.GetFloat(i) == y.GetFloat(i);
                    break;
                case nv::TFieldKind::VersionGate:
                    break;
                default:
                    same = x.GetInt(i) == y.GetInt(i);
            }
            if (!same) names.push_back(f.Name);
        }
    };
    compare(a.Common(), b.Common());
    compare(a.Params(), b.Params());
    return names;
}

TEST_F(ActionDlgTest, OkWithoutChangeLeavesActionsFileByteIdentical) {
    const TActionsFixture fx = RunActionsFixture("edit");
    const std::string path = home.File("actions.lst");
    WriteWholeFile(path, fx.File);
    nv::TActionsList list;
    list.LoadActionsFile(path, false);
    ExpectProfiles(list, fx);
    dlg->show();
    for (nv::TCustomAction* a : AllActions(list)) {
        SCOPED_TRACE(std::string(a->Kind().DisplayName) + (a->BadList ? " bad" : " good"));
        auto before = a->Clone(true);
        dlg->FillHistory(*a);
        dlg->LoadAction(*a, true);
        EXPECT_TRUE(PressOk()) << LastMessage();
        EXPECT_EQ(DifferentFields(*before, *a), std::vector<std::string>{});
    }
    EXPECT_TRUE(prompt.asked.empty());
    list.SaveActionsFile(path);
    EXPECT_TRUE(ReadWholeFile(path) == fx.File) << "actions.lst changed";
}

// Changes the control of a row once, as a user would; returns false when the row cannot be changed
// here (the pairing row of a bad action is not shown).
bool ChangeControl(nv::TActionDlg& dlg, const TFieldRow& row, bool badAction) {
    QWidget* w = dlg.Control(row.Control);
    switch (row.Kind) {
        case TCtl::Edit:
        case TCtl::Password: {
            auto* e = static_cast<QLineEdit*>(w);
            e->setText(e->text() + "X");
            return true;
        }
        case TCtl::File:
            static_cast<QLineEdit*>(w)->setText("/srv/changed/file.bin");
            return true;
        case TCtl::Time: {
            auto* e = static_cast<QLineEdit*>(w);
            e->setText(e->text() == "01:02:03" ? "02:03:04" : "01:02:03");
            return true;
        }
        case TCtl::History: {
            auto* c = static_cast<QComboBox*>(w);
            c->setEditText(c->currentText() + "X");
            return true;
        }
        case TCtl::Spin: {
            auto* s = static_cast<QSpinBox*>(w);
            s->setValue(s->value() == s->maximum() ? s->value() - 1 : s->value() + 1);
            return true;
        }
        case TCtl::Check: {
            auto* c = static_cast<QCheckBox*>(w);
            c->setChecked(!c->isChecked());
            return true;
        }
        case TCtl::List:
        case TCtl::Template:
        case TCtl::Folder:
        case TCtl::Schedule: {
            auto* c = static_cast<QComboBox*>(w);
            c->setCurrentIndex((c->currentIndex() + 1) % c->count());
            return true;
        }
        case TCtl::Master: {
            if (badAction) return false;
            auto* c = static_cast<QComboBox*>(w);
            c->setCurrentIndex((c->currentIndex() + 1) % c->count());
            return true;
        }
        case TCtl::Radio: {
            auto buttons = w->findChildren<QRadioButton*>();
            int checked = 0;
            for (int i = 0; i < buttons.size(); ++i)
                if (buttons[i]->isChecked()) checked = i;
            buttons[(checked + 1) % buttons.size()]->setChecked(true);
            return true;
        }
        case TCtl::Repeat: {
            auto* r1 = dlg.findChild<QRadioButton*>("RepeatRadio1");
            auto* r2 = dlg.findChild<QRadioButton*>("RepeatRadio2");
            if (r2->isChecked()) {
                r1->setChecked(true);
            } else {
                r2->setChecked(true);
            }
            return true;
        }
    }
    return false;
}

struct ReadAction {
    std::vector<TExpectedField> Fields;
};
// The Python reader's lines: per file, the actions in file order.
std::map<std::string, std::vector<ReadAction>> ReadBack(const std::string& folder) {
    std::ifstream script(std::string(NV_SOURCE_DIR) + "/tests/support/actions_file_fixture.py", std::ios::binary);
    const std::string code((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
    std::istringstream in(RunPython(code, {nv::kActionsListKey, "read", folder}));
    std::map<std::string, std::vector<ReadAction>> files;
    std::vector<ReadAction>* cur = nullptr;
    std::string tag, rest;
    while (in >> tag) {
        std::getline(in, rest);
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        if (tag == "FILE") {
            cur = &files[rest];
        } else if (tag == "A") {
            cur->emplace_back();
        } else if (tag == "F") {
            std::istringstream f(rest);
            TExpectedField field;
            f >> field.Name >> field.Kind;
            std::getline(f, field.Value);
            if (!field.Value.empty() && field.Value[0] == ' ') field.Value.erase(0, 1);
            cur->back().Fields.push_back(field);
        }
    }
    return files;
}

TEST_F(ActionDlgTest, ChangingEachControlOnceChangesOnlyItsField) {
    const TActionsFixture fx = RunActionsFixture("edit");
    const std::string source = home.File("actions.lst");
    WriteWholeFile(source, fx.File);
    const std::string out = home.File("changed");
    std::filesystem::create_directory(out);

    struct Change {
        size_t Action;       // position among all actions of the file
        std::string Field;   // the field the control edits
        std::vector<std::string> AlsoChanged;  // fields the change moves with it
        std::string What;
    };
    std::map<std::string, Change> changes;
    dlg->show();
    const TExpectedProfile& alpha = fx.Profiles.at(0);
    for (size_t ai = 0; ai < alpha.Actions.size(); ++ai) {
        const int kind = alpha.Actions[ai].Kind;
        std::vector<const TFieldRow*> rows;
        for (const TFieldRow& r : nv::CommonRows()) rows.push_back(&r);
        for (const TFieldRow& r : nv::ActionPage(kind).Rows) rows.push_back(&r);
        for (const TFieldRow* row : rows) {
            nv::TActionsList list;
            list.LoadActionsFile(source, false);
            nv::TCustomAction* a = AllActions(list).at(ai);
            const std::string what = std::string(a->Kind().DisplayName) + " " + row->Control;
            SCOPED_TRACE(what);
            dlg->LoadAction(*a, true);
            if (!ChangeControl(*dlg, *row, a->BadList != 0)) continue;
            const auto failure = dlg->FirstFailure();
            ASSERT_FALSE(failure) << failure->Message;
            ASSERT_TRUE(PressOk());
            char name[32];
            std::snprintf(name, sizeof name, "%04zu.lst", changes.size());
            list.SaveActionsFile(out + "/" + name);
            Change c{ai, row->Field, {}, what};
            // A generic trap type other than "Enterprise Specific" zeroes the specific code.
            if (std::string(row->Control) == "trapTypeCombo") c.AlsoChanged.push_back("SpecificTrap");
            changes[name] = c;
        }
    }
    ASSERT_GT(changes.size(), 200u);

    const auto files = ReadBack(out);
    ASSERT_EQ(files.size(), changes.size());
    std::vector<const TExpectedAction*> expected;
    for (const TExpectedProfile& p : fx.Profiles)
        for (const TExpectedAction& a : p.Actions) expected.push_back(&a);
    for (const auto& [name, c] : changes) {
        SCOPED_TRACE(c.What);
        const std::vector<ReadAction>& got = files.at(name);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            const auto& want = expected[i]->Fields;
            ASSERT_EQ(got[i].Fields.size(), want.size());
            for (size_t f = 0; f < want.size(); ++f) {
                const bool changed = i == c.Action && want[f].Name == c.Field;
                const bool coupled = i == c.Action && std::find(c.AlsoChanged.begin(), c.AlsoChanged.end(),
                                                                want[f].Name) != c.AlsoChanged.end();
                if (coupled) continue;
                if (changed) {
                    EXPECT_NE(got[i].Fields[f].Value, want[f].Value) << want[f].Name << " did not change";
                } else {
                    EXPECT_EQ(got[i].Fields[f].Value, want[f].Value) << "action " << i << " " << want[f].Name;
                }
            }
        }
    }
}

// The checks of OK. Each case starts from a new action of its kind (a good one) whose checked fields
// hold valid values, breaks what it names, and expects the message and the focused control.
struct CheckCase {
    int Kind;
    std::function<void(nv::TActionDlg&)> Break;
    const char* Message;
    const char* Focus;
};

void SetText(nv::TActionDlg& d, const char* name, const char* text) {
    QWidget* w = d.Control(name);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
    else static_cast<QComboBox*>(w)->setEditText(text);
}
void SetIndex(nv::TActionDlg& d, const char* name, int index) {
    static_cast<QComboBox*>(d.Control(name))->setCurrentIndex(index);
}
void Check(nv::TActionDlg& d, const char* name, bool on) { d.findChild<QCheckBox*>(name)->setChecked(on); }
void Radio(nv::TActionDlg& d, const char* name) { d.findChild<QRadioButton*>(name)->setChecked(true); }

// Valid values in every checked control of the page.
void MakeValid(nv::TActionDlg& d, int kind) {
    // A new action keeps what the last one showed in the controls that are not reset.
    Check(d, "UseScheduleChk", false);
    if (kind == 23) SetIndex(d, "trapMibType", 0);
    if (kind == 24) Check(d, "logConnectChk", false);
    for (const TFieldRow& r : nv::ActionPage(kind).Rows) {
        switch (r.Check) {
            case nv::TCheck::Required:
            case nv::TCheck::NotBlank:
                SetText(d, r.Control, "value");
                break;
            case nv::TCheck::Selected:
                SetIndex(d, r.Control, 0);
                break;
            case nv::TCheck::FileName:
                SetText(d, r.Control, "/tmp/file.bin");
                break;
            case nv::TCheck::NonZeroTime:
                SetText(d, r.Control, "00:01:00");
                break;
            default:
                break;
        }
    }
}

TEST_F(ActionDlgTest, ChecksOfOkInOrderWithMessageAndFocus) {
    const std::vector<CheckCase> cases = {
        {0, [](auto& d) { SetText(d, "ActionNameEdit", "   "); }, "Action name not speified", "ActionNameEdit"},
        // The first failure wins: the name comes before the schedule.
        {0, [](auto& d) { SetText(d, "ActionNameEdit", ""); Check(d, "UseScheduleChk", true); SetIndex(d, "SchedulesCombo", -1); },
         "Action name not speified", "ActionNameEdit"},
        {0, [](auto& d) { Check(d, "UseScheduleChk", true); SetIndex(d, "SchedulesCombo", -1); },
         "Please, select a schedule", "SchedulesCombo"},
        {0, [](auto& d) { Check(d, "UseMasterActionChk", true); SetIndex(d, "MasterActionCombo", -1); },
         "Please, select master action", "MasterActionCombo"},
        {0, [](auto& d) { SetIndex(d, "CondModeCombo", 1); SetText(d, "ExpressionCombo", "  "); },
         "Logical expression not specified", "ExpressionCombo"},
        {1, [](auto& d) { SetText(d, "SoundEdit", " \"\" "); }, "Please, specify a sound file", "SoundEdit"},
        {2, [](auto& d) { Radio(d, "repRadio2"); SetIndex(d, "repFolderEdit", -1); }, "Please, select a folder",
         "repFolderEdit"},
        {3, [](auto& d) { SetText(d, "CmdCombo", "  "); }, "Please, provide a command to execute", "CmdCombo"},
        {4, [](auto& d) { SetIndex(d, "MailTemplateCombo", -1); SetText(d, "SendToEdit", ""); },
         "Please, select a mail template", "MailTemplateCombo"},
        {4, [](auto& d) { SetText(d, "SendToEdit", " "); }, "Please, specify destination address", "SendToEdit"},
        {4, [](auto& d) { Check(d, "MailAttachment", true); SetText(d, "MailFileEdit", "\" \""); },
         "Please, specify an attachment file", "MailFileEdit"},
        {5, [](auto& d) { SetIndex(d, "pgMsgCombo", -1); }, "Please, select a mail template", "pgMsgCombo"},
        {6, [](auto& d) { SetText(d, "snppPager", " "); SetText(d, "snppServer", ""); }, "Please, specify pager ID",
         "snppPager"},
        {6, [](auto& d) { SetText(d, "snppServer", " "); }, "Please, specify SNPP server", "snppServer"},
        {6, [](auto& d) { SetIndex(d, "snppTemplate", -1); }, "Please, select a mail template", "snppTemplate"},
        {8, [](auto& d) { SetText(d, "rsServiceEdit", "  "); }, "Please, select a service", "rsServiceEdit"},
        {13, [](auto& d) { SetText(d, "ScriptNameEdit1", ""); }, "Please, specify a script file", "ScriptNameEdit1"},
        {14, [](auto& d) { SetText(d, "rasConnectionCombo", " "); }, "Please, select a dial-up connection",
         "rasConnectionCombo"},
        {15, [](auto& d) { SetText(d, "slHost", " "); }, "Please, specify syslog server", "slHost"},
        {16, [](auto& d) { SetText(d, "odbcSourceCombo", ""); SetText(d, "odbcSQLEdit", ""); },
         "Please, specify ODBC data source", "odbcSourceCombo"},
        {16, [](auto& d) { SetText(d, "odbcSQLEdit", "  "); }, "Please, provide SQL query", "odbcSQLEdit"},
        {17, [](auto& d) { SetText(d, "tcpServer", ""); }, "Please, specify server", "tcpServer"},
        {19, [](auto& d) { Radio(d, "NewIntervalGroup2"); SetText(d, "NewIntervalEdit", "00:00:00"); },
         "Time interval cannot be 0", "NewIntervalEdit"},
        {19, [](auto& d) { SetText(d, "NewIntervalEdit", "12:  :  "); }, "Invalid time", "NewIntervalEdit"},
        {20, [](auto& d) { SetText(d, "snmpOIDCombo", " "); }, "Please, specify OID", "snmpOIDCombo"},
        {21, [](auto& d) { SetText(d, "icqToCombo", ""); SetIndex(d, "icqMailCombo", -1); }, "Please, enter ICQ number",
         "icqToCombo"},
        {21, [](auto& d) { SetIndex(d, "icqMailCombo", -1); }, "Please, select a mail template", "icqMailCombo"},
        {22, [](auto& d) { SetText(d, "huConnectionCombo", "  "); }, "Please, select a dial-up connection",
         "huConnectionCombo"},
        {23, [](auto& d) { SetText(d, "trapMibOid", " "); SetText(d, "trapMibValue", "5"); }, "Please, provide OID",
         "trapMibOid"},
        {23, [](auto& d) { SetText(d, "trapMibOid", "1.3.6.1"); SetIndex(d, "trapMibType", 1); SetText(d, "trapMibValue", "12a"); },
         "Please, enter number in the MIB Value field", "trapMibValue"},
        {23, [](auto& d) { SetText(d, "trapMibOid", "1.3.6.1"); SetIndex(d, "trapMibType", 4); SetText(d, "trapMibValue", ""); },
         "Please, specify MIB Value", "trapMibValue"},
        {24, [](auto& d) { SetText(d, "logLogCombo", " "); SetText(d, "logSourceCombo", ""); }, "Please, select a Log",
         "logLogCombo"},
        {24, [](auto& d) { SetText(d, "logSourceCombo", ""); }, "Please, select a Source", "logSourceCombo"},
        {24, [](auto& d) { Check(d, "logConnectChk", true); SetText(d, "logUserEdit", "  "); },
         "Please, provide a username", "logUserEdit"},
    };
    dlg->show();
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(std::string(nv::ActionPage(c.Kind).Entry) + ": " + c.Message);
        auto action = nv::CreateActionByMethod(c.Kind);
        action->Name = "Before";
        dlg->LoadAction(*action, false);
        MakeValid(*dlg, c.Kind);
        c.Break(*dlg);
        prompt.asked.clear();
        EXPECT_FALSE(PressOk());
        EXPECT_EQ(LastMessage(), c.Message);
        ASSERT_NE(dlg->focusWidget(), nullptr);
        EXPECT_EQ(dlg->focusWidget()->objectName().toStdString(), c.Focus);
        EXPECT_EQ(action->Name, "Before") << "a refused OK wrote into the action";
    }
    // With valid values every kind passes, and a new action's name is its kind's entry.
    for (const nv::TActionPage& p : nv::ActionPages()) {
        SCOPED_TRACE(p.Entry);
        auto action = nv::CreateActionByMethod(p.Id);
        dlg->LoadAction(*action, false);
        MakeValid(*dlg, p.Id);
        prompt.asked.clear();
        EXPECT_TRUE(PressOk()) << LastMessage();
        EXPECT_EQ(action->Name, p.Entry);
    }
}

TEST_F(ActionDlgTest, PageTextsConvertAsTheyAreStored) {
    dlg->show();
    // A sound typed in quotes is stored without them, as a full name in the program folder.
    auto sound = nv::CreateActionByMethod(1);
    dlg->LoadAction(*sound, false);
    SetText(*dlg, "SoundEdit", "  \"bell.wav\" ");
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(sound->Params().GetText(0), nv::ProgramFolder() + "bell.wav");

    // The trap's "localhost" destination is stored empty and shows again as "localhost"; a warm start
    // stores a specific code of 0.
    auto trap = nv::CreateActionByMethod(23);
    dlg->LoadAction(*trap, false);
    SetText(*dlg, "trapTargetCombo", "localhost");
    static_cast<QSpinBox*>(dlg->Control("trapSpecificEdit"))->setValue(17);
    SetIndex(*dlg, "trapTypeCombo", 1);
    EXPECT_FALSE(dlg->Control("trapSpecificEdit")->isEnabled());
    ASSERT_TRUE(PressOk());
    nv::TRecordView tv = trap->Params();
    EXPECT_EQ(tv.GetText(static_cast<size_t>(tv.Desc().IndexOf("Destination"))), "");
    EXPECT_EQ(tv.GetInt(static_cast<size_t>(tv.Desc().IndexOf("SpecificTrap"))), 0);
    dlg->LoadAction(*trap, true);
    EXPECT_EQ(static_cast<QComboBox*>(dlg->Control("trapTargetCombo"))->currentText(), "localhost");

    // "on the schedule" disables the counts but keeps and stores their values; with the restriction
    // off, the chosen schedule's id is still stored.
    auto a = nv::CreateActionByMethod(18);
    dlg->LoadAction(*a, false);
    static_cast<QSpinBox*>(dlg->Control("AttemtsEdit"))->setValue(7);
    SetIndex(*dlg, "CondModeCombo", 2);
    EXPECT_FALSE(dlg->Control("AttemtsEdit")->isEnabled());
    Check(*dlg, "UseScheduleChk", false);
    SetIndex(*dlg, "SchedulesCombo", 1);
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(a->StartAfter, 7);
    EXPECT_EQ(a->ScheduleId, nv::SchedulesList->Item(1)->ID);
    EXPECT_EQ(a->ConditionMode, 2);

    // A reports action whose folder no longer exists shows none and keeps its stored id; asked for a
    // chosen folder it is refused.
    auto rep = nv::CreateActionByMethod(2);
    rep->Name = "Reports";
    nv::TRecordView rv = rep->Params();
    rv.SetInt(static_cast<size_t>(rv.Desc().IndexOf("FolderId")), 77);
    rv.SetInt(static_cast<size_t>(rv.Desc().IndexOf("ContainingFolder")), 1);
    dlg->LoadAction(*rep, true);
    EXPECT_EQ(static_cast<QComboBox*>(dlg->Control("repFolderEdit"))->currentIndex(), -1);
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(rv.GetInt(static_cast<size_t>(rv.Desc().IndexOf("FolderId"))), 77);
    Radio(*dlg, "repRadio2");
    EXPECT_FALSE(PressOk());
    EXPECT_EQ(LastMessage(), "Please, select a folder");
}

TEST_F(ActionDlgTest, ScheduleButtonOpensTheInstalledSchedulesEditor) {
    EXPECT_FALSE(dlg->findChild<QPushButton*>("SelScheduleBtn")->isEnabled());
    int asked = -2;
    nv::SetScheduleEditor([&](int index) {
        asked = index;
        nv::SchedulesList->AddNew("Added");
        return nv::SchedulesList->Count() - 1;
    });
    nv::TActionDlg withEditor(nullptr, &folders);
    auto a = nv::CreateActionByMethod(18);
    withEditor.LoadAction(*a, false);
    SetIndex(withEditor, "SchedulesCombo", 1);
    auto* button = withEditor.findChild<QPushButton*>("SelScheduleBtn");
    ASSERT_TRUE(button->isEnabled());
    button->click();
    EXPECT_EQ(asked, 1);
    auto* combo = static_cast<QComboBox*>(withEditor.Control("SchedulesCombo"));
    EXPECT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->currentText().toStdString(), "Added");
    nv::SetScheduleEditor(nullptr);
}

TEST_F(ActionDlgTest, BadActionHasNoPairingRowAndGoodOneHasIt) {
    auto bad = nv::CreateActionByMethod(0);
    bad->BadList = 1;
    auto good = nv::CreateActionByMethod(0);
    good->Name = "Popup";
    dlg->show();
    dlg->LoadAction(*bad, true);
    EXPECT_FALSE(dlg->Control("MasterActionCombo")->isVisible());
    EXPECT_EQ(dlg->findChild<QLabel*>("CondLabel")->text(), "consecutive \"Bad\" results occur");
    const int badHeight = dlg->height();
    dlg->LoadAction(*good, true);
    EXPECT_TRUE(dlg->Control("MasterActionCombo")->isVisible());
    EXPECT_GT(dlg->height(), badHeight);
    // A pairing whose bad action is no longer offered: checked, nothing selected, OK refused.
    good->PairedBadAction = 9;
    dlg->LoadAction(*good, true);
    EXPECT_TRUE(dlg->findChild<QCheckBox*>("UseMasterActionChk")->isChecked());
    EXPECT_EQ(static_cast<QComboBox*>(dlg->Control("MasterActionCombo"))->currentIndex(), -1);
    EXPECT_FALSE(PressOk());
    EXPECT_EQ(LastMessage(), "Please, select master action");
}

TEST_F(ActionDlgTest, ExecuteAndEditActionRunModallyAndFeedHistories) {
    auto action = nv::CreateActionByMethod(15);
    nv::TRecordView v = action->Params();
    v.SetText(static_cast<size_t>(v.Desc().IndexOf("Server")), "  loghost.example ");
    dlg->FillHistory(*action);
    auto* host = static_cast<QComboBox*>(dlg->Control("slHost"));
    ASSERT_GE(host->count(), 1);
    EXPECT_EQ(host->itemText(0), "loghost.example");

    ModalDriver driver;
    driver.Then([](QWidget* w) {
        auto* d = static_cast<nv::TActionDlg*>(w);
        SetText(*d, "slHost", "syslog.example");
        d->findChild<QPushButton*>("OKBtn")->click();
    });
    EXPECT_TRUE(dlg->Execute(*action, false));
    EXPECT_EQ(v.GetText(static_cast<size_t>(v.Desc().IndexOf("Server"))), "syslog.example");
    EXPECT_EQ(action->Name, "Syslog");

    driver.Then([](QWidget* w) { w->findChild<QPushButton*>("CancelBtn")->click(); });
    EXPECT_FALSE(nv::EditAction(*action, true, {}, nullptr, &folders));
    EXPECT_TRUE(driver.unexpected.empty());
}

TEST_F(ActionDlgTest, NewActionKeepsLastValuesButResetsListsAndChoices) {
    dlg->show();
    auto first = nv::CreateActionByMethod(15);
    dlg->LoadAction(*first, false);
    // Defaults of the first opening.
    EXPECT_EQ(static_cast<QSpinBox*>(dlg->Control("slPort"))->value(), 514);
    EXPECT_EQ(static_cast<QComboBox*>(dlg->Control("slSeverity"))->currentText(), "Error");
    static_cast<QSpinBox*>(dlg->Control("slPort"))->setValue(1514);
    SetIndex(*dlg, "slSeverity", 6);
    SetText(*dlg, "slHost", "loghost");
    ASSERT_TRUE(PressOk());
    auto second = nv::CreateActionByMethod(15);
    dlg->LoadAction(*second, false);
    EXPECT_EQ(static_cast<QSpinBox*>(dlg->Control("slPort"))->value(), 1514);
    EXPECT_EQ(static_cast<QComboBox*>(dlg->Control("slSeverity"))->currentText(), "Error");
    EXPECT_EQ(static_cast<QComboBox*>(dlg->Control("slHost"))->currentText(), "loghost");

    auto reports = nv::CreateActionByMethod(2);
    dlg->LoadAction(*reports, false);
    EXPECT_EQ(static_cast<QComboBox*>(dlg->Control("repFolderEdit"))->currentIndex(), 0);
    EXPECT_TRUE(dlg->findChild<QRadioButton*>("repRadio1")->isChecked());
    auto mail = nv::CreateActionByMethod(4);
    dlg->LoadAction(*mail, false);
    EXPECT_EQ(static_cast<QComboBox*>(dlg->Control("MailTemplateCombo"))->count(), 3);
    EXPECT_EQ(static_cast<QComboBox*>(dlg->Control("MailTemplateCombo"))->currentIndex(), -1);

    // "Connect as" enables the user and password of the service page.
    auto svc = nv::CreateActionByMethod(9);
    dlg->LoadAction(*svc, false);
    Check(*dlg, "rsConnectChk", false);
    EXPECT_FALSE(dlg->Control("rsUserCombo")->isEnabled());
    Check(*dlg, "rsConnectChk", true);
    EXPECT_TRUE(dlg->Control("rsPswdEdit")->isEnabled());
    EXPECT_EQ(static_cast<QComboBox*>(dlg->Control("rsCompEdit"))->currentText(), "<local computer>");
}

// Without the program's editors installed only the buttons whose window belongs to the editor itself
// work; the others are visible and disabled.
TEST_F(ActionDlgTest, ButtonsOfEditorsNotInstalledStayVisibleAndDisabled) {
    for (const char* name : {"MsgCfgBtn2", "MailProfBtn", "MailerCfgBtn", "pgSelMsgBtn", "PagerCfgBtn", "snppMsgBtn",
                             "icqMailBtn", "ReportsCfgBtn", "SelScheduleBtn"}) {
        auto* b = dlg->findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_FALSE(b->isEnabled()) << name;
        EXPECT_FALSE(b->isHidden()) << name;
    }
    for (const char* name : {"snmpGetBtn", "rsBrowseBtn", "rrbBrowseBtn"})
        EXPECT_TRUE(dlg->findChild<QPushButton*>(name)->isEnabled()) << name;
}

// With the editors the program's start-up installs, every picker of the action editor opens its window.
TEST_F(ActionDlgTest, PickersOpenTheirWindowsWithTheProgramsEditors) {
    const nvtest::SavedEditorHooks restore;  // later tests expect the editors without the hooks
    nv::dialogs::InstallEditorSlots();
    nv::TUserRec local;  // the editors check the operator's rights
    local.Name = "local";
    local.Status = nv::usEnabled;
    local.Rights = 0x1FFF;
    nv::UsersList->Add(local, false);
    nv::CurrentUserID = nv::TempUserID = -1;
    {
        nv::TActionDlg withEditors(nullptr, &folders);
        withEditors.show();
        const struct {
            int method;
            const char* button;
            const char* title;
        } cases[] = {
            {4, "MailProfBtn", "Mail profiles"},      {5, "pgSelMsgBtn", "Mail profiles"},
            {6, "snppMsgBtn", "Mail profiles"},       {21, "icqMailBtn", "Mail profiles"},
            {8, "rsBrowseBtn", "Select computer"},    {11, "rrbBrowseBtn", "Select computer"},
            {18, "SelScheduleBtn", "Schedules"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.button);
            auto a = nv::CreateActionByMethod(c.method);
            withEditors.LoadAction(*a, false);
            auto* b = withEditors.findChild<QPushButton*>(c.button);
            ASSERT_NE(b, nullptr);
            ASSERT_TRUE(b->isEnabled());
            nvtest::ModalDriver driver;
            driver.Then([](QWidget* w) {
                if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            });
            b->click();
            EXPECT_TRUE(driver.Done());
            ASSERT_EQ(driver.seen.size(), 1u);
            EXPECT_NE(driver.seen.front().find(c.title), std::string::npos) << driver.seen.front();
        }
    }
}

// The template the editor returns is selected in the refilled combo; the other combos keep theirs.
TEST_F(ActionDlgTest, MailTemplatePickerSelectsTheTemplateTheEditorReturns) {
    const nv::ui::TEditorSlots saved = nv::ui::EditorSlots();
    int32_t openedOn = -2;
    nv::ui::EditorSlots().EditMailTemplates = [&](int32_t id) {
        openedOn = id;
        nv::TMailRec m;
        m.Name = "Added by the editor";
        m.ID = 9;
        nv::MailsList->Add(m, true);
        return 9;
    };
    {
        nv::TActionDlg withEditor(nullptr, &folders);
        auto mail = nv::CreateActionByMethod(4);
        withEditor.LoadAction(*mail, false);
        auto* combo = static_cast<QComboBox*>(withEditor.Control("MailTemplateCombo"));
        combo->setCurrentIndex(combo->findData(2));
        auto* pager = static_cast<QComboBox*>(withEditor.Control("pgMsgCombo"));
        pager->setCurrentIndex(pager->findData(3));
        withEditor.findChild<QPushButton*>("MailProfBtn")->click();
        EXPECT_EQ(openedOn, 2);
        EXPECT_EQ(combo->count(), 4);
        EXPECT_EQ(combo->currentText().toStdString(), "Added by the editor");
        EXPECT_EQ(pager->currentData().toInt(), 3);
        // Cancel in the editor (-1) changes nothing.
        nv::ui::EditorSlots().EditMailTemplates = [](int32_t) { return -1; };
        // The connection holds the slot table's function at the click, so a new dialog sees the change.
        nv::TActionDlg again(nullptr, &folders);
        again.LoadAction(*mail, false);
        auto* c2 = static_cast<QComboBox*>(again.Control("MailTemplateCombo"));
        c2->setCurrentIndex(c2->findData(1));
        again.findChild<QPushButton*>("MailProfBtn")->click();
        EXPECT_EQ(c2->currentData().toInt(), 1);
    }
    nv::ui::EditorSlots() = saved;
}

TEST_F(ActionDlgTest, ShotsOfEveryPageInBothLayouts) {
    const TActionsFixture fx = RunActionsFixture("edit");
    const std::string path = home.File("actions.lst");
    WriteWholeFile(path, fx.File);
    nv::TActionsList list;
    list.LoadActionsFile(path, false);
    dlg->show();
    std::set<std::string> seen;
    std::vector<std::unique_ptr<nv::TCustomAction>> made;
    std::vector<nv::TCustomAction*> shown = AllActions(list);
    // The file has no good local reboot: a new one stands in.
    made.push_back(nv::CreateActionByMethod(12));
    shown.push_back(made.back().get());
    for (nv::TCustomAction* a : shown) {
        const std::string name = "action_" + std::to_string(a->GetMethodId()) + (a->BadList ? "_bad" : "_good");
        if (!seen.insert(name).second) continue;
        dlg->LoadAction(*a, a != made.back().get());
        QWidget* page = dlg->findChild<QWidget*>(nv::ActionPage(a->GetMethodId()).Page);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->isVisible()) << name;
        SaveShot(*dlg, name.c_str());
    }
    EXPECT_EQ(seen.size(), 50u);
}

}  // namespace
}  // namespace nvtest

namespace nvtest {
namespace {

// "Get current value" reads the variable from a real snmpd beside the window; snmpget is the oracle.
// Each failure gives the message it always gave, and the "Set value" field stays as it was.
TEST_F(ActionDlgTest, GetCurrentValueReadsTheAgent) {
    SnmpAgent agent;
    ASSERT_TRUE(agent.Ok()) << agent.Log();
    auto action = nv::CreateActionByMethod(20);
    dlg->show();
    dlg->LoadAction(*action, false);
    auto* value = static_cast<QComboBox*>(dlg->Control("snmpValueEdit"));
    auto* get = dlg->findChild<QPushButton*>("snmpGetBtn");
    static_cast<QSpinBox*>(dlg->Control("snmpTimeoutEdit"))->setValue(1000);
    // The value part of snmpget's "OID = TYPE: value" line, quotes removed.
    const auto oracle = [&](const std::string& oid) {
        std::string line = agent.Get(oid).Output;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
        const auto colon = line.find(": ", line.find(" = "));
        std::string v = colon == std::string::npos ? line : line.substr(colon + 2);
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        return v;
    };
    struct Case {
        const char* name;
        std::string community, oid;
        std::string message;  // none: the value is snmpget's
    };
    const std::vector<Case> cases = {
        {"text", "public", SnmpAgent::Oid(SnmpAgent::kText), ""},
        {"integer", "public", SnmpAgent::Oid(SnmpAgent::kNumber), ""},
        {"gauge", "public", SnmpAgent::Oid(SnmpAgent::kGauge), ""},
        {"unknown variable", "public", "1.3.6.1.4.1.99999.77.0", "Error 2: " + nv::SnmpErrorText(2)},
        // snmpd does not answer a community it does not know.
        {"wrong community", "nobody", SnmpAgent::Oid(SnmpAgent::kText),
         "Error 40: cannot connect to remote SNMP agent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.asked.clear();
        value->setEditText("before");
        SetText(*dlg, "snmpCompCombo", agent.Address().c_str());
        SetText(*dlg, "snmpCommCombo", c.community.c_str());
        SetText(*dlg, "snmpOIDCombo", c.oid.c_str());
        get->click();
        EXPECT_TRUE(dlg->RequestBusy());
        ASSERT_TRUE(ProcessEventsUntil([this] { return !dlg->RequestBusy(); }, 20000));
        EXPECT_EQ(get->text(), "Get current value");
        if (c.message.empty()) {
            EXPECT_TRUE(prompt.asked.empty()) << LastMessage();
            EXPECT_EQ(value->currentText().toStdString(), oracle(c.oid));
        } else {
            ASSERT_EQ(prompt.asked.size(), 1u);
            EXPECT_EQ(LastMessage(), c.message);
            EXPECT_EQ(value->currentText(), "before");
        }
    }
    EXPECT_EQ(oracle(SnmpAgent::Oid(SnmpAgent::kText)), "hello world");
}

// At a port that never answers the request waits beside the window: the event loop goes on, the button
// reads "Stop" over the busy cursor and the other fields take input. "Stop", OK, Escape, closing the
// dialog and another action loaded each drop it: no message and the field as it was, even after the
// request's own time-out. OK then checks as before. Left alone, it ends in the message it always gave.
TEST_F(ActionDlgTest, GetCurrentValueWaitsBesideTheWindowAndStops) {
    FakeUdpServer silent([](const std::string&) { return std::string(); });
    auto action = nv::CreateActionByMethod(20);
    auto other = nv::CreateActionByMethod(20);
    auto* value = static_cast<QComboBox*>(dlg->Control("snmpValueEdit"));
    auto* get = dlg->findChild<QPushButton*>("snmpGetBtn");
    const auto prepare = [&] {
        if (!dlg->isVisible()) dlg->show();
        dlg->LoadAction(*action, false);
        SetText(*dlg, "ActionNameEdit", "set it");
        SetText(*dlg, "snmpCompCombo", ("127.0.0.1:" + std::to_string(silent.Port())).c_str());
        SetText(*dlg, "snmpOIDCombo", "1.3.6.1.2.1.1.5.0");
        static_cast<QSpinBox*>(dlg->Control("snmpTimeoutEdit"))->setValue(1000);
        static_cast<QSpinBox*>(dlg->Control("snmpRetriesEdit"))->setValue(1);
        value->setEditText("before");
        prompt.asked.clear();
    };
    // Runs the request's own time-out out (two tries of 1 s): a delivery that was not dropped comes now.
    const auto workersDone = [] {
        const bool done = ProcessEventsUntil([] { return nv::ProcessWorkers().Running() == 0; }, 15000);
        ProcessEventsUntil([] { return false; }, 300);
        return done;
    };
    struct Case {
        const char* name;
        std::function<void()> drop;
        bool accepted;  // the dialog closed with OK
    };
    const std::vector<Case> cases = {
        {"its own button", [&] { get->click(); }, false},
        {"OK", [&] { dlg->findChild<QPushButton*>("OKBtn")->click(); }, true},
        {"Escape", [&] { QTest::keyClick(dlg.get(), Qt::Key_Escape); }, false},
        {"Cancel", [&] { dlg->findChild<QPushButton*>("CancelBtn")->click(); }, false},
        {"another action loaded", [&] { dlg->LoadAction(*other, false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        dlg->setResult(0);
        const size_t heard = silent.Requests().size();
        get->click();
        ASSERT_TRUE(dlg->RequestBusy());
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(50);
        ProcessEventsUntil([] { return false; }, 600);
        EXPECT_GE(ticks, 6);
        EXPECT_EQ(get->text(), "Stop");
        EXPECT_TRUE(get->isEnabled());
        EXPECT_EQ(dlg->cursor().shape(), Qt::BusyCursor);
        SetText(*dlg, "snmpCommCombo", "typed meanwhile");
        EXPECT_EQ(static_cast<QComboBox*>(dlg->Control("snmpCommCombo"))->currentText(), "typed meanwhile");
        c.drop();
        EXPECT_FALSE(dlg->RequestBusy());
        EXPECT_EQ(get->text(), "Get current value");
        EXPECT_EQ(dlg->cursor().shape(), Qt::ArrowCursor);
        EXPECT_EQ(dlg->result() == QDialog::Accepted, c.accepted);
        EXPECT_TRUE(workersDone());
        EXPECT_TRUE(prompt.asked.empty()) << LastMessage();
        EXPECT_EQ(value->currentText(), "before");
        EXPECT_GE(silent.Requests().size(), heard + 1);
        if (c.accepted) {
            // What OK stored is what the fields held, the value field untouched by the dropped request.
            nv::TRecordView own = action->Params();
            EXPECT_EQ(own.GetText(static_cast<size_t>(own.Desc().IndexOf("Value"))), "before");
        }
    }

    // OK during a request whose checks fail: the request is dropped first, then the message of the check.
    prepare();
    SetText(*dlg, "snmpOIDCombo", "");
    get->click();
    ASSERT_TRUE(dlg->RequestBusy());
    EXPECT_FALSE(PressOk());
    EXPECT_FALSE(dlg->RequestBusy());
    EXPECT_EQ(get->text(), "Get current value");
    EXPECT_EQ(LastMessage(), "Please, specify OID");
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(workersDone());
    EXPECT_EQ(prompt.asked.size(), 1u);

    // Left alone: the message of a request nobody answered, after both tries.
    prepare();
    const size_t heard = silent.Requests().size();
    get->click();
    ASSERT_TRUE(ProcessEventsUntil([this] { return !dlg->RequestBusy(); }, 15000));
    EXPECT_EQ(LastMessage(), "Error 40: cannot connect to remote SNMP agent");
    EXPECT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(value->currentText(), "before");
    EXPECT_EQ(get->text(), "Get current value");
    EXPECT_EQ(silent.Requests().size(), heard + 2);  // one retry
}

}  // namespace
}  // namespace nvtest

namespace nvtest {
namespace {

// The service list of the stop, start and restart pages, from python3-dbusmock's stand-in service
// manager on a private bus (systemd is often not PID 1 on test machines).
TEST_F(ActionDlgTest, ServiceDropDownListsTheServicesOfTheManager) {
    if (RunProgram({"/usr/bin/python3", "-c", "import dbusmock"}).ExitCode != 0)
        GTEST_SKIP() << "python3-dbusmock is not installed";
    const std::string address = "unix:path=" + home.File("bus");
    ChildServer daemon({"/usr/bin/dbus-daemon", "--session", "--nofork", "--address=" + address});
    for (int i = 0; i < 100 && !std::filesystem::exists(home.File("bus")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    {
        ChildServer mock({"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "systemd"},
                         home.File("mock.log"));
        const auto ready =
            RunProgram({"/usr/bin/python3", std::string(NV_SOURCE_DIR) + "/tests/support/systemd_mock.py", address});
        ASSERT_NE(ready.Output.find("ready"), std::string::npos) << ready.Output;

        auto action = nv::CreateActionByMethod(10);
        dlg->show();
        dlg->LoadAction(*action, false);
        auto* services = static_cast<QComboBox*>(dlg->Control("rsServiceEdit"));
        SetText(*dlg, "rsServiceEdit", "typed");
        services->showPopup();
        services->hidePopup();
        EXPECT_TRUE(prompt.asked.empty()) << LastMessage();
        EXPECT_GE(services->findText("cron.service"), 0);
        EXPECT_GE(services->findText("idle.service"), 0);
        EXPECT_EQ(services->currentText(), "typed");
    }
    // With the manager gone the list cannot be read.
    auto* services = static_cast<QComboBox*>(dlg->Control("rsServiceEdit"));
    services->showPopup();
    services->hidePopup();
    EXPECT_EQ(LastMessage(), "Warning: Cannot retrieve list of services from <local computer>");
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

}  // namespace
}  // namespace nvtest

namespace nvtest {
namespace {

// What a user gets by clicking the arrow of a drop-down list, and the list it then offers.
std::vector<std::string> DropDown(QComboBox* combo) {
    QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(combo->width() - 4, combo->height() / 2));
    combo->hidePopup();
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
    return items;
}

// The event-log page's log and source lists: read from the journal of the computer in the field when
// they drop down, once per computer (and log), and this computer's lists with a message for a computer
// whose journal cannot be read. This computer's journal is a file the test writes; other computers'
// entries are the collected journal folder's.
TEST_F(ActionDlgTest, EventLogListsComeFromTheJournalOfTheComputerInTheField) {
    std::filesystem::create_directories(home.File("remote"));
    const std::string local = home.File("local.journal");
    AppendJournal(local, {{.t = 1700000000000000, .host = "here", .msg = "a", .ident = "sshd"},
                          {.t = 1700000000000001, .host = "here", .msg = "b", .ident = "cron"},
                          {.t = 1700000000000002, .host = "here", .msg = "c", .ident = "cron"}});
    AppendJournal(home.File("remote/remote-beta.journal"),
                  {{.t = 1700000000000003, .host = "beta", .msg = "d", .ident = "kernel"}});
    const std::string folder = home.File("remote");
    std::vector<std::string> opened;  // the computer of every read
    nv::SetEventLogOpener([&, folder, local](const std::string& computer, const std::string& log) {
        opened.push_back(computer);
        return computer.empty() ? nv::OpenJournalLog("", local) : nv::OpenJournalLog(computer, log, folder);
    });
    // journalctl's view of this computer's sources.
    std::vector<std::string> oracle;
    std::istringstream ids(RunTool("journalctl --file '" + local + "' -F SYSLOG_IDENTIFIER"));
    for (std::string line; std::getline(ids, line);)
        if (!line.empty()) oracle.push_back(line);
    std::sort(oracle.begin(), oracle.end());
    ASSERT_EQ(oracle, (std::vector<std::string>{"cron", "sshd"}));

    auto action = nv::CreateActionByMethod(24);
    dlg->show();
    dlg->LoadAction(*action, false);
    auto* logs = static_cast<QComboBox*>(dlg->Control("logLogCombo"));
    auto* sources = static_cast<QComboBox*>(dlg->Control("logSourceCombo"));
    const std::vector<std::string> allLogs{"Application", "Security", "System"};
    EXPECT_EQ(static_cast<QComboBox*>(dlg->Control("logCompCombo"))->currentText(), "<local computer>");
    EXPECT_EQ(DropDown(sources), oracle);
    EXPECT_EQ(sources->currentText(), "NorvanService");  // the typed source stays
    EXPECT_EQ(DropDown(logs), allLogs);
    EXPECT_EQ(opened, (std::vector<std::string>{""}));  // once: the log list shares the computer read
    EXPECT_TRUE(prompt.asked.empty()) << LastMessage();

    // Another computer's collected entries.
    SetText(*dlg, "logCompCombo", "\\\\beta");
    EXPECT_EQ(DropDown(sources), (std::vector<std::string>{"kernel"}));
    EXPECT_EQ(DropDown(logs), allLogs);
    EXPECT_TRUE(prompt.asked.empty()) << LastMessage();
    opened.clear();
    DropDown(logs);
    DropDown(sources);
    EXPECT_TRUE(opened.empty());  // nothing changed: nothing read again

    // A computer that does not resolve: the message, then this computer's lists.
    SetText(*dlg, "logCompCombo", "nowhere.invalid");
    EXPECT_EQ(DropDown(logs), allLogs);
    EXPECT_EQ(LastMessage(), "Cannot retrieve list of Event Logs from nowhere.invalid\r\nWill be used local system list");
    // Its sources: the collected journal holds none of its entries, which reads as an empty list.
    SetText(*dlg, "logLogCombo", "System");
    EXPECT_EQ(DropDown(sources), std::vector<std::string>{});
    EXPECT_EQ(prompt.asked.size(), 1u);

    // The lists remember their reads while the dialog lives: the next event-log action finds them.
    auto next = nv::CreateActionByMethod(24);
    dlg->LoadAction(*next, false);
    SetText(*dlg, "logCompCombo", "nowhere.invalid");
    SetText(*dlg, "logLogCombo", "System");
    opened.clear();
    DropDown(sources);
    EXPECT_TRUE(opened.empty());
    nv::SetEventLogOpener({});
}

}  // namespace
}  // namespace nvtest

namespace nvtest {
namespace {

// With "Connect as" on, the service list's drop-down first connects to the computer as the given
// user: a real Samba server afterwards lets this process in with those credentials. Without the box,
// or without a user, nothing is connected.
TEST_F(ActionDlgTest, ServiceDropDownConnectsAsTheGivenUserFirst) {
    if (const auto why = SambaServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    SambaServer smb;
    smb.File("a.txt", "x");
    nv::ForgetNetResources();
    const std::string file = smb.SharePath() + "\\a.txt";
    const auto admitted = [&] {
        nv::TShareSession session;
        struct stat st {};
        return session.Stat(file, st);
    };
    ASSERT_FALSE(admitted());

    auto action = nv::CreateActionByMethod(8);
    dlg->show();
    dlg->LoadAction(*action, false);
    const std::string computer = "\\\\127.0.0.1:" + std::to_string(smb.Port());
    SetText(*dlg, "rsCompEdit", computer.c_str());
    SetText(*dlg, "rsUserCombo", smb.User().c_str());
    SetText(*dlg, "rsPswdEdit", smb.Password().c_str());
    auto* services = static_cast<QComboBox*>(dlg->Control("rsServiceEdit"));
    const struct {
        bool connect;
        const char* user;
        bool admitted;
    } cases[] = {{false, "nobody", false}, {true, "", false}, {true, "nobody", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.connect ? "connect as " : "no connect, user ") + c.user);
        Check(*dlg, "rsConnectChk", c.connect);
        SetText(*dlg, "rsUserCombo", c.user);
        prompt.asked.clear();
        DropDown(services);
        // Another computer's list is read beside the window, under its busy cursor.
        EXPECT_TRUE(prompt.asked.empty());
        EXPECT_EQ(dlg->cursor().shape(), Qt::BusyCursor);
        EXPECT_TRUE(ProcessEventsUntil([this] { return !prompt.asked.empty(); }, 30000));
        EXPECT_NE(dlg->cursor().shape(), Qt::BusyCursor);
        // This computer's manager cannot list that computer's services: the page's own warning.
        EXPECT_EQ(LastMessage().rfind("Warning: Cannot retrieve list of services from " + computer, 0), 0u)
            << LastMessage();
        EXPECT_EQ(admitted(), c.admitted);
    }
    nv::ForgetNetResources();
}

}  // namespace
}  // namespace nvtest
