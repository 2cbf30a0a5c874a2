// The hook between the windows and the editors: the program's start-up fills the table, the main
// window's items and the remote-control window's button are enabled only for editors that are there,
// and each opens its window.
#include "dialogs/install_editor_slots.h"

#include <QAction>
#include <QListWidget>
#include <QTableWidget>
#include <QMenuBar>
#include <QLineEdit>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>
#include <QElapsedTimer>
#include <QTest>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include "core/lists/global_lists.h"
#include "core/lists/mail_list.h"
#include "core/lists/report_list.h"
#include "core/lists/palette_list.h"
#include "core/settings/settings.h"
#include "core/lists/schedule_list.h"
#include "engine/actions/actions_list.h"
#include "core/lists/user_list.h"
#include "core/lists/user_variables_list.h"
#include "core/settings/settings_helpers.h"
#include "dialogs/action_profiles/action_profiles_form.h"
#include "dialogs/editor_dialog.h"
#include "dialogs/list_editor_frame.h"
#include "dialogs/udv_form.h"
#include "front/rci/rci_server.h"
#include "front/ui/editor_slots.h"
#include "front/ui/main_menu.h"
#include "front/ui/main_window_face.h"
#include "front/ui/rci_status_window.h"
#include "tests/front/rci_fixture.h"
#include "tests/front/ui/main_window_fixture.h"
#include "tests/dialogs/saved_editor_hooks.h"
#include "tests/support/modal_driver.h"
#include "tests/support/list_file_reader.h"
#include "tests/support/run_tool.h"
#include "tests/support/x_input.h"
#include "tests/support/qt_wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace nv::testing {
namespace {

class EditorSlotsTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        saved_ = ui::EditorSlots();
        ui::EditorSlots() = {};
        CreateGlobalLists();
        dialogs::TEditorDialog::ForgetPositions();
        for (const char* name : {"admin", "local"}) {
            TUserRec u;
            u.Name = name;
            u.Status = usEnabled;
            u.Rights = 0x1FFF;
            UsersList->Add(u, false);
        }
        TUserRec none;
        none.Name = "op1";
        none.Status = usEnabled;
        UsersList->Add(none, false);
        UsersList->SaveToFile(ProgramFolder() + "users.lst");
        UDVList.Clear();
        CurrentUserID = TempUserID = -1;
    }
    void TearDown() override {
        window_.reset();
        MainWindowTest::TearDown();
        ui::EditorSlots() = saved_;
        UDVList.Clear();
        DestroyGlobalLists();
    }
    // The main window as the program opens it.
    QMenuBar& OpenAsProgram() {
        window_ = ui::MainWindowFace().OpenMainWindow(*form);
        return *static_cast<ui::TMainWindow*>(window_.get())->menuBar();
    }
    bool Enabled(QMenuBar& bar, const char* name) {
        QAction* a = ui::FindMenuItem(bar, name);
        EXPECT_NE(a, nullptr) << name;
        return a && a->isEnabled();
    }
    // Triggers the item and returns the titles of the modal windows it opened (each cancelled).
    std::vector<std::string> Trigger(QMenuBar& bar, const char* name) {
        nvtest::ModalDriver driver;
        driver.Then([](QWidget* w) {
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        });
        ui::FindMenuItem(bar, name)->trigger();
        QTest::qWait(20);
        return driver.seen;
    }

    ui::TEditorSlots saved_;
    // The hooks start-up installs go with the test: later tests expect the editors without them.
    nvtest::SavedEditorHooks savedHooks_;
    std::shared_ptr<void> window_;
};

TEST_F(EditorSlotsTest, EmptySlotsLeaveTheItemsDisabled) {
    QMenuBar& bar = OpenAsProgram();
    for (const char* name : {"Operators1", "Globalmacrovariables1", "Colorschemes1", "Mailprofiles1", "Reportprofiles1",
                             "Schedules1", "Actionsprofiles1"})
        EXPECT_FALSE(Enabled(bar, name)) << name;
}

TEST_F(EditorSlotsTest, StartUpInstallsTheEditorsAndTheirItemsOpenThem) {
    dialogs::InstallEditorSlots();
    QMenuBar& bar = OpenAsProgram();
    EXPECT_TRUE(Enabled(bar, "Operators1"));
    EXPECT_TRUE(Enabled(bar, "Globalmacrovariables1"));
    EXPECT_TRUE(Enabled(bar, "Colorschemes1"));
    EXPECT_TRUE(Enabled(bar, "Mailprofiles1"));
    EXPECT_TRUE(Enabled(bar, "Reportprofiles1"));

    EXPECT_EQ(Trigger(bar, "Operators1"), (std::vector<std::string>{"User profiles"}));
    EXPECT_EQ(Trigger(bar, "Colorschemes1"), (std::vector<std::string>{"Color profiles"}));
    EXPECT_EQ(Trigger(bar, "Mailprofiles1"), (std::vector<std::string>{"Mail profiles"}));
    EXPECT_EQ(Trigger(bar, "Reportprofiles1"), (std::vector<std::string>{"Report profiles"}));
    EXPECT_EQ(Trigger(bar, "Globalmacrovariables1"), (std::vector<std::string>{"User Defined Variables"}));
}

