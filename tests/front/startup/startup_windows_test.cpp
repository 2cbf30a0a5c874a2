// The windows of the monitor's start-up and of its menus, through the real start-up: the date-format
// notice with "doesn't show this message again", the status window that "/t" keeps open, the list
// manager's own title and icon, the report manager of the Reports menu, and the Add button's drop-down.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QMessageBox>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/base/atomic_file.h"
#include "core/base/ini_file.h"
#include "core/files/test_list_file.h"
#include "core/model/folders_list.h"
#include "core/lists/palette_list.h"
#include "core/settings/settings.h"
#include "dialogs/test_properties/norvan_dlg.h"
#include "front/main_form/main_form.h"
#include "core/model/test_list.h"
#include "front/ui/diags_form.h"
#include "front/ui/folder_tree_view.h"
#include "front/ui/main_menu.h"
#include "front/ui/main_window_commands.h"
#include "front/ui/main_window.h"
#include "front/ui/nvl_window.h"
#include "front/ui/status_window.h"
#include "tests/front/startup/norvan_run.h"
#include "tests/support/list_file_reader.h"
#include "tests/support/qt_app.h"
#include "tests/support/run_tool.h"
#include "tests/support/x_input.h"

namespace {

using nvtest::Note;

std::string IniValue(const std::string& file, const std::string& section, const std::string& key) {
    return nvtest::RunTool("python3 -c \"import configparser,sys;c=configparser.ConfigParser(interpolation=None,"
                           "strict=False);c.optionxform=str;c.read(sys.argv[1]);print(c[sys.argv[2]].get(sys.argv[3],"
                           "'<none>'))\" '" + file + "' '" + section + "' '" + key + "'");
}

// In the child: the date notice seen, its box ticked or not, closed with "Ok".
nvtest::ModalDriver::Step AnswerNotice(bool tick, const char* shot) {
    return [=](QWidget* w) {
        auto* form = qobject_cast<nv::ui::TDiagsForm*>(w);
        if (!form) return Note("notice", "<not the notice window: " + w->windowTitle().toStdString() + ">");
        Note("notice.title", form->windowTitle().toStdString());
        Note("notice.box", form->CheckBox1()->isVisible() ? form->CheckBox1()->text().toStdString() : "<hidden>");
        Note("notice.text", form->Memo()->toPlainText().toStdString());
        Note("notice.wrap", form->Memo()->lineWrapMode() == QPlainTextEdit::WidgetWidth ? "on" : "off");
        if (shot) nvtest::SaveShot(*form, shot);
        form->CheckBox1()->setChecked(tick);
        form->CloseButton()->click();
    };
}

TEST(NorvanStart, TheDateNoticeComesUntilItsBoxIsTicked) {
    nvtest::TempHome home;
    const std::vector<nvtest::IniEntry> formats = {{"FixedFormats", "UseFixedFormats", "1"},
                                                   {"FixedFormats", "FixedDateFormat", "dddd, MMMM d, yyyy"}};
    nvtest::PrepareHome(home, formats);
    const std::string ini = home.File("norvan.ini");
    // Shown, closed without the box: shown again next time.
    nvtest::NorvanWindowRun first(home);
    first.ModalSteps = [](nvtest::ModalDriver& d) { d.Then(AnswerNotice(false, "date_format_notice")); };
    ASSERT_TRUE(first.Run({}));
    EXPECT_EQ(first.Note("notice.title"), "Import");
    EXPECT_EQ(first.Note("notice.box"), "doesn't show this message again");
    EXPECT_EQ(first.Note("notice.wrap"), "on");
    EXPECT_NE(first.Note("notice.text").find("your system default date format \"dddd, MMMM d, yyyy\""),
              std::string::npos)
        << first.Note("notice.text");
    EXPECT_EQ(IniValue(ini, "Environ", "ShowDateWarnMsg"), "1\n");
    // Shown, the box ticked.
    nvtest::NorvanWindowRun second(home);
    second.ModalSteps = [](nvtest::ModalDriver& d) { d.Then(AnswerNotice(true, nullptr)); };
    ASSERT_TRUE(second.Run({}));
    EXPECT_EQ(second.Note("notice.title"), "Import");
    EXPECT_EQ(IniValue(ini, "Environ", "ShowDateWarnMsg"), "0\n");
    // Not shown any more: the main window is the first thing the user sees.
    nvtest::NorvanWindowRun third(home);
    ASSERT_TRUE(third.Run({}));
    EXPECT_EQ(third.Note("modal.seen"), "");
    EXPECT_EQ(third.ExitCode, 0);
}

TEST(NorvanStart, SlashTKeepsTheStatusWindowOpenUntilItIsClosed) {
    nvtest::TempHome home;
    nvtest::PrepareHome(home, {});
    nvtest::NorvanWindowRun run(home);
    run.ModalSteps = [](nvtest::ModalDriver& d) {
        d.Then([](QWidget* w) {
            Note("status.title", w->windowTitle().toStdString());
            if (auto* s = qobject_cast<nv::ui::TStatusWindow*>(w)) Note("status.text", s->Memo1()->toPlainText().toStdString());
            nvtest::SaveShot(*w, "startup_status_window");
            // The main window comes only after this one is closed.
            const QWidgetList windows = QApplication::topLevelWidgets();
            const bool mainShown = std::any_of(windows.begin(), windows.end(), [](QWidget* t) {
                return t->objectName() == "MainForm" && t->isVisible();
            });
            Note("mainBefore", mainShown ? "shown" : "not shown");
            w->close();
        });
    };
    run.OnMainWindow = [](nv::ui::TMainWindow&, nvtest::ModalDriver&) { Note("main", "opened"); };
    ASSERT_TRUE(run.Run({"/t"}));
    EXPECT_EQ(run.Note("status.title"), "Initializing ..");
    const std::string text = run.Note("status.text");
    EXPECT_EQ(text.rfind("Norvane status window\\n\\n[", 0), 0u) << text;
    for (const char* line : {"] Started", "] App Init ..", "] Check regional settings ..", "] Main Form ..",
                             "] Tools Forms ..", "] Load settings  ..", "] Init WinSock ..", "] ICMP status ..",
                             "\\n\\nPress Alt+F4 to close this window .. "})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
    EXPECT_EQ(run.Note("mainBefore"), "not shown");
    EXPECT_EQ(run.Note("main"), "opened");
    EXPECT_EQ(run.ExitCode, 0);
}

TEST(NorvanStart, TheListManagerHasItsOwnTitleAndIcon) {
    nvtest::TempHome home;
    nvtest::PrepareHome(home, {});
    // A 32 x 32 icon file in the classic layout (a bitmap with its mask), made without Qt.
    nvtest::RunTool("python3 -c \"import struct,sys\n"
                    "w=h=32\n"
                    "px=b''.join(struct.pack('<BBBB',0,0,200,255) for _ in range(w*h))\n"
                    "mask=b'\\\\0'*(4*h)\n"
                    "dib=struct.pack('<IiiHHIIiiII',40,w,2*h,1,32,0,len(px)+len(mask),0,0,0,0)+px+mask\n"
                    "open(sys.argv[1],'wb').write(struct.pack('<HHH',0,1,1)+struct.pack('<BBBBHHII',w,h,0,0,1,32,"
                    "len(dib),22)+dib)\" '" + home.File("nvlman.ico") + "'");
    nvtest::NorvanWindowRun run(home);
    run.OnListManager = [](QWidget& w, nvtest::ModalDriver&) {
        Note("title", QApplication::applicationDisplayName().toStdString());
        const QImage icon = QApplication::windowIcon().pixmap(32, 32).toImage();
        Note("icon", icon.isNull() ? "none" : QColor(icon.pixel(16, 16)).name().toStdString());
        nvtest::SaveShot(w, "list_manager_window");
    };
    ASSERT_TRUE(run.Run({"/nvlmanager"}));
    EXPECT_EQ(run.Note("title"), "NVL Manager");
    EXPECT_EQ(run.Note("icon"), "#c80000");
    EXPECT_EQ(run.ExitCode, 0);
}

// In the child: presses the button of a message box with that caption.
void PressButton(QMessageBox& box, const QString& caption) {
    for (QAbstractButton* b : box.buttons())
        if (b->text().remove('&') == caption) return b->click();
}

// The list manager's text import through the started program: the file chooser, the question, and at
// the end the "Import" window shown modally with its Close button enabled, the file selection shown
// again first (its button is down); the window's memo in the monitor's list colours only with "Use
// Norvane's palette".
TEST(NorvanStart, TheListManagersImportWindowComesModallyAtTheEnd) {
    for (const bool palette : {false, true}) {
        SCOPED_TRACE(palette ? "Use Norvane's palette" : "window colours");
        nvtest::TempHome home;
        nvtest::PrepareHome(home, {});
        const std::string import = home.File("in.nvi");
        std::ofstream(import) << "Method = Ping\r\nTitle = imported one\r\nHost = 127.0.0.1\r\n\r\n";
        // An empty list of its own for the left pane, chosen through the file selection over the right.
        std::filesystem::copy_file(home.File("sample.nvl"), home.File("left.nvl"));
        nv::TIniFile ini(home.File("NVL_Mgr.ini"));
        ini.WriteString("TestViewLeft", "File", home.File("left.nvl"));
        ini.WriteInteger("Proportions", "FPosition", 2);
        ini.WriteBool("Options", "UseNVPalette", palette);
        ini.UpdateFile();
        nvtest::NorvanWindowRun run(home);
        run.OnListManager = [import](QWidget& widget, nvtest::ModalDriver& driver) {
            auto& w = static_cast<nv::ui::TNVLWindow&>(widget);
            // The monitor's list background in a colour of its own, told apart from the window's.
            nv::TPaletteRec* monitorPalette =
                nv::PalettesList ? nv::PalettesList->PaletteByID(nv::Settings()->Interface.DefaultMonPaletteID, true)
                                 : nullptr;
            if (monitorPalette) monitorPalette->Colors[0].Background = static_cast<nv::TColor>(0x00102040);  // 0x00BBGGRR
            Note("button", w.SelectFileButton(0)->isChecked() ? "down" : "up");
            w.FileSelectionPanel()->hide();
            driver.Then([import](QWidget* d) {
                auto* chooser = qobject_cast<QFileDialog*>(d);
                if (!chooser) return Note("chooser", "<not a file dialog>");
                chooser->selectFile(QString::fromStdString(import));
                QMetaObject::invokeMethod(chooser, "accept", Qt::QueuedConnection);
            });
            driver.Then([](QWidget* d) {
                auto* box = qobject_cast<QMessageBox*>(d);
                Note("question", box ? box->text().toStdString() : "<not a message box>");
                if (box) QTimer::singleShot(0, box, [box] { PressButton(*box, "Yes"); });
            });
            driver.Then([&w](QWidget* d) {
                auto* form = qobject_cast<nv::ui::TDiagsForm*>(d);
                if (!form) return Note("import", "<not the import window: " + d->windowTitle().toStdString() + ">");
                Note("import", form->windowTitle().toStdString() + (form->CloseButton()->isEnabled() ? " closable" : ""));
                Note("memo", form->Memo()->toPlainText().toStdString());
                const QColor base = form->Memo()->palette().color(QPalette::Base);
                Note("colours", base == QColor(0x40, 0x20, 0x10)                                 ? "list"
                                : base == QApplication::palette(form->Memo()).color(QPalette::Base) ? "window"
                                                                                                    : base.name().toStdString());
                Note("panel", w.FileSelectionPanel()->isVisible() ? "shown" : "hidden");
                nvtest::SaveShot(*form, "list_manager_import_window");
                QTimer::singleShot(0, form->CloseButton(), [form] { form->CloseButton()->click(); });
            });
            QTimer::singleShot(0, &w, [&w] { w.Command("ImportText1")->trigger(); });
            nvtest::WaitUntil([&] { return driver.Done(); }, 10000);
            nvtest::WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 5000);
            // The close asks to save the imported test: No.
            driver.Then([](QWidget* d) {
                if (auto* box = qobject_cast<QMessageBox*>(d)) QTimer::singleShot(0, box, [box] { PressButton(*box, "No"); });
            });
        };
        ASSERT_TRUE(run.Run({"/nvlmanager"}));
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Note("button"), "down");
        EXPECT_EQ(run.Note("question").rfind("1 test(s) will be imported into current folder", 0), 0u)
            << run.Note("question");
        EXPECT_EQ(run.Note("import"), "Import closable");
        const std::string summary = "Done\\n tasks imported: 1\\n errors: 0\\n warnings: 0";
        const std::string memo = run.Note("memo");
        EXPECT_TRUE(memo.size() >= summary.size() && memo.compare(memo.size() - summary.size(), summary.size(), summary) == 0)
            << memo;
        EXPECT_EQ(run.Note("colours"), palette ? "list" : "window");
        EXPECT_EQ(run.Note("panel"), "shown");
        EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
    }
}

