// Every editor that refuses a text longer than a list file stores, as an operator meets it: the text is
// typed into one field, or pasted there with Ctrl+V (70,000 characters, more than a line edit holds
// unless told otherwise), OK pressed (or the selection moved); the refusal names the field and the
// bound, the window stays open, the field still holds the whole text and has the focus.
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "core/lists/mail_list.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "core/lists/proxy_list.h"
#include "core/lists/report_list.h"
#include "core/lists/user_variables_list.h"
#include "dialogs/actions/action_dlg.h"
#include "dialogs/profiles/mails_form.h"
#include "dialogs/profiles/report_attribute_dialogs.h"
#include "dialogs/profiles/reports_form.h"
#include "dialogs/options/column_editor.h"
#include "dialogs/options/options_dialog.h"
#include "dialogs/test_subdialogs/event_test_dlg.h"
#include "dialogs/test_subdialogs/http_test_form.h"
#include "dialogs/test_subdialogs/proxy_form.h"
#include "dialogs/test_subdialogs/url_dlg.h"
#include "dialogs/udv_form.h"
#include "dialogs/users_form.h"
#include "engine/actions/action_kinds.h"
#include "engine/actions/custom_action.h"
#include "front/custom_menus.h"
#include "front/main_form/main_form.h"
#include "front/ui/custom_menu_editor.h"
#include "front/ui/main_menu.h"
#include "front/ui/main_window.h"
#include "front/ui/perf_counter_browser.h"
#include "front/ui/pp_status_form.h"
#include "front/ui/ras_form.h"
#include "front/ui/smtp_form.h"
#include "engine/senders/mail_sender.h"
#include "engine/senders/pager_sender.h"
#include "tests/dialogs/dialogs_fixture.h"
#include "tests/support/paste_keys.h"
#include "widgets/network_browser.h"
#include "widgets/oxa_params_dlg.h"
#include "widgets/pswd_form.h"

using namespace nv;
using namespace nv::dialogs;
using nvtest::Messages;
using nvtest::ModalDriver;

namespace {

// 66,000 bytes (22,000 three-byte characters, within what a line edit takes by default): over the
// 65,535 a list file's text holds.
const QString kLong(22000, QChar(0x20AC));
// 70,000 one-byte characters: more than a line edit takes unless its maximum is raised.
const QString kPasted(70000, QChar('p'));

QString FieldText(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText();
    return "<no text field>";
}

void SetFieldText(QWidget* w, const QString& text) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
    else if (auto* c = qobject_cast<QComboBox*>(w)) c->setEditText(text);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->setPlainText(text);
}

using nvtest::PasteIntoField;

// The editor the grid opened on its current cell, the focus in it as the operator types.
QWidget* CellEditor(QTableWidget* grid) {
    grid->window()->activateWindow();  // the cell gives its text up as the focus leaves it
    EXPECT_TRUE(QTest::qWaitForWindowActive(grid->window()));
    grid->editItem(grid->currentItem());
    QLineEdit* editor = grid->viewport()->findChild<QLineEdit*>();
    if (editor) editor->setFocus();
    return editor;
}

bool HasFocus(QWidget& window, QWidget* field) {
    QWidget* f = window.focusWidget();
    return f && (f == field || field->isAncestorOf(f));
}

// The window's OK, whichever way the window makes it.
void ClickOk(QWidget& w) {
    if (auto* editor = qobject_cast<TEditorDialog*>(&w)) return editor->OkButton()->click();
    if (auto* ok = w.findChild<QPushButton*>("OKBtn")) return ok->click();
    for (auto* box : w.findChildren<QDialogButtonBox*>())
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) return b->click();
    ADD_FAILURE() << "no OK in " << w.windowTitle().toStdString();
}

class LongTextRefusals : public nvtest::DialogsTest {};

struct TEditorRow {
    const char* kind;
    std::function<void()> open;                       // the editor's entry point, run modally
    std::function<QWidget*(QWidget&)> field;          // the field the text is typed into
    std::string refused;                              // what the refusal calls the field
    int more = 0;                                     // what the length it names adds to the text's
    std::function<void(QWidget&)> act = ClickOk;      // what the operator does next
    // For fields that are not a line, box or memo (a grid's cell, a class's template): where the text
    // goes (given what puts it into a field), reading back, and where the focus must be.
    std::function<void(QWidget&, const std::function<void(QWidget*)>&)> type = {};
    std::function<QString(QWidget&)> read = {};
    std::function<bool(QWidget&)> focused = {};
};