TEST_F(EditorSlotsTest, SchedulesAndActionProfilesOpenFromTheMenu) {
    dialogs::InstallEditorSlots();
    TActionsList actions;
    TActionsList* saved = ActionsList;
    ActionsList = &actions;
    actions.AddNew("Main");
    SchedulesList->AddNew("Work");
    QMenuBar& bar = OpenAsProgram();
    EXPECT_TRUE(Enabled(bar, "Schedules1"));
    EXPECT_TRUE(Enabled(bar, "Actionsprofiles1"));
    EXPECT_EQ(Trigger(bar, "Schedules1"), (std::vector<std::string>{"Schedules"}));
    EXPECT_EQ(Trigger(bar, "Actionsprofiles1"), (std::vector<std::string>{"Action profiles"}));
    nvtest::ModalDriver driver;
    driver.Then([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(ui::EditorSlots().EditActionProfilesById(actions.Item(0)->Id), -1);  // cancelled
    EXPECT_EQ(ui::EditorSlots().NewSchedule(), -1);  // its name question cancelled: nothing opens
    EXPECT_EQ(SchedulesList->Count(), 1);
    ActionsList = saved;
}

// The program joins the editors to each other: the schedules editor's intervals and holidays, the
// action profiles editor's single-action editor, and the options dialog from the menu.
TEST_F(EditorSlotsTest, StartUpJoinsTheEditorsToTheirSubWindows) {
    dialogs::InstallEditorSlots();
    TActionsList actions;
    TActionsList* saved = ActionsList;
    ActionsList = &actions;
    actions.AddNew("Main");
    SchedulesList->AddNew("Work");
    QMenuBar& bar = OpenAsProgram();

    {  // a driver answers every modal window while it lives
        nvtest::ModalDriver driver;
        bool intervals = false;
        driver.Then([&](QWidget* w) {
            EXPECT_EQ(w->windowTitle(), "Schedules");
            auto* holidays = w->findChild<QPushButton*>("HolidaysBtn");
            intervals = w->findChild<QPushButton*>("EditIntervalsBtn")->isEnabled();
            ASSERT_TRUE(holidays && holidays->isEnabled());
            // The calendar opens once this step is over, and the next step answers it.
            QMetaObject::invokeMethod(holidays, &QPushButton::click, Qt::QueuedConnection);
        });
        driver.Then([](QWidget* w) {
            // The calendar belongs to the schedules window, which closes once the calendar has.
            auto* owner = qobject_cast<QDialog*>(w->parentWidget());
            qobject_cast<QDialog*>(w)->reject();
            ASSERT_NE(owner, nullptr);
            QMetaObject::invokeMethod(owner, &QDialog::reject, Qt::QueuedConnection);
        });
        ui::FindMenuItem(bar, "Schedules1")->trigger();
        QTest::qWait(20);
        EXPECT_TRUE(intervals);
        EXPECT_EQ(driver.seen, (std::vector<std::string>{"Schedules", "Calendar"}));
    }

    {  // The profiles editor's Add reaches the single-action editor through its hook.
        bool add = false;
        nvtest::ModalDriver profiles;
        profiles.Then([&](QWidget* w) {
            add = w->findChild<QPushButton*>("AddDeadBtn")->isEnabled();
            qobject_cast<QDialog*>(w)->reject();
        });
        ui::FindMenuItem(bar, "Actionsprofiles1")->trigger();
        QTest::qWait(20);
        EXPECT_TRUE(add);
        EXPECT_EQ(profiles.seen, (std::vector<std::string>{"Action profiles"}));
    }

    EXPECT_TRUE(Enabled(bar, "Options1"));
    CurrentUserID = UsersList->FindByName("admin")->ID;  // the right to change options
    EXPECT_EQ(Trigger(bar, "Options1"), (std::vector<std::string>{"Options"}));
    ActionsList = saved;
}

// The action editor lives as long as one opening of the action profiles editor: within it a new
// action starts from the values last shown and the histories offer what was stored; the next opening
// starts a new action at "start after 1, repeat 1 time, no schedule" and offers only its own values.
TEST_F(EditorSlotsTest, EachOpeningOfActionProfilesHasAnActionEditorOfItsOwn) {
    dialogs::InstallEditorSlots();
    TActionsList actions;
    TActionsList* saved = ActionsList;
    ActionsList = &actions;
    actions.AddNew("Main");
    actions.SaveActionsFile(ProgramFolder() + "actions.lst");
    SchedulesList->AddNew("Work");
    QMenuBar& bar = OpenAsProgram();

    // "Add" of the bad list, then "Show popup window" in its menu, as the mouse does it.
    const auto addBad = [](QWidget* form) {
        auto* f = qobject_cast<dialogs::TActionProfilesForm*>(form);
        ASSERT_NE(f, nullptr);
        QTest::mouseClick(f->AddButton(true), Qt::LeftButton);
        QMenu* menu = f->AddMenu();
        ASSERT_TRUE(menu->isVisible());
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->data().toInt() == 0)
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    };
    struct Shown {
        int startAfter = 0;
        bool once = false;
        int times = 0;
        bool schedule = false;
        int scheduleIndex = 0;
        bool offersExpression = false;
    };
    const char* expression = "%Reply% > 5";
    const auto shown = [expression](QWidget* w) {
        Shown s;
        s.startAfter = w->findChild<QSpinBox*>("AttemtsEdit")->value();
        s.once = w->findChild<QRadioButton*>("RepeatRadio1")->isChecked();
        s.times = w->findChild<QSpinBox*>("RetriesEdit")->value();
        s.schedule = w->findChild<QCheckBox*>("UseScheduleChk")->isChecked();
        s.scheduleIndex = w->findChild<QComboBox*>("SchedulesCombo")->currentIndex();
        s.offersExpression = w->findChild<QComboBox*>("ExpressionCombo")->findText(expression) >= 0;
        return s;
    };
    const auto click = [](QWidget* w, const char* button) {
        QTest::mouseClick(w->findChild<QPushButton*>(button), Qt::LeftButton);
    };

    std::vector<Shown> seen;
    std::vector<QPointer<QWidget>> editors;
    nvtest::ModalDriver driver;
    // First opening: a new action is changed and stored, a second one shows what the first left.
    driver.Then([&](QWidget* form) {
        QTimer::singleShot(0, form, [&, form] {
            addBad(form);
            addBad(form);
            qobject_cast<QDialog*>(form)->reject();
        });
    });
    driver.Then([&](QWidget* w) {
        editors.emplace_back(w);
        EXPECT_EQ(w->windowTitle(), "Action properties");
        seen.push_back(shown(w));
        w->findChild<QSpinBox*>("AttemtsEdit")->setValue(5);
        QTest::mouseClick(w->findChild<QRadioButton*>("RepeatRadio2"), Qt::LeftButton);
        QTest::mouseClick(w->findChild<QCheckBox*>("UseScheduleChk"), Qt::LeftButton);
        w->findChild<QComboBox*>("SchedulesCombo")->setCurrentIndex(0);
        w->findChild<QComboBox*>("CondModeCombo")->setCurrentIndex(1);
        w->findChild<QComboBox*>("ExpressionCombo")->setEditText(expression);
        click(w, "OKBtn");
    });
    driver.Then([&](QWidget* w) {
        editors.emplace_back(w);
        seen.push_back(shown(w));
        click(w, "CancelBtn");
    });
    ui::FindMenuItem(bar, "Actionsprofiles1")->trigger();
    QTest::qWait(20);
    ASSERT_EQ(seen.size(), 2u);
    ASSERT_EQ(editors.size(), 2u);
    EXPECT_TRUE(editors[0].isNull());  // freed when the profiles editor closed
    EXPECT_EQ(seen[0].startAfter, 1);
    EXPECT_TRUE(seen[0].once);
    EXPECT_EQ(seen[0].times, 1);
    EXPECT_FALSE(seen[0].schedule);
    EXPECT_EQ(seen[0].scheduleIndex, -1);
    EXPECT_FALSE(seen[0].offersExpression);
    EXPECT_EQ(seen[1].startAfter, 5);
    EXPECT_FALSE(seen[1].once);
    EXPECT_TRUE(seen[1].schedule);
    EXPECT_EQ(seen[1].scheduleIndex, 0);
    EXPECT_TRUE(seen[1].offersExpression);

    // Second opening (the first was cancelled, so actions.lst has no action using the expression).
    driver.Then([&](QWidget* form) {
        QTimer::singleShot(0, form, [&, form] {
            addBad(form);
            qobject_cast<QDialog*>(form)->reject();
        });
    });
    driver.Then([&](QWidget* w) {
        editors.emplace_back(w);
        seen.push_back(shown(w));
        click(w, "CancelBtn");
    });
    ui::FindMenuItem(bar, "Actionsprofiles1")->trigger();
    QTest::qWait(20);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].startAfter, 1);
    EXPECT_TRUE(seen[2].once);
    EXPECT_EQ(seen[2].times, 1);
    EXPECT_FALSE(seen[2].schedule);
    EXPECT_EQ(seen[2].scheduleIndex, -1);
    EXPECT_FALSE(seen[2].offersExpression);
    EXPECT_TRUE(editors[2].isNull());
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(driver.unexpected.empty());
    EXPECT_EQ(actions.Item(0)->BadCount(), 0);
    ActionsList = saved;
}