TEST(NorvanStart, ReportManagerOfTheReportsMenuOpensTheReportProfiles) {
    nvtest::TempHome home;
    nvtest::PrepareHome(home, {});
    nvtest::NorvanWindowRun run(home);
    run.OnMainWindow = [](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        QAction* item = nv::ui::FindMenuItem(*w.menuBar(), "ReportManager1");
        Note("item", item->text().toStdString() + (item->isEnabled() ? " enabled" : " disabled"));
        driver.Then([](QWidget* dialog) {
            Note("title", dialog->windowTitle().toStdString());
            nvtest::SaveShot(*dialog, "report_manager");
            QTimer::singleShot(0, dialog, [dialog] { dialog->close(); });
        });
        item->trigger();
        nvtest::WaitUntil([&] { return driver.Done(); }, 5000);
    };
    ASSERT_TRUE(run.Run({}));
    EXPECT_EQ(run.Note("item"), "Report manager... enabled");
    EXPECT_EQ(run.Note("title"), "Report profiles");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
}

// The folder tree's popup menu in the started program: its folder items have their commands (the
// folder properties editor among them), and "Hide this pane" hides the tree; the layout saved at the
// close keeps it hidden.
TEST(NorvanStart, TheFolderTreesPopupMenuHidesTheTree) {
    nvtest::TempHome home;
    nvtest::PrepareHome(home, {});
    nvtest::NorvanWindowRun run(home);
    run.OnMainWindow = [](nv::ui::TMainWindow& w, nvtest::ModalDriver&) {
        QWidget* viewport = w.FoldersTree().viewport();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(viewport, &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return Note("menu", "<none>");
        std::string items;
        QAction* hide = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            items += a->text().toStdString() + (a->isEnabled() ? "" : " (disabled)") + "|";
            if (a->objectName() == "HideTreePane1") hide = a;
        }
        Note("menu", items);
        nvtest::SaveShot(*menu, "folders_tree_popup_started");
        if (hide) hide->trigger();
        menu->hide();
        Note("tree", w.FoldersTree().isVisible() ? "visible" : "hidden");
        Note("check", nv::ui::FindMenuItem(*w.menuBar(), "FoldersTree1")->isChecked() ? "on" : "off");
    };
    ASSERT_TRUE(run.Run({}));
    // The root is current: "New folder" makes a sibling, and the root has none.
    EXPECT_EQ(run.Note("menu"), "New folder (disabled)|New subfolder...|Rename|Delete|Properties...|"
                                "Resort alphabetically|Hide this pane|");
    EXPECT_EQ(run.Note("tree"), "hidden");
    EXPECT_EQ(run.Note("check"), "off");
    EXPECT_EQ(IniValue(home.File("norvan.ini"), "Interface", "ViewFolders"), "0\n");
}