TEST_F(LongTextRefusals, EveryEditorKeepsTheRefusedTextWithTheFocusInItsField) {
    TMailRec mail;
    mail.Name = "Alert";
    const int32_t mailId = MailsList->Item(MailsList->Add(mail, false))->ID;
    TReportProfile report;
    report.Name = "Daily";
    const int32_t reportId = ReportsList->Item(ReportsList->Add(report, false))->ID;
    TProxyRec proxy;
    proxy.Name = "Office";
    proxy.Address = "10.0.0.8";
    ProxiesList->Add(proxy, false);
    // Saved, so that the proxies editor's Cancel, which reads the file again, keeps it for the next row.
    ProxiesList->SaveToFile(File("proxies.lst"));
    for (const char* name : {"Ping it", "Trace"}) {
        TMenuRec item;
        item.Name = name;
        item.CommandLine = std::string("run ") + name;
        MenuList().Add(item, false);
    }
    const int32_t op1 = UsersList->FindByName("op1")->ID;
    TUDVList variables;
    variables.SetValue("site", "north");
    TReportProfile templates;
    TFoldersList folders;
    auto syslog = CreateActionByMethod(15);
    TOXARec agent;
    agent.Name = "db-host";
    agent.Address = "127.0.0.1";

    const auto grid = [](QWidget& w) { return w.findChild<QTableWidget*>("StringGrid1"); };
    const auto openTemplates = [&templates] {
        Thtml3RepWin win;
        win.Execute(templates);
    };
    const auto itemMemo = [](QWidget& w) -> QWidget* { return static_cast<Thtml3RepWin&>(w).ItemMemo(); };
    const auto menus = [](QWidget& w) -> nv::ui::TPMenuForm& { return static_cast<nv::ui::TPMenuForm&>(w); };

    const TEditorRow rows[] = {
        {"operators: full name", [op1] { EditUsers(op1); },
         [](QWidget& w) -> QWidget* { return static_cast<TUsersForm&>(w).NameEdit(); }, "Full name"},
        {"operators: ICQ", [op1] { EditUsers(op1); }, [](QWidget& w) { return w.findChild<QWidget*>("ICQEdit"); },
         "ICQ"},
        {"mail templates: charset", [mailId] { EditMailTemplates(mailId); },
         [](QWidget& w) -> QWidget* { return static_cast<TMailsWin&>(w).CharsetCombo(); }, "The charset"},
        {"mail templates: body", [mailId] { EditMailTemplates(mailId); },
         [](QWidget& w) -> QWidget* { return static_cast<TMailsWin&>(w).BodyMemo(); }, "The message text"},
        {"variables: value", [&variables] { EditUserVariables(variables); }, grid, "The value in line #1", 0,
         ClickOk,
         [grid](QWidget& w, const auto& enter) {
             grid(w)->setCurrentCell(0, 1);
             enter(CellEditor(grid(w)));
         },
         [grid](QWidget& w) { return grid(w)->item(0, 1)->text(); },
         [grid](QWidget& w) { return grid(w)->currentColumn() == 1 && HasFocus(w, grid(w)); }},
        {"variables: name", [&variables] { EditUserVariables(variables); }, grid, "The variable in line #1", 4,
         ClickOk,
         [grid](QWidget& w, const auto& enter) {
             grid(w)->setCurrentCell(0, 0);
             enter(CellEditor(grid(w)));
         },
         [grid](QWidget& w) { return grid(w)->item(0, 0)->text(); },
         [grid](QWidget& w) { return grid(w)->currentColumn() == 0 && HasFocus(w, grid(w)); }},
        {"report profiles: footer file", [reportId] { EditReportProfiles(reportId); },
         [](QWidget& w) -> QWidget* { return static_cast<TRepProfWin&>(w).FooterEdit(); }, "The footer file name",
         static_cast<int>(ProgramFolder().size())},  // a bare name is stored with the program folder
        {"report templates: footer", openTemplates,
         [](QWidget& w) -> QWidget* { return static_cast<Thtml3RepWin&>(w).FooterMemo(); }, "The footer template"},
        // The third class's template typed, then the first class shown: the refusal shows the third again.
        {"report templates: a test item's", openTemplates, itemMemo, "An item template", 0, ClickOk,
         [itemMemo](QWidget& w, const auto& enter) {
             QListWidget* classes = static_cast<Thtml3RepWin&>(w).ClassList();
             classes->setCurrentRow(2);
             enter(itemMemo(w));
             classes->setCurrentRow(0);
         },
         [itemMemo](QWidget& w) {
             return static_cast<Thtml3RepWin&>(w).ClassList()->currentRow() == 2 ? FieldText(itemMemo(w)) : "";
         }},
        {"action: syslog server", [&] { EditAction(*syslog, false, {}, nullptr, &folders); },
         [](QWidget& w) { return w.findChild<QWidget*>("slHost"); }, "\"Syslog server\""},
        {"proxies: address",
         [this] {
             TProxyForm form;
             form.FileName = File("proxies.lst");
             form.Execute(0);
         },
         [](QWidget& w) -> QWidget* { return static_cast<TProxyForm&>(w).Address(); }, "The address"},
        {"agent connection parameters: password",
         [&agent] {
             ToxaParamsDlg dlg;
             dlg.Execute(agent);
         },
         [](QWidget& w) -> QWidget* { return static_cast<ToxaParamsDlg&>(w).PasswordEdit(); }, "The password"},
        {"custom menus: command line on OK", [] { nv::ui::EditCustomMenus(nullptr); },
         [menus](QWidget& w) -> QWidget* { return &menus(w).CmdLineEdit(); }, "The command line"},
        {"custom menus: command line when another item is chosen", [] { nv::ui::EditCustomMenus(nullptr); },
         [menus](QWidget& w) -> QWidget* { return &menus(w).CmdLineEdit(); }, "The command line", 0,
         [menus](QWidget& w) { menus(w).Items().setCurrentItem(menus(w).Items().topLevelItem(1)); }, {},
         [menus](QWidget& w) {
             const auto selected = menus(w).Items().selectedItems();
             return selected.size() == 1 && selected.front()->text(0) == "Ping it"
                        ? menus(w).CmdLineEdit().currentText()
                        : QString("<another item shown>");
         }},
    };
    const struct {
        const char* how;
        const QString& text;
        std::function<void(QWidget*, const QString&)> enter;
    } ways[] = {{"typed", kLong, SetFieldText}, {"pasted", kPasted, PasteIntoField}};
    for (const auto& way : ways)
    for (const TEditorRow& row : rows) {
        SCOPED_TRACE(std::string(row.kind) + ", " + way.how);
        prompt.asked.clear();
        bool open = false;
        bool focused = false;
        QString kept;
        std::string title;
        ModalDriver driver;
        driver.Then([&](QWidget* w) {
            title = w->windowTitle().toStdString();
            QWidget* field = row.field(*w);
            if (!field) {
                ADD_FAILURE() << "no field in " << title;
            } else {
                const auto enter = [&way](QWidget* into) {
                    if (into) way.enter(into, way.text);
                    else ADD_FAILURE() << "nowhere to enter the text";
                };
                if (row.type) row.type(*w, enter);
                else enter(field);
                row.act(*w);
                open = w->isVisible();
                kept = row.read ? row.read(*w) : FieldText(field);
                focused = row.focused ? row.focused(*w) : HasFocus(*w, field);
            }
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
        });
        row.open();
        EXPECT_TRUE(driver.Done());
        EXPECT_TRUE(driver.unexpected.empty()) << ::testing::PrintToString(driver.unexpectedTexts);
        const int bytes = static_cast<int>(way.text.toStdString().size()) + row.more;
        EXPECT_EQ(Messages(prompt), std::vector<std::string>{row.refused + " is " + std::to_string(bytes) +
                                                             " bytes long; a list file holds texts of at most "
                                                             "65535 bytes"})
            << title;
        EXPECT_TRUE(open) << title;
        EXPECT_EQ(kept, way.text) << kept.size() << " characters: " << kept.left(40).toStdString();
        EXPECT_TRUE(focused) << title;
    }
    // Nothing refused reached a list.
    EXPECT_EQ(MailsList->Item(0)->Body, "");
    EXPECT_EQ(MenuList().Item(0).CommandLine, "run Ping it");
    EXPECT_EQ(variables.ExpandVariables("%udv_site%"), "north");
    MenuList().Clear();
}