TEST_F(EditorSlotsTest, OperatorsOpensOnTheCurrentOperator) {
    dialogs::InstallEditorSlots();
    QMenuBar& bar = OpenAsProgram();
    CurrentUserID = UsersList->FindByName("local")->ID;
    QString shown;
    nvtest::ModalDriver driver;
    driver.Then([&](QWidget* w) {
        if (auto* l = w->findChild<QListWidget*>("ListBox1"); l && l->currentItem()) shown = l->currentItem()->text();
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    });
    ui::FindMenuItem(bar, "Operators1")->trigger();
    EXPECT_EQ(shown, "local");
}

TEST_F(EditorSlotsTest, ColourSchemesOpensOnTheMonitorsPalette) {
    dialogs::InstallEditorSlots();
    TPaletteRec dark;
    dark.Name = "Dark";
    const int32_t darkId = PalettesList->Item(PalettesList->Add(dark, false))->ID;
    TSettings s = *Settings();
    s.Interface.DefaultMonPaletteID = darkId;
    PublishSettings(s);
    QMenuBar& bar = OpenAsProgram();
    QString shown;
    nvtest::ModalDriver driver;
    driver.Then([&](QWidget* w) {
        if (auto* l = w->findChild<QListWidget*>("ListBox1"); l && l->currentItem()) shown = l->currentItem()->text();
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    });
    ui::FindMenuItem(bar, "Colorschemes1")->trigger();
    EXPECT_EQ(shown, "Dark");
}

