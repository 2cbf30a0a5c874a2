// The buttons of the editors and the monitor's smaller windows carry the texts their windows have, with
// the mnemonic where the window gives one (Alt and the underlined letter press it) and none where it
// gives none: the schedules editor's "&OK" beside the operators editor's "OK", both built by the same
// editor frame. Built as the program builds them, on the offscreen platform.
#include <QAbstractButton>
#include <QAction>
#include <QMenu>

#include <functional>
#include <memory>

#include "core/lists/holiday_list.h"
#include "core/model/folders_list.h"
#include "core/lists/schedule_list.h"
#include "dialogs/action_profiles/action_profiles_form.h"
#include "dialogs/action_profiles/action_profiles_model.h"
#include "dialogs/calendar/calendar_form.h"
#include "dialogs/folder_properties/folder_win.h"
#include "dialogs/options/options_dialog.h"
#include "dialogs/schedules/schedule_form.h"
#include "dialogs/test_subdialogs/agents_form.h"
#include "dialogs/test_subdialogs/proxy_form.h"
#include "dialogs/test_subdialogs/script_form.h"
#include "dialogs/users_editor_model.h"
#include "dialogs/users_form.h"
#include "engine/actions/actions_list.h"
#include "front/ui/info_form.h"
#include "front/ui/pause_form.h"
#include "front/ui/telnet_form.h"
#include "front/ui/trace_form.h"
#include "tests/dialogs/dialogs_fixture.h"
#include "widgets/about_box.h"
#include "widgets/find_dialog.h"
#include "widgets/oxa_params_dlg.h"

using namespace nv;
using namespace nv::dialogs;

namespace {

QString WithoutMnemonic(QString text) { return text.remove('&'); }

// The buttons of a window that read text without their mnemonics, with their full texts.
QStringList ButtonsReading(const QWidget& window, const QString& text) {
    QStringList out;
    for (const QAbstractButton* b : window.findChildren<QAbstractButton*>())
        if (WithoutMnemonic(b->text()) == WithoutMnemonic(text)) out << b->text();
    return out;
}

// The same for the items of the window's menus.
QStringList MenuItemsReading(const QWidget& window, const QString& text) {
    QStringList out;
    for (const QMenu* m : window.findChildren<QMenu*>())
        for (const QAction* a : m->actions())
            if (WithoutMnemonic(a->text()) == WithoutMnemonic(text)) out << a->text();
    return out;
}

struct TWindowTexts {
    const char* window;
    std::function<std::unique_ptr<QWidget>()> make;
    std::vector<QString> buttons;  // as the window shows them
    std::vector<QString> menuItems = {};
};

// Each text is there, and whatever reads the same carries the same mnemonic.
void ExpectTexts(const QWidget& window, const std::vector<QString>& texts,
                 const std::function<QStringList(const QWidget&, const QString&)>& reading) {
    for (const QString& text : texts) {
        const QStringList found = reading(window, text);
        EXPECT_FALSE(found.isEmpty()) << text.toStdString() << " is missing";
        for (const QString& f : found) EXPECT_EQ(f.toStdString(), text.toStdString());
    }
}

class ButtonMnemonicsTest : public nvtest::DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        SchedulesList->AddNew("Work");
        actions.AddNew("Main");
        auto* root = new TFolderRec;
        InitRootFolder(*root);
        folders.AddRec(root, true);
        // The models read the global lists, which exist from here on.
        schedules = std::make_unique<TSchedulesModel>(File("schedule.lst"));
        users = std::make_unique<TUsersEditorModel>(*UsersList, UsersFile());
        profiles = std::make_unique<TActionProfilesModel>(actions, File("actions.lst"));
    }
    TActionsList actions;
    TFoldersList folders;
    std::unique_ptr<TSchedulesModel> schedules;
    std::unique_ptr<TUsersEditorModel> users;
    std::unique_ptr<TActionProfilesModel> profiles;
};

TEST_F(ButtonMnemonicsTest, EachWindowsButtonsCarryTheirOwnMnemonicsAndNoOthers) {
    const std::vector<TWindowTexts> windows = {
        {"schedules editor", [&] { return std::make_unique<TScheduleForm>(*schedules); },
         {"&New", "&Delete", "&Rename", "&Check", "&Uncheck", "&Invert", "Tune", "Edit intervals", "Holidays", "&OK",
          "Cancel", "&Help"},
         {"&Invert", "&Check", "&Uncheck", "&Edit intervals"}},
        {"operators editor", [&] { return std::make_unique<TUsersForm>(*users); },
         {"&New", "&Rename", "&Delete", "&Copy", "OK", "Cancel", "&Help"}},
        {"action profiles editor", [&] { return std::make_unique<TActionProfilesForm>(*profiles); },
         {"&New", "&Copy", "&Rename", "&Delete", "&Sort", "&Help", "Add"}},
        {"folder properties", [&] { return std::make_unique<TFolderWin>(folders, *folders.FindById(0)); },
         {"OK", "Cancel", "&Help"}},
        {"holiday calendar", [&] { return std::make_unique<TCalendarForm>(*HolidaysList); },
         {"Clear all", "Ok", "Cancel", "&Help"}},
        {"options dialog", [&] { return std::make_unique<TOptionsForm>(); },
         {"<<   Back", "Next   >>", "Save", "Cancel", "Help"}},
        {"agents chooser", [&] { return std::make_unique<TAgentsForm>(); },
         {"&Params", "&Delete", "&Get info", "Get info (&All)"}},
        {"agent connection parameters", [&] { return std::make_unique<ToxaParamsDlg>(); },
         {"Ok", "Cancel", "Help", "Test / Get Info"}},
        {"script editor", [&] { return std::make_unique<TScriptForm>(); }, {"Save", "Cancel", "Test", "Help"}},
        {"proxies list", [&] { return std::make_unique<TProxyForm>(); }, {"Rename", "Delete"}},
        {"pause dialog", [&] { return std::make_unique<TPauseForm>(); }, {"Ok", "Cancel", "&Help"}},
        {"find dialog", [&] { return std::make_unique<ui::TFindDialog>(); }, {"&Find", "Cancel"}},
        {"local information", [&] { return std::make_unique<ui::TInfoForm>(); }, {"&Refresh", "&Close"}},
        {"about box", [&] { return std::make_unique<ui::TAboutBox>(ui::TAboutTexts{}); }, {"OK"}},
        {"trace window", [&] { return std::make_unique<ui::TTraceForm>(); }, {"&Start", "Stop", "Options"}},
        {"telnet window", [&] { return std::make_unique<ui::TTelnetForm>(); }, {"&Start", "Stop"}},
    };
    for (const TWindowTexts& w : windows) {
        SCOPED_TRACE(w.window);
        const std::unique_ptr<QWidget> window = w.make();
        nvtest::SaveShot(*window, ("buttons_" + QString(w.window).replace(' ', '_')).toUtf8().constData());
        ExpectTexts(*window, w.buttons, ButtonsReading);
        ExpectTexts(*window, w.menuItems, MenuItemsReading);
    }
}

}  // namespace