// The custom menu editor's name prompts: a name pasted with Ctrl+V into the prompt's line is there whole;
// one longer than the list file holds is refused naming the bound, the editor open with its items as they
// were; one longer than a line edit holds unless told otherwise, but within the bound, becomes the name
// whole and is saved so on OK.
TEST_F(LongTextRefusals, CustomMenuNamePromptsKeepAPasteWhole) {
    const QString fits(60000, QChar('f'));
    const struct {
        const char* button;
        const char* title;
        std::function<std::vector<std::string>(const std::string&)> namesAfter;  // given the name kept
    } prompts[] = {
        {"NewBtn", "New menu item", [](const std::string& n) { return std::vector<std::string>{"Ping it", n}; }},
        {"CopyBtn", "Copy menu item", [](const std::string& n) { return std::vector<std::string>{"Ping it", n}; }},
        {"RenameBtn", "Rename menu item", [](const std::string& n) { return std::vector<std::string>{n}; }},
    };
    const auto menus = [](QWidget& w) -> nv::ui::TPMenuForm& { return static_cast<nv::ui::TPMenuForm&>(w); };
    // A long name as its first character and its length, so that a cut one reads plainly.
    const auto brief = [](const std::string& name) {
        return name.size() > 20 ? name.substr(0, 1) + "*" + std::to_string(name.size()) : name;
    };
    const auto names = [&brief](const TMenuList& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.Count(); ++i) out.push_back(brief(list.Item(i).Name));
        return out;
    };
    for (const auto& p : prompts)
    for (const QString* pasted : {&kPasted, &fits}) {
        const bool refused = pasted == &kPasted;
        SCOPED_TRACE(std::string(p.title) + (refused ? ", refused" : ", kept"));
        prompt.asked.clear();
        MenuList().Clear();
        TMenuRec item;
        item.Name = "Ping it";
        item.CommandLine = "ping %TestAddr%";
        MenuList().Add(item, false);
        MenuList().SaveToFile(CustomMenuFilePath());
        qsizetype held = -1;
        bool open = false;
        std::vector<std::string> shown;
        ModalDriver driver;
        driver.Then([&](QWidget* w) {
            QTimer::singleShot(0, w, [&, w] {
                QTest::mouseClick(w->findChild<QPushButton*>(p.button), Qt::LeftButton);
                open = w->isVisible();
                for (int i = 0; i < menus(*w).Items().topLevelItemCount(); ++i)
                    shown.push_back(brief(menus(*w).Items().topLevelItem(i)->text(0).toStdString()));
                ClickOk(*w);
            });
        });
        driver.Then([&](QWidget* w) {
            EXPECT_EQ(w->windowTitle().toStdString(), p.title);
            auto* line = w->findChild<QLineEdit*>();
            if (!line) return ADD_FAILURE() << "no line in the prompt";
            PasteIntoField(line, *pasted);
            held = line->text().size();
            ClickOk(*w);
        });
        nv::ui::EditCustomMenus(nullptr);
        EXPECT_TRUE(driver.Done());
        EXPECT_TRUE(driver.unexpected.empty()) << ::testing::PrintToString(driver.unexpectedTexts);
        EXPECT_EQ(held, pasted->size());
        EXPECT_TRUE(open);
        const std::vector<std::string> expected =
            refused ? std::vector<std::string>{"Ping it"} : p.namesAfter(brief(pasted->toStdString()));
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(Messages(prompt), refused ? std::vector<std::string>{"Menu name is 70000 bytes long; a list file "
                                                                       "holds texts of at most 65535 bytes"}
                                            : std::vector<std::string>{});
        TMenuList saved;
        saved.LoadFromFile(CustomMenuFilePath());
        EXPECT_EQ(names(saved), expected);
    }
    MenuList().Clear();
}