TEST_F(EditorSlotsTest, RefusedLoginOpensNothing) {
    dialogs::InstallEditorSlots();
    QMenuBar& bar = OpenAsProgram();
    CurrentUserID = UsersList->FindByName("op1")->ID;
    EXPECT_TRUE(Trigger(bar, "Operators1").empty());
    EXPECT_TRUE(Trigger(bar, "Globalmacrovariables1").empty());
    for (const char* name : {"Colorschemes1", "Mailprofiles1", "Reportprofiles1"}) EXPECT_TRUE(Trigger(bar, name).empty()) << name;
    EXPECT_EQ(prompt.loginRequests.size(), 5u);
    EXPECT_EQ(ui::EditorSlots().EditUsers(-1), -1);
}

TEST_F(EditorSlotsTest, GlobalMacroVariablesSavesTheFileOnOk) {
    dialogs::InstallEditorSlots();
    QMenuBar& bar = OpenAsProgram();
    UDVList.SetValue("host", "example.org");
    nvtest::ModalDriver driver;
    driver.Then([](QWidget* w) {
        auto* f = qobject_cast<dialogs::TUDVForm*>(w);
        if (!f) return;
        f->Grid()->item(0, 0)->setText("Target");
        QTest::mouseClick(f->OkButton(), Qt::LeftButton);
    });
    ui::FindMenuItem(bar, "Globalmacrovariables1")->trigger();
    const QJsonObject file =
        QJsonDocument::fromJson(QByteArray::fromStdString(nvtest::ReadListFileJson("read_udv", ProgramFolder() + "udvmacro.lst")))
            .object();
    EXPECT_EQ(file["signature"].toString(), "YqNvUdv");
    EXPECT_EQ(file["version"].toInt(), 5);
    EXPECT_EQ(file["rest"].toInt(), 0);
    EXPECT_EQ(file["pairs"].toArray(), QJsonArray({QJsonArray({"udv_target", "example.org"})}));
}

TEST_F(EditorSlotsTest, RciStatusWindowsUsersButtonFollowsTheSlot) {
    nvtest::RecordingHost host;
    TRCIForm rci(host);
    {
        RciStatusWindow w(rci);
        EXPECT_FALSE(w.UsersButton()->isEnabled());
    }
    dialogs::InstallEditorSlots();
    RciStatusWindow w(rci);
    EXPECT_TRUE(w.UsersButton()->isEnabled());
    QString shown;
    nvtest::ModalDriver driver;
    driver.Then([&](QWidget* d) {
        shown = d->windowTitle();
        if (auto* l = d->findChild<QListWidget*>("ListBox1"); l && l->currentItem())
            shown += " " + l->currentItem()->text();
        qobject_cast<QDialog*>(d)->reject();
    });
    QTest::mouseClick(w.UsersButton(), Qt::LeftButton);
    EXPECT_EQ(shown, "User profiles admin");  // no session selected: the first operator
}