// On a real window system (a virtual X display), with real clicks on the folder tree of the started
// program: "New folder" makes a sibling of the current folder, so with the root current the tool button
// and the tree menu's item are disabled (a click on the button does nothing), and with a subfolder
// current both are enabled.
TEST(NorvanStartUnderX, NewFolderIsDisabledAtTheRootByRealClicks) {
    nvtest::VirtualDisplayForRuns display;
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    nvtest::TempHome home;
    const std::string list = home.File("folders.nvl");
    {
        nv::TFoldersList folders;
        nv::TTestList tests;
        nv::NewTestList(folders, tests);
        nv::TFolderRec servers;
        servers.Name = "Servers";
        servers.ParentId = folders.GetFolder(0)->Id;
        servers.InheritColumns = true;
        folders.AddCopy(servers, false);
        nv::SaveTestListFile(list, folders, tests);
    }
    nvtest::PrepareHome(home, {{"Environ", "FileLoadMode", "1"}, {"Environ", "LoadFileName", list}});
    nvtest::NorvanWindowRun run(home);
    run.Platform = "xcb";
    run.OnMainWindow = [](nv::ui::TMainWindow& w, nvtest::ModalDriver&) {
        Note("active", nvtest::ActivateOnDisplay(w) ? "yes" : "no");
        nv::ui::TFolderTreeView& tree = w.FoldersTree();
        tree.expandAll();
        auto* button = w.findChild<QToolButton*>("NewFolderBtn");
        const auto at = [&tree](const char* name) {
            const auto found = tree.findItems(name, Qt::MatchRecursive | Qt::MatchExactly);
            return found.isEmpty() ? QPoint()
                                   : tree.viewport()->mapToGlobal(tree.visualItemRect(found.front()).center());
        };
        const auto look = [&](const std::string& key, const char* node) {
            nvtest::XClick(at(node));
            nvtest::WaitUntil([&] { return tree.currentItem() && tree.currentItem()->text(0) == node; }, 5000);
            nvtest::WaitUntil([] { return false; }, 200);
            std::string seen = tree.currentItem() ? tree.currentItem()->text(0).toStdString() : "<none>";
            seen += button->isEnabled() ? ",button enabled" : ",button disabled";
            nvtest::XClick(at(node), 1, 3);
            QMenu* menu = nullptr;
            nvtest::WaitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 5000);
            for (QAction* a : menu ? menu->actions() : QList<QAction*>())
                if (a->objectName() == "NewFolder2") seen += a->isEnabled() ? ",item enabled" : ",item disabled";
            nvtest::XKey("Escape");
            nvtest::WaitUntil([] { return QApplication::activePopupWidget() == nullptr; }, 5000);
            Note(key, seen);
        };
        look("root", "Root");
        // A click on the disabled button: no question for a name, no new folder.
        const int before = tree.topLevelItem(0)->childCount();
        nvtest::XClick(button->mapToGlobal(button->rect().center()));
        nvtest::WaitUntil([] { return false; }, 500);
        Note("rootClick", std::to_string(tree.topLevelItem(0)->childCount() - before) + " new," +
                              (QApplication::activeModalWidget() ? "a window" : "no window"));
        look("servers", "Servers");
        look("rootAgain", "Root");
        nvtest::SaveShot(w, "main_window_root_new_folder_disabled");
    };
    ASSERT_TRUE(run.Run({}));
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Note("active"), "yes");
    EXPECT_EQ(run.Note("root"), "Root,button disabled,item disabled");
    EXPECT_EQ(run.Note("rootClick"), "0 new,no window");
    EXPECT_EQ(run.Note("servers"), "Servers,button enabled,item enabled");
    EXPECT_EQ(run.Note("rootAgain"), "Root,button disabled,item disabled");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
}