// The column editor's Rename prompt: a caption pasted with Ctrl+V is there whole, becomes the column's
// caption whole, and the settings file, which holds a text of any length, gives it back whole.
TEST_F(LongTextRefusals, ColumnRenamePromptKeepsAPasteWhole) {
    TColumnEditor editor(true);
    editor.Model().Load(*Settings());
    editor.ShowModel();
    editor.Columns()->setCurrentRow(2);
    qsizetype held = -1;
    ModalDriver driver;
    driver.Then([&](QWidget* w) {
        EXPECT_EQ(w->windowTitle().toStdString(), "Rename column");
        auto* line = w->findChild<QLineEdit*>();
        if (!line) return ADD_FAILURE() << "no line in the prompt";
        PasteIntoField(line, kPasted);
        held = line->text().size();
        ClickOk(*w);
    });
    editor.findChild<QPushButton*>("EditColNameBtn")->click();
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(driver.unexpected.empty()) << ::testing::PrintToString(driver.unexpectedTexts);
    EXPECT_EQ(held, kPasted.size());
    EXPECT_EQ(editor.Columns()->item(2)->text().size(), kPasted.size());
    EXPECT_TRUE(editor.Model().Changed);
    TSettings stored = *Settings();
    editor.Model().Save(stored);
    SaveSettingsFile(stored, File("columns.ini"), nullptr);
    TSettings read;
    LoadSettingsFile(read, File("columns.ini"), nullptr);
    const size_t field = read.MonitorColumns.Layout[2].FieldId;
    EXPECT_EQ(read.MonitorColumns.Name[field], kPasted.toStdString());
    EXPECT_EQ(Messages(prompt), std::vector<std::string>{});
}