TEST_F(EditorSlotsTest, FolderPropertiesOpensOnTheCurrentFolderAndMarksTheListModified) {
    QMenuBar& empty = OpenAsProgram();
    EXPECT_FALSE(Enabled(empty, "FolderProperties1"));
    window_.reset();
    dialogs::InstallEditorSlots();
    QMenuBar& bar = OpenAsProgram();
    ASSERT_TRUE(Enabled(bar, "FolderProperties1"));
    SetMainForm(form.get());  // the program's folder list, as start-up sets it
    const int32_t servers = AddFolder("Servers", 0);
    form->FCurrentFolderId = servers;
    form->SetModified(false);

    EXPECT_EQ(Trigger(bar, "FolderProperties1"), (std::vector<std::string>{"Folder properties"}));  // cancelled
    EXPECT_FALSE(form->FModified);

    QString path;
    nvtest::ModalDriver driver;
    driver.Then([&](QWidget* w) {
        path = w->findChild<QLineEdit*>("FolderPathEdit")->text();
        w->findChild<QPushButton*>("OKBtn")->click();
    });
    ui::FindMenuItem(bar, "FolderProperties1")->trigger();
    EXPECT_EQ(path, "Root\\Servers\\");
    EXPECT_TRUE(form->FModified);

    form->FCurrentFolderId = 12345;
    prompt.asked.clear();
    EXPECT_TRUE(Trigger(bar, "FolderProperties1").empty());
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, "Please, select a folder");
    SetMainForm(nullptr);
}

TEST_F(EditorSlotsTest, RciStatusWindowsOptionsButtonOpensTheRciPage) {
    nvtest::RecordingHost host;
    TRCIForm rci(host);
    {
        RciStatusWindow w(rci);
        EXPECT_FALSE(w.OptionsButton()->isEnabled());
    }
    dialogs::InstallEditorSlots();
    RciStatusWindow w(rci);
    ASSERT_TRUE(w.OptionsButton()->isEnabled());
    CurrentUserID = UsersList->FindByName("admin")->ID;
    QString node;
    nvtest::ModalDriver driver;
    driver.Then([&](QWidget* d) {
        if (auto* tree = d->findChild<QTreeWidget*>("AdvancedTree"); tree && tree->currentItem()) node = tree->currentItem()->text(0);
        qobject_cast<QDialog*>(d)->reject();
    });
    QTest::mouseClick(w.OptionsButton(), Qt::LeftButton);
    EXPECT_EQ(node, "RCI");
}

// The first activation asks once per user: the mark lives in the user's registry store.
TEST_F(EditorSlotsTest, FirstActivationAsksOnceAndOpensTheOptionsAtTheFirstPage) {
    const std::string config = ProgramFolder() + "config";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    dialogs::InstallEditorSlots();
    CurrentUserID = UsersList->FindByName("admin")->ID;
    window_ = ui::MainWindowFace().OpenMainWindow(*form);
    auto* window = static_cast<ui::TMainWindow*>(window_.get());
    QString node;
    {
        nvtest::ModalDriver driver;
        driver.Then([&](QWidget* d) {
            if (auto* tree = d->findChild<QTreeWidget*>("AdvancedTree"); tree && tree->currentItem()) node = tree->currentItem()->text(0);
            qobject_cast<QDialog*>(d)->reject();
        });
        ui::MainWindowFace().MainWindowActivated(window_);
        EXPECT_TRUE(driver.Done());
    }
    EXPECT_EQ(node, "Interface & Preferences");
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text,
              "Before using the software it is recommended that you take time to customize some basic options.");
    QProcess py;
    py.start("/usr/bin/python3", {"-c", "import configparser,sys\nc=configparser.ConfigParser(interpolation=None)\n"
                                        "c.optionxform=str\nc.read(sys.argv[1])\nprint(c['Software\\\\Tarnwell\\\\Norvane 4']['OptWizardVer'])",
                                  QString::fromStdString(config + "/norvane/registry.ini")});
    ASSERT_TRUE(py.waitForFinished(20000));
    EXPECT_EQ(py.readAllStandardOutput().trimmed().toStdString(), "1");

    // Asked once per window and once per user.
    prompt.asked.clear();
    nvtest::ModalDriver none;
    window->FirstActivation();
    window_.reset();
    window_ = ui::MainWindowFace().OpenMainWindow(*form);
    ui::MainWindowFace().MainWindowActivated(window_);
    EXPECT_TRUE(none.seen.empty());
    EXPECT_TRUE(prompt.asked.empty());
    ::unsetenv("XDG_CONFIG_HOME");
}

// ---------------------------------------------------------------- the mouse on a real X display