// On a real window system, with the keys a user presses: Options > Schedules... of the started program
// opens the schedules editor; Alt+N asks for a new schedule's name and adds it, Alt+O saves the list and
// closes the editor. The saved schedule.lst, as Python reads it, holds the new schedule active at every
// hour of all eight days. The schedule.lst started with (Python's struct) has its last id at the top of
// the id range: the new schedule takes the lowest id no other holds, and the others keep theirs.
TEST(NorvanStartUnderX, TheSchedulesEditorsAltNAndAltOCreateAndSave) {
    nvtest::VirtualDisplayForRuns display;
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    nvtest::TempHome home;
    nvtest::PrepareHome(home, {});
    nv::WriteFileAtomic(home.File("schedule.lst"), nvtest::PythonBytes(R"(
def sched(name, sid):
    return ks(name) + struct.pack("<i", sid) + bytes(16) + struct.pack("<i", 1) + struct.pack("<BHH", 1, 540, 1079) + bytes(16)
emit(frame("YqNvSched", 7, 2, 0x7FFFFFFF) + sched("Weekdays", 1) + sched("Top", 0x7FFFFFFF))
)"));
    nvtest::NorvanWindowRun run(home);
    run.Platform = "xcb";
    run.OnMainWindow = [](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        Note("active", nvtest::ActivateOnDisplay(w) ? "yes" : "no");
        static QWidget* editor = nullptr;
        driver.Then([](QWidget* win) {
            editor = win;
            Note("editor", win->windowTitle().toStdString());
            Note("editor.active", nvtest::ActivateOnDisplay(*win) ? "yes" : "no");
            nvtest::WaitUntil([] { return false; }, 300);  // drawn
            nvtest::XKey("alt+n");
        });
        driver.Then([](QWidget* ask) {
            auto* input = qobject_cast<QInputDialog*>(ask);
            Note("ask", ask->windowTitle().toStdString() + "/" + (input ? input->labelText().toStdString() : "?"));
            nvtest::ActivateOnDisplay(*ask);
            nvtest::RunTool("timeout 10 xdotool type --delay 40 Night");
            nvtest::XKey("Return");
            // Once the question has gone and the editor shows the new schedule, Alt+O in the editor.
            auto* poll = new QTimer(editor);
            auto* started = new QElapsedTimer;
            started->start();
            poll->setInterval(50);
            QObject::connect(poll, &QTimer::timeout, editor, [poll, started] {
                auto* list = editor->findChild<QListWidget*>("ListBox1");
                const bool shown = list && list->currentItem() && list->currentItem()->text() == "Night" &&
                                   QApplication::activeModalWidget() == editor;
                if (!shown && started->elapsed() < 20000) return;
                poll->stop();
                delete started;
                Note("new", shown ? "selected" : "<not shown>");
                nvtest::ActivateOnDisplay(*editor);
                nvtest::SaveShot(*editor, "schedules_editor_new_by_keys");
                if (const char* shots = std::getenv("NORVANE_UI_SHOTS"); shots && *shots)
                    nvtest::RunTool(std::string("import -window root '") + shots + "/x_schedules_editor_new_by_keys.png' || true");
                nvtest::XKey("alt+o");
                // An editor that stays open is closed without saving after a while, so the run ends.
                QTimer::singleShot(15000, editor, [] {
                    if (!editor->isVisible()) return;
                    Note("stayed", "open after Alt+O");
                    qobject_cast<QDialog*>(editor)->reject();
                });
            });
            poll->start();
        });
        if (!nvtest::ClickMenuItem(*w.menuBar(), "Options2", "Schedules1")) return Note("menu", "<no item>");
        nvtest::WaitUntil([&] { return driver.Done() && !editor->isVisible(); }, 30000);
        Note("closed", editor && !editor->isVisible() ? "yes" : "no");
    };
    ASSERT_TRUE(run.Run({}));
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Note("active"), "yes");
    EXPECT_EQ(run.Note("editor"), "Schedules");
    EXPECT_EQ(run.Note("editor.active"), "yes");
    EXPECT_EQ(run.Note("ask"), "New Schedule/Schedule name");
    EXPECT_EQ(run.Note("new"), "selected");
    EXPECT_EQ(run.Note("stayed"), "<none>");
    EXPECT_EQ(run.Note("closed"), "yes");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
    // The file as Python reads it: "Night" covers every day, holidays included, from 00:00 to 23:59.
    const QJsonObject file =
        QJsonDocument::fromJson(QByteArray::fromStdString(nvtest::ReadListFileJson("read_schedules", home.File("schedule.lst"))))
            .object();
    QJsonArray night;
    std::map<std::string, int64_t> ids;
    for (const QJsonValue s : file["schedules"].toArray()) {
        ids[s.toObject()["name"].toString().toStdString()] = s.toObject()["id"].toInteger();
        if (s.toObject()["name"].toString() == "Night") night = s.toObject()["intervals"].toArray();
    }
    EXPECT_EQ(ids, (std::map<std::string, int64_t>{{"Weekdays", 1}, {"Top", INT32_MAX}, {"Night", 2}}));
    EXPECT_EQ(file["lastid"].toInteger(), INT32_MAX);
    ASSERT_EQ(night.size(), 8) << nvtest::ReadListFileJson("read_schedules", home.File("schedule.lst"));
    for (int day = 1; day <= 8; ++day)
        EXPECT_EQ(night[day - 1].toArray(), (QJsonArray{day, 0, 1439})) << day;
}