// The main window's folder Rename: a name pasted with Ctrl+V is there whole; one longer than the test list
// holds is refused naming the bound, the folder keeping its name; one longer than a line edit holds unless
// told otherwise, but within the bound, becomes the folder's name whole.
TEST_F(LongTextRefusals, FolderRenamePromptKeepsAPasteWhole) {
    const QString fits(40000, QChar('f'));
    TFoldersList folders;
    TTestList tests;
    NewTestList(folders, tests);
    const std::string before = folders.FindById(0)->Name;
    TMainForm form(folders, tests, {});
    form.Services.WriteSystemLog = [](const std::string&) {};
    form.FCurrentFolderId = 0;
    ui::TMainWindow window(form);
    window.show();
    for (const QString* pasted : {&kPasted, &fits}) {
        const bool refused = pasted == &kPasted;
        SCOPED_TRACE(refused ? "refused" : "kept");
        prompt.asked.clear();
        qsizetype held = -1;
        ModalDriver driver;
        driver.Then([&](QWidget* w) {
            EXPECT_EQ(w->windowTitle().toStdString(), "Rename folder");
            auto* line = w->findChild<QLineEdit*>();
            if (!line) return ADD_FAILURE() << "no line in the prompt";
            PasteIntoField(line, *pasted);
            held = line->text().size();
            ClickOk(*w);
        });
        ui::FindMenuItem(*window.menuBar(), "RenameFolder1")->trigger();
        EXPECT_TRUE(driver.Done());
        EXPECT_TRUE(driver.unexpected.empty()) << ::testing::PrintToString(driver.unexpectedTexts);
        EXPECT_EQ(held, pasted->size());
        EXPECT_EQ(folders.FindById(0)->Name, refused ? before : pasted->toStdString());
        EXPECT_EQ(Messages(prompt), refused ? std::vector<std::string>{"The folder name is 70000 bytes long; a list "
                                                                       "file holds texts of at most 65535 bytes"}
                                            : std::vector<std::string>{});
    }
    window.close();
}

}  // namespace