// The list editors opened from the main window's menu on a virtual X display, each entry clicked with
// real pointer events from the window system (xdotool): the clicked entry's details show and Rename,
// Delete and Copy are enabled; a second click and a double click on it change nothing; an entry's row
// is the list's whole width, whatever columns the editor's names stand in: its highlight spans it and a
// click anywhere in it (at the list's right end, 150 px right of the name) shows the entry; a click where
// two rows meet selects one; the arrow keys move; clicks on empty space below the last row keep the
// entry shown. The editors run
// in a second run of this program (below) on that display, since this one draws off screen.
struct TClickedEditor {
    const char* item;     // the main window's menu item
    const char* details;  // the panel enabled exactly while an entry is shown
    const char* name;     // a box showing the entry's name, or nullptr
    const char* body;     // a text showing "Body of <name>", or nullptr
};

constexpr TClickedEditor kClickedEditors[] = {
    {"Operators1", "GroupBox1", "IDEdit", nullptr},          {"Reportprofiles1", "ParamsGroup", nullptr, nullptr},
    {"Schedules1", "StringGrid1", "ScheduleName", nullptr}, {"Mailprofiles1", "GroupBox1", nullptr, "Memo1"},
    {"Colorschemes1", "Panel1", nullptr, nullptr},           {"Actionsprofiles1", "ActionsPanel", nullptr, nullptr},
};

// Clicks (count 1, or 2 for a double click) at a point of the screen through the X server. No --sync on
// the move: it waits for a motion that never comes when the pointer is already there.
void XClick(QPoint at, int count) {
    const std::string command = "timeout 10 xdotool mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) +
                                " sleep 0.1 click --repeat " + std::to_string(count) + " --delay 60 1";
    nvtest::RunTool(command);
}

bool WaitFor(const std::function<bool()>& cond, int ms = 3000) { return nvtest::ProcessEventsUntil(cond, ms); }

// The share of the screen's pixels along a list entry's row (the lines just inside its top and bottom
// edge, across the whole width of the list) that have the list's selection colour (the style shades it
// a little).
double HighlightShare(QListWidget& list, int row) {
    QTest::qWait(100);
    const QRect cell = list.visualItemRect(list.item(row));
    const QPoint origin = list.viewport()->mapToGlobal(QPoint(0, cell.top()));
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, origin.x(), origin.y(), list.viewport()->width(), cell.height())
                            .toImage();
    const QRgb highlight = list.palette().color(QPalette::Active, QPalette::Highlight).rgb();
    int hits = 0, all = 0;
    for (int y : {1, shot.height() - 2})
        for (int x = 1; x < shot.width() - 1; ++x, ++all)
            if (std::abs(qRed(shot.pixel(x, y)) - qRed(highlight)) <= 16 &&
                std::abs(qGreen(shot.pixel(x, y)) - qGreen(highlight)) <= 16 &&
                std::abs(qBlue(shot.pixel(x, y)) - qBlue(highlight)) <= 16)
                ++hits;
    return all == 0 ? 0.0 : static_cast<double>(hits) / all;
}

// Cancels the editor when its step ends, a failed assertion included, so that the run goes on.
struct TRejectOnExit {
    QWidget* window;
    ~TRejectOnExit() {
        if (QApplication::activeModalWidget() == window) qobject_cast<QDialog*>(window)->reject();
    }
};

// Where in an entry's row a click lands, as a distance from the list's left edge: the row belongs to
// its entry across the whole width of the list, whatever columns the editor's names stand in.
struct TRowClick {
    const char* where;
    int (*x)(QListWidget& list, int row);
};

constexpr TRowClick kRowClicks[] = {
    {"at the far right end of its row", [](QListWidget& list, int) { return list.viewport()->width() - 3; }},
    {"150 px right of its name",
     [](QListWidget& list, int row) {
         // The text starts a few pixels into the cell (the style's margin), 4 at most.
         return list.visualItemRect(list.item(row)).left() + 4 +
                list.fontMetrics().horizontalAdvance(list.item(row)->text()) + 150;
     }},
};