// The Add button of the started program drops down one "New" item per method; the TCP item opens the
// test properties dialog on that method, and its Cancel adds nothing.
TEST(NorvanStart, TheAddButtonsDropDownOpensTheNewTestOfTheChosenMethod) {
    nvtest::TempHome home;
    nvtest::PrepareHome(home, {});
    nvtest::NorvanWindowRun run(home);
    run.OnMainWindow = [](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        auto* add = w.findChild<QToolButton*>("AddBtn");
        if (!add || !add->menu()) return Note("dropDown", "<none>");
        Note("dropDown", std::to_string(add->menu()->actions().size()) + (add->isEnabled() ? " enabled" : " disabled"));
        QAction* tcp = nullptr;
        for (QAction* a : add->menu()->actions())
            if (a->objectName() == "TCPtest2") tcp = a;
        if (!tcp) return Note("dialog", "<no TCP item>");
        driver.Then([](QWidget* win) {
            auto* d = qobject_cast<nv::dialogs::TNorvanDlg*>(win);
            Note("dialog", d ? "test properties" : win->windowTitle().toStdString());
            if (d) Note("dialog.method", std::to_string(d->SelectedMethod()));
            win->close();
        });
        tcp->trigger();
        Note("tests", std::to_string(nv::MainForm()->Tests().Count()));
        // The list's popup names its items on the selection as the selection's commands.
        std::string items;
        for (QAction* a : w.MoreCommands().NorvanMenu().actions())
            for (const char* name : {"Disablehost1", "Enablehost1", "Refreshthishost1", "ResetHost"})
                if (a->objectName() == name) items += a->text().toStdString() + "|";
        Note("popup", items);
    };
    ASSERT_TRUE(run.Run({}));
    EXPECT_EQ(run.Note("dropDown"), "38 enabled");
    EXPECT_EQ(run.Note("dialog"), "test properties");
    EXPECT_EQ(run.Note("dialog.method"), "1");
    EXPECT_EQ(run.Note("tests"), "0");
    EXPECT_EQ(run.Note("popup"), "&Disable selected test(s)|E&nable selected test(s)|Refresh selected test(s)|"
                                 "Reset selected host(s)|");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
}

}  // namespace