namespace {

// A field with a limit of its own, smaller than its list's bound: a longer paste is refused whole, the
// field keeping the text it had (never the pasted text cut to the limit), and typing stops at the limit.
TEST_F(LongTextRefusals, FieldsWithALimitOfTheirOwnRefuseALongerPasteWholeAndStopTypingThere) {
    const struct {
        const char* kind;
        int limit;
        // Shows the dialog, gets the field ready for typing and hands it to the check.
        std::function<void(const std::function<void(QWidget*)>&)> run;
    } rows[] = {
        {"URL: user name", 40,
         [](const auto& check) {
             TURLDlg d;
             d.show();
             d.ProtectedCheck()->click();
             check(d.UserEdit());
         }},
        {"URL: path", 40,
         [](const auto& check) {
             TURLDlg d;
             d.show();
             check(d.PathEdit());
         }},
        {"HTTP: header text", 127,
         [](const auto& check) {
             ThttpTestForm d;
             d.show();
             d.CheckHeader()->click();
             check(d.HeaderText());
         }},
        {"proxy: user name", 40,
         [this](const auto& check) {
             TProxyRec proxy;
             proxy.Name = "Office";
             ProxiesList->Add(proxy, false);
             ProxiesList->SaveToFile(File("proxies.lst"));
             ModalDriver driver;
             driver.Then([&](QWidget* w) {
                 auto& d = static_cast<TProxyForm&>(*w);
                 d.AuthMode()->setCurrentIndex(d.AuthMode()->findText("Basic"));
                 check(d.User());
                 d.reject();
             });
             TProxyForm form;
             form.FileName = File("proxies.lst");
             form.Execute(0);
             EXPECT_TRUE(driver.Done());
         }},
        {"event log test: login", 63,
         [](const auto& check) {
             TEventTestDlg d;
             d.show();
             d.UseUser()->click();
             check(d.UserEdit());
         }},
        {"action SNMP Set: value", 126,
         [](const auto& check) {
             auto action = CreateActionByMethod(20);
             TFoldersList folders;
             ModalDriver driver;
             driver.Then([&](QWidget* w) {
                 check(w->findChild<QComboBox*>("snmpValueEdit"));
                 if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
             });
             EditAction(*action, false, {}, nullptr, &folders);
             EXPECT_TRUE(driver.Done());
         }},
        {"options: window font", 60,
         [](const auto& check) {
             TOptionsForm d;
             d.show();
             d.SelectNode(2);
             check(d.Control("WindowsFont"));
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        row.run([&row](QWidget* field) {
            if (!field) return ADD_FAILURE() << "no field";
            QWidget* window = field->window();
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
            EXPECT_TRUE(field->isEnabled());
            SetFieldText(field, "kept");
            PasteIntoField(field, kPasted);
            EXPECT_EQ(FieldText(field), "kept");
            PasteIntoField(field, QString(row.limit + 1, QChar('p')));
            EXPECT_EQ(FieldText(field), "kept");
            // A paste within the limit goes in.
            PasteIntoField(field, QString(row.limit, QChar('p')));
            EXPECT_EQ(FieldText(field), QString(row.limit, QChar('p')));
            SetFieldText(field, "");
            QTest::keyClicks(qobject_cast<QComboBox*>(field) ? qobject_cast<QComboBox*>(field)->lineEdit() : field,
                             QString(row.limit + 5, QChar('t')));
            EXPECT_EQ(FieldText(field), QString(row.limit, QChar('t')));
        });
    }
}

}  // namespace

namespace {

// Windows whose fields are used as typed (sent, dialled, looked up, logged in with) and stored nowhere
// with a bound: a 70,000-character paste stays whole, so what the window then uses is what was pasted.
TEST_F(LongTextRefusals, FieldsStoredWithoutABoundKeepALongPasteWhole) {
    const struct {
        const char* kind;
        // Shows the window and hands the field to the check.
        std::function<void(const std::function<void(QWidget*)>&)> run;
    } rows[] = {
        {"mail window: from, reply to, send to, subject",
         [](const auto& check) {
             TSMTPForm form;
             TSmtpWindow w(form);
             w.show();
             for (QLineEdit* e : {w.FromEdit, w.ReplyToEdit, w.SendToEdit, w.SubjectEdit}) check(e);
         }},
        {"dial-up window: connection, user, password",
         [](const auto& check) {
             auto* w = new TRasForm(std::make_unique<TDialUpSession>("office", "bob", "", false, 1));
             w->show();
             for (QWidget* e : std::initializer_list<QWidget*>{w->ServiceComboBox, w->UserEdit, w->PswdEdit})
                 check(e);
             w->Timer1.stop();
             delete w;
         }},
        {"counter chooser: computer",
         [](const auto& check) {
             TPerfCounterBrowser w("Counters", "", TPerfCatalog{});
             w.show();
             check(w.HostEdit);
         }},
        {"network browser: computer",
         [](const auto& check) {
             TNetworkBrowser w(nullptr, "Browse", "", true, false, false);
             w.show();
             check(w.findChild<QLineEdit*>("HostEdit"));
         }},
        {"access validation: user, password",
         [](const auto& check) {
             LoginRequest request;
             request.userNames = {"op1"};
             TPswdForm w(request);
             w.show();
             check(w.UserCombo());
             check(w.PasswordEdit());
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        int checked = 0;
        row.run([&checked](QWidget* field) {
            if (!field) return ADD_FAILURE() << "no field";
            ++checked;
            QWidget* window = field->window();
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
            PasteIntoField(field, kPasted);
            EXPECT_EQ(nvtest::LineText(field).size(), kPasted.size()) << field->objectName().toStdString();
            EXPECT_EQ(nvtest::LineText(field), kPasted);
        });
        EXPECT_GT(checked, 0);
    }
    EXPECT_TRUE(prompt.asked.empty());

    // The pager window's number is read-only; a long one shows whole.
    TPPStatusForm pager;
    pager.PagerId = std::string(70000, '7');
    TPagerWindow w(pager);
    EXPECT_EQ(w.PagerIdEdit->text().size(), 70000);
}

}  // namespace