TEST_F(EditorSlotsTest, ClickedListEntriesShowOnTheVirtualDisplay) {
    if (!std::getenv("NVTEST_X_CHILD")) GTEST_SKIP() << "runs in the second run of ListEditorsUnderX only";
    dialogs::InstallEditorSlots();
    TActionsList actions;
    TActionsList* savedActions = ActionsList;
    ActionsList = &actions;
    for (const char* name : {"Main", "Night", "Escalation"}) {
        actions.AddNew(name);
        SchedulesList->AddNew(name);
        TMailRec mail;
        mail.Name = name;
        mail.Body = std::string("Body of ") + name;
        MailsList->Add(mail, false);
        TReportProfile report;
        report.Name = name;
        ReportsList->Add(report, false);
        TPaletteRec palette;
        palette.Name = name;
        PalettesList->Add(palette, false);
    }
    QMenuBar& bar = OpenAsProgram();
    const char* shots = std::getenv("NORVANE_UI_SHOTS");
    for (const TClickedEditor& e : kClickedEditors) {
        SCOPED_TRACE(e.item);
        bool stepped = false;
        nvtest::ModalDriver driver;
        driver.Then([&](QWidget* w) {
            stepped = true;
            const TRejectOnExit cancel{w};
            auto* frame = qobject_cast<dialogs::TListEditorFrame*>(w);
            ASSERT_NE(frame, nullptr) << w->windowTitle().toStdString();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
            QTest::qWait(200);
            QListWidget* list = frame->List();
            const int row = list->count() - 1;
            ASSERT_GE(row, 2);
            ASSERT_NE(frame->SelectedIndex(), row);
            auto* details = w->findChild<QWidget*>(e.details);
            ASSERT_NE(details, nullptr) << e.details;
            const auto shownRow = [&](int r) {
                return frame->SelectedIndex() == r && list->currentRow() == r && details->isEnabled() &&
                       frame->RenameButton()->isEnabled() && frame->DeleteButton()->isEnabled() &&
                       frame->CopyButton()->isEnabled() &&
                       (!e.name || w->findChild<QLineEdit*>(e.name)->text() == list->item(r)->text()) &&
                       (!e.body || w->findChild<QPlainTextEdit*>(e.body)->toPlainText() == "Body of " + list->item(r)->text());
            };
            const auto shown = [&] { return shownRow(row); };
            const auto onScreen = [&](int x, int y) { return list->viewport()->mapToGlobal(QPoint(x, y)); };
            const QPoint at = list->viewport()->mapToGlobal(list->visualItemRect(list->item(row)).center());
            XClick(at, 1);
            EXPECT_TRUE(WaitFor(shown)) << "after a click: selected " << frame->SelectedIndex() << ", details "
                                        << details->isEnabled() << ", rename " << frame->RenameButton()->isEnabled();
            if (shots && *shots) {
                nvtest::SaveShot(*w, (std::string("list_editor_clicked_") + e.item).c_str());
                nvtest::RunTool(std::string("import -window root '") + shots + "/x_list_editor_clicked_" + e.item +
                                ".png' || true");
            }
            XClick(at, 1);
            QTest::qWait(150);
            EXPECT_TRUE(shown()) << "after a second click";
            XClick(at, 2);
            QTest::qWait(300);
            EXPECT_TRUE(shown()) << "after a double click";

            // The highlight spans the selected entry's row across the list: what the screen shows along it is
            // the selection colour.
            EXPECT_GE(HighlightShare(*list, row), 0.9);
            // A click in another entry's row, past its name, selects and shows that entry, and its highlight
            // spans the list's width.
            for (const TRowClick& place : kRowClicks) {
                SCOPED_TRACE(place.where);
                const int target = frame->SelectedIndex() == row ? row - 1 : row;
                const QRect cell = list->visualItemRect(list->item(target));
                const QPoint at(place.x(*list, target), cell.center().y());
                ASSERT_LT(at.x(), list->viewport()->width()) << "the list is too narrow for the click";
                ASSERT_GT(at.x(), list->fontMetrics().horizontalAdvance(list->item(target)->text()));
                XClick(onScreen(at.x(), at.y()), 1);
                EXPECT_TRUE(WaitFor([&] { return shownRow(target); }))
                    << "selected " << frame->SelectedIndex() << " after a click at " << at.x() << " of "
                    << list->viewport()->width();
                EXPECT_GE(HighlightShare(*list, target), 0.9);
                if (shots && *shots) {
                    const std::string name = std::string("x_list_editor_row_click_") + e.item + "_" +
                                             std::to_string(&place - kRowClicks);
                    nvtest::RunTool(std::string("import -window root '") + shots + "/" + name + ".png' || true");
                }
            }
            const QRect before = list->visualItemRect(list->item(row - 1));
            XClick(onScreen(list->viewport()->width() - 3, before.center().y()), 1);
            ASSERT_TRUE(WaitFor([&] { return shownRow(row - 1); }));
            // A click just below the previous entry's row, where the next row begins, selects that next entry:
            // no click falls between two rows.
            const QRect last = list->visualItemRect(list->item(row));
            XClick(onScreen(last.center().x(), before.bottom() + 1), 1);
            EXPECT_TRUE(WaitFor([&] { return shownRow(row); })) << "after a click between rows";
            // The arrow keys still move the shown entry.
            nvtest::XKey("Up");
            EXPECT_TRUE(WaitFor([&] { return shownRow(row - 1); })) << "after the Up key";
            nvtest::XKey("Down");
            EXPECT_TRUE(WaitFor([&] { return shownRow(row); })) << "after the Down key";
            // A click and a double click on empty space below the last row, under the names and at the list's
            // right end, keep the entry shown.
            const int kept = frame->SelectedIndex();
            for (const int x : {last.left() + 10, list->viewport()->width() - 3}) {
                const QPoint empty(x, last.bottom() + 2 * last.height());
                ASSERT_TRUE(list->viewport()->rect().contains(empty));
                ASSERT_FALSE(list->indexAt(empty).isValid());
                XClick(onScreen(empty.x(), empty.y()), 1);
                XClick(onScreen(empty.x(), empty.y()), 2);
                QTest::qWait(300);
                EXPECT_TRUE(shownRow(kept)) << "after clicks on empty space at " << x << ": selected "
                                            << frame->SelectedIndex() << ", details " << details->isEnabled();
            }
            if (shots && *shots) nvtest::SaveShot(*w, (std::string("list_editor_empty_click_") + e.item).c_str());
        });
        ui::FindMenuItem(bar, e.item)->trigger();
        QTest::qWait(20);
        EXPECT_TRUE(stepped);
        EXPECT_TRUE(driver.unexpected.empty()) << driver.unexpected.front();
    }

    // Names enough to fill the report profiles' first column ([Misc] RPColumns 2): a row with a name in
    // each column gives each its own column; a row the second column does not reach belongs to its first
    // name across the whole width.
    for (int i = 1; i <= 40; ++i) {
        TReportProfile report;
        report.Name = "Profile " + std::to_string(100 + i);
        ReportsList->Add(report, false);
    }
    bool stepped = false;
    nvtest::ModalDriver driver;
    driver.Then([&](QWidget* w) {
        stepped = true;
        const TRejectOnExit cancel{w};
        auto* frame = qobject_cast<dialogs::TListEditorFrame*>(w);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        QTest::qWait(200);
        QListWidget* list = frame->List();
        const auto cell = [&](int r) { return list->visualItemRect(list->item(r)); };
        int perColumn = 1;
        while (perColumn < list->count() && cell(perColumn).left() == cell(0).left()) ++perColumn;
        const int second = list->count() - perColumn;  // names in the second column
        ASSERT_GT(second, 1);
        ASSERT_LT(second + 2, perColumn);
        ASSERT_EQ(list->gridSize().width() * 2, list->viewport()->width());
        const auto onScreen = [&](int x, int y) { return list->viewport()->mapToGlobal(QPoint(x, y)); };
        const auto shows = [&](int r) {
            return WaitFor([&] { return frame->SelectedIndex() == r && list->currentRow() == r; });
        };
        struct TColumnClick {
            const char* where;
            int row;        // the row of the list clicked in, counted from the top
            bool rightEnd;  // at the list's right end, else in the first column past the name
            int shown;      // the entry then shown
        };
        const TColumnClick clicks[] = {
            {"first column of a full row", 1, false, 1},
            {"right end of a full row", 1, true, perColumn + 1},
            {"first column of the second column's last row", second - 1, false, second - 1},
            {"right end of the second column's last row", second - 1, true, list->count() - 1},
            {"right end of a row the second column does not reach", second, true, second},
            {"right end of the last row", perColumn - 1, true, perColumn - 1},
        };
        for (const TColumnClick& c : clicks) {
            SCOPED_TRACE(c.where);
            const QRect first = cell(c.row);
            const int x = c.rightEnd ? list->viewport()->width() - 3 : first.left() + list->gridSize().width() - 6;
            XClick(onScreen(x, first.center().y()), 1);
            EXPECT_TRUE(shows(c.shown)) << "selected " << frame->SelectedIndex();
        }
        // Its highlight spans the row the second column does not reach.
        XClick(onScreen(list->viewport()->width() - 3, cell(second).center().y()), 1);
        ASSERT_TRUE(shows(second));
        EXPECT_GE(HighlightShare(*list, second), 0.9);
        if (shots && *shots) nvtest::RunTool(std::string("import -window root '") + shots + "/x_list_editor_columns.png' || true");
        // The arrow keys move down a column and across to the next one.
        nvtest::XKey("Up");
        EXPECT_TRUE(shows(second - 1));
        nvtest::XKey("Right");
        EXPECT_TRUE(shows(list->count() - 1));
    });
    ui::FindMenuItem(bar, "Reportprofiles1")->trigger();
    QTest::qWait(20);
    EXPECT_TRUE(stepped);
    EXPECT_TRUE(driver.unexpected.empty()) << driver.unexpected.front();
    ActionsList = savedActions;
}

TEST(ListEditorsUnderX, AMouseClickOnAnEntryShowsItInEveryListEditor) {
    if (!nvtest::ExpectCasePassesOnVirtualDisplay("EditorSlotsTest.ClickedListEntriesShowOnTheVirtualDisplay"))
        GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
}

}  // namespace
}  // namespace nv::testing
