// The action profiles editor driven on the offscreen platform: the profile commands and their name
// rules, pairings kept by Copy and renumbered by deleting a bad action, the start with a new
// profile's question, the description lines of every kind, OK read back by Python, Cancel leaving
// actions.lst as it was, and the single-action editor reached through its hook.
#include "dialogs/action_profiles/action_profiles_form.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/base/atomic_file.h"
#include "core/lists/mail_list.h"
#include "dialogs/action_profiles/action_description.h"
#include "engine/actions/action_kinds.h"
#include "tests/dialogs/dialogs_fixture.h"

using namespace nv;
using namespace nv::dialogs;
using nvtest::Messages;
using nvtest::ModalDriver;

namespace {

// Builds an action through the same factory for every kind and sets only the common fields. The
// pairing counts bad actions from 1, so 2 means the second one, and 0 stands for no pairing.
std::unique_ptr<TCustomAction> Make(int kind, const std::string& name, bool bad, int startAfter = 1, int paired = 0) {
    auto a = CreateActionByMethod(kind);
    a->Name = name;
    a->BadList = bad ? 1 : 0;
    a->StartAfter = startAfter;
    a->RepeatCount = 1;
    a->PairedBadAction = paired;
    return a;
}

// Points the global ActionsList at a list owned by the test, so what the form changes can be
// checked directly in list_ while the window is still open.
class ActionProfilesFormTest : public nvtest::DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        saved_ = ActionsList;
        ActionsList = &list_;
        // "Main": three bad actions and good actions paired with the first, the second and the third.
        TActionsProfile& main = *list_.Item(list_.AddNew("Main"));
        main.AddAction(Make(0, "b1", true));
        main.AddAction(Make(1, "b2", true));
        main.AddAction(Make(12, "b3", true));
        main.AddAction(Make(0, "g1", false, 1, 1));
        main.AddAction(Make(0, "g2", false, 1, 2));
        main.AddAction(Make(0, "g3", false, 1, 3));
        list_.AddNew("Second");
        // The saved file is the baseline: Cancel reads the profiles back from it, and the tests
        // compare its bytes before and after.
        list_.SaveActionsFile(File("actions.lst"));
    }
    // The hooks are cleared because a test's lambdas refer to its local variables, which are gone
    // by now. The global pointer is put back before list_ is destroyed, so it does not dangle.
    void TearDown() override {
        ActionEditorHooks() = {};
        ActionsList = saved_;
        DialogsTest::TearDown();
    }
    // Queues the step first and then opens the editor, because EditActionProfiles returns only
    // after the window has closed. The result is the index of the profile selected at OK, or -1
    // after Cancel.
    int Run(const std::string& name, const std::function<void(TActionProfilesForm&)>& step) {
        ModalDriver driver;
        driver.Then([&](QWidget* w) {
            auto* form = qobject_cast<TActionProfilesForm*>(w);
            EXPECT_NE(form, nullptr) << w->windowTitle().toStdString();
            if (form) step(*form);
            // A step that did not close the window, or that left early on a failed ASSERT, would
            // otherwise keep the modal call from returning.
            if (w->isVisible()) qobject_cast<QDialog*>(w)->reject();
        });
        const int r = EditActionProfiles(name);
        EXPECT_TRUE(driver.unexpected.empty());
        return r;
    }
    static void Click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Reads in binary mode so that line ends stay as stored; a file that cannot be opened gives an
    // empty string.
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // actions.lst as the Python layouts read it.
    QJsonObject ReadActions() {
        std::ifstream script(std::string(NV_SOURCE_DIR) + "/tests/support/actions_file_fixture.py", std::ios::binary);
        const std::string code((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
        return QJsonDocument::fromJson(QByteArray::fromStdString(
                                           nvtest::RunPython(code, {kActionsListKey, "json", "0", File("actions.lst")})))
            .object();
    }
    // Collects the pairing numbers in the stored order of the good actions, so the position in the
    // result tells which action a number belongs to.
    static std::vector<int> Pairings(const QJsonObject& profile) {
        std::vector<int> out;
        for (const auto& a : profile["good"].toArray()) out.push_back(a.toObject()["PairedBadAction"].toInt());
        return out;
    }

    TActionsList list_;
    // The global pointer as it was before SetUp, given back in TearDown.
    TActionsList* saved_ = nullptr;
};

// Runs rename, copy and delete in one window, since each step builds on the state left by the one
// before, and then checks what OK wrote to the file.
TEST_F(ActionProfilesFormTest, ProfileCommandsKeepPairingsAndOkWritesThem) {
    const int result = Run("", [&](TActionProfilesForm& f) {
        EXPECT_EQ(f.windowTitle(), "Action profiles");
        EXPECT_EQ(f.HelpTopic(), HelpFile() + "::/HTML/mframe.htm#actions.htm");
        EXPECT_EQ(f.SelectedIndex(), 0);
        EXPECT_EQ(f.DeadListView()->topLevelItemCount(), 3);
        EXPECT_EQ(f.DeadListView()->topLevelItem(0)->text(0), "b1");
        EXPECT_TRUE(f.DeadMemo()->toPlainText().startsWith("Action: Show message\n"));
        // Without the single-action editor, Add and Edit stay disabled; Del works.
        EXPECT_FALSE(f.AddButton(true)->isEnabled());
        EXPECT_FALSE(f.EditButton(true)->isEnabled());
        EXPECT_TRUE(f.DelButton(true)->isEnabled());
        nvtest::SaveShot(f, "action_profiles");

        // "Main" -> "MAIN": a change of case only is a clash.
        prompt.inputAnswers = {std::string("MAIN"), std::string("Copy of main")};
        // Rename takes the first queued answer and is refused; the second answer waits for the
        // Copy click below.
        Click(f.RenameButton());
        EXPECT_EQ(Messages(prompt), (std::vector<std::string>{"Profile named \"MAIN\" already exists"}));
        EXPECT_EQ(list_.Item(0)->Name, "Main");

        // A copy keeps every action and its pairings with its own bad actions.
        Click(f.CopyButton());
        // Request 0 was the rename question, so the copy question is number 1.
        EXPECT_EQ(prompt.inputRequests[1].title, "Copy profile");
        EXPECT_EQ(prompt.inputRequests[1].prompt, "New profile`s name");
        ASSERT_EQ(list_.Count(), 3);
        // The copy is appended after "Main" and "Second" and becomes the selected profile.
        EXPECT_EQ(f.SelectedIndex(), 2);
        const TActionsProfile& copy = *list_.Item(2);
        ASSERT_EQ(copy.BadCount(), 3);
        // Different addresses show that the copy owns its actions, so a later change to the
        // original cannot reach it.
        EXPECT_NE(copy.BadAction(1), list_.Item(0)->BadAction(1));
        // The index counts from 0 and the pairing from 1: good action 1 is "g2", and its pairing 2
        // means "b2".
        EXPECT_EQ(copy.GoodAction(1)->PairedBadAction, 2);

        // Deleting the first of three bad actions of the original renumbers its pairings.
        f.List()->setCurrentRow(0);
        f.DeadListView()->setCurrentItem(f.DeadListView()->topLevelItem(0));
        Click(f.DelButton(true));
        EXPECT_EQ(f.DeadListView()->topLevelItemCount(), 2);
        // The selection passes to the action that took the deleted one's place, so the current
        // item is not null here.
        EXPECT_EQ(f.DeadListView()->currentItem()->text(0), "b2");
        // The row selected at OK decides the result, which is checked to be 0 below.
        f.List()->setCurrentRow(0);
        Click(f.OkButton());
    });
    EXPECT_EQ(result, 0);
    const QJsonObject file = ReadActions();
    EXPECT_EQ(file["rest"].toInt(), 0);
    const QJsonArray profiles = file["profiles"].toArray();
    ASSERT_EQ(profiles.size(), 3);
    EXPECT_EQ(profiles[0].toObject()["bad"].toArray().size(), 2);
    // The pairings were 1, 2, 3. Without "b1", "g1" has no partner and drops to 0, while "g2" and
    // "g3" move down by one to keep pointing at "b2" and "b3".
    EXPECT_EQ(Pairings(profiles[0].toObject()), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(profiles[2].toObject()["name"].toString(), "Copy of main");
    EXPECT_EQ(profiles[2].toObject()["bad"].toArray()[1].toObject()["Name"].toString(), "b2");
    // The copy was made before the deletion and keeps the original numbers.
    EXPECT_EQ(Pairings(profiles[2].toObject()), (std::vector<int>{1, 2, 3}));
    // The copy gets a new id of its own, higher than that of "Second", and does not repeat the id
    // of "Main".
    EXPECT_GT(profiles[2].toObject()["id"].toInt(), profiles[1].toObject()["id"].toInt());
}

// No answer is queued for the first opening, which counts as cancelling the name question; the
// editor still opens, on the first profile.
TEST_F(ActionProfilesFormTest, NewProfileRequestThenCancellingItsQuestionLeavesTheEditorOnTheFirst) {
    // Starts at a value that SelectedIndex does not give in these tests, where -1 means no
    // selection, so a step that never ran is noticed.
    int selected = -2;
    const int result = Run(kNewProfileRequest, [&](TActionProfilesForm& f) {
        selected = f.SelectedIndex();
        Click(f.OkButton());
    });
    ASSERT_EQ(prompt.inputRequests.size(), 1u);
    EXPECT_EQ(prompt.inputRequests[0].title, "New profile");
    EXPECT_EQ(prompt.inputRequests[0].prompt, "Profile name");
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(result, 0);
    // The cancelled question added nothing to the list.
    EXPECT_EQ(list_.Count(), 2);

    // Answered, the new profile is selected when the window opens.
    prompt.inputAnswers = {std::string("  Fresh  ")};
    // With two profiles present the new one lands at index 2, which OK returns. The name is stored
    // without the spaces around it.
    EXPECT_EQ(Run(kNewProfileRequest, [&](TActionProfilesForm& f) { Click(f.OkButton()); }), 2);
    EXPECT_EQ(list_.Item(2)->Name, "Fresh");
}

// The commands change the list in memory at once, so Cancel has to undo them by loading the file
// again. The test makes one change of each sort: a profile added, an action deleted and a profile
// deleted.
TEST_F(ActionProfilesFormTest, CancelLeavesTheFileAndReadsItBack) {
    const std::string before = Bytes(File("actions.lst"));
    // Answers the question asked before a profile is deleted; the single message expected below
    // shows that deleting an action asks nothing.
    prompt.answers = {mrYes};
    prompt.inputAnswers = {std::string("Third")};
    // The profile is found although the case differs from "Second".
    EXPECT_EQ(Run("second", [&](TActionProfilesForm& f) {
                  EXPECT_EQ(f.SelectedIndex(), 1);
                  Click(f.NewButton());
                  f.List()->setCurrentRow(0);
                  f.DeadListView()->setCurrentItem(f.DeadListView()->topLevelItem(2));
                  Click(f.DelButton(true));
                  // "Third" was added at the end, so row 1 is still "Second".
                  f.List()->setCurrentRow(1);
                  Click(f.DeleteButton());
                  Click(f.CancelButton());
              }),
              -1);
    EXPECT_EQ(Messages(prompt), (std::vector<std::string>{"The action profile you are deleting may be used in some "
                                                         "test configurations.\r\nDelete anyway?"}));
    // Equal bytes show that none of the commands wrote to the file before Cancel.
    EXPECT_EQ(Bytes(File("actions.lst")), before);
    ASSERT_EQ(list_.Count(), 2);
    // Three bad actions again, after one was deleted, show that the list itself was reloaded and
    // not only the file left alone.
    EXPECT_EQ(list_.Item(0)->BadCount(), 3);
    EXPECT_EQ(list_.Item(1)->Name, "Second");
}

// Cancel over an actions.lst that fails to load: a file that yields no profile leaves the edited ones in
// use, one that yields some before its fault puts those in their place; the system log says which.
TEST_F(ActionProfilesFormTest, AFailedReloadSaysInTheSystemLogWhichProfilesAreInUse) {
    // The system log gets a file of its own in the test folder, so its text can be searched
    // without other log lines.
    TSettings s;
    s.Logging.SysLogSameFile = false;
    s.Logging.SysLogFileName = File("system.txt");
    PublishSettings(s);
    std::string moreAnnounced = Bytes(File("actions.lst"));
    // The profile count is checked before it is changed, so a different file layout stops the test
    // here and does not damage some other byte.
    ASSERT_EQ(moreAnnounced[2], 2);
    moreAnnounced[2] = 3;  // one profile more than the file holds
    // Each case gives the bytes found at Cancel, the profiles expected in the list afterwards, and
    // the log text that must and must not appear. The last two tell the outcomes apart, as both
    // cases log a failure.
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> inUse;
        std::string error, said, notSaid;
    } cases[] = {
        {"unknown version", "damaged", {"Main", "Second", "Third"}, "Unknown file version",
         "; the edited profiles stay in use", "in place of"},
        {"one more announced", moreAnnounced, {"Main", "Second"}, "Unexpected end of file.",
         "; the 2 profiles read from it are in use in place of the edited ones", "stay in use"},
    };
    // The first case leaves "Third" in the list, so each round cuts it back to two profiles before
    // it starts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        while (list_.Count() > 2) list_.Delete(list_.Count() - 1);  // the two profiles of the file
        // Without this the second case would also find the messages of the first one in the log.
        std::filesystem::remove(File("system.txt"));
        prompt.inputAnswers = {std::string("Third")};
        Run("", [&](TActionProfilesForm& f) {
            Click(f.NewButton());
            // The file is replaced while the window is open, after the edit, so only the reload on
            // Cancel meets the bad bytes.
            WriteFileAtomic(File("actions.lst"), c.bytes);
            Click(f.CancelButton());
        });
        std::vector<std::string> names;
        for (int i = 0; i < list_.Count(); ++i) names.push_back(list_.Item(i)->Name);
        // "Third" tells the two outcomes apart: it survives when nothing could be read, and is
        // gone when the profiles read from the file took over.
        EXPECT_EQ(names, c.inUse);
        const std::string log = Bytes(File("system.txt"));
        EXPECT_NE(log.find("Action profiles were not read back from \"" + File("actions.lst") + "\" (" + c.error), std::string::npos)
            << log;
        EXPECT_NE(log.find(c.said), std::string::npos) << log;
        EXPECT_EQ(log.find(c.notSaid), std::string::npos) << log;
    }
}

// With [Misc] APColumns=3 (the default) the profiles share the width of the list as it is laid out:
// each column is a third of the shown list, and the names fit in it.
TEST_F(ActionProfilesFormTest, ThreeColumnsShareTheLaidOutWidth) {
    // Two more profiles make four, so three columns need a second row.
    list_.AddNew("Night mail");
    list_.AddNew("Pagers");
    Run("", [&](TActionProfilesForm& f) {
        QListWidget* l = f.List();
        EXPECT_EQ(f.Columns(), 3);
        // A list that has not been laid out yet could be very narrow, and the comparison of thirds
        // would then prove little.
        EXPECT_GT(l->viewport()->width(), 200);
        // One pixel of tolerance covers the rounding: a width of 400 gives 133 by whole-number
        // division.
        EXPECT_NEAR(l->gridSize().width(), l->viewport()->width() / 3, 1);
        for (int i = 0; i < l->count(); ++i)
            EXPECT_LE(l->fontMetrics().horizontalAdvance(l->item(i)->text()), l->gridSize().width())
                << l->item(i)->text().toStdString();
        nvtest::SaveShot(f, "action_profiles_three_columns");
    });
}

// Sorting reorders the list while a profile is shown, so the selection has to follow the profile
// and not stay on its row.
TEST_F(ActionProfilesFormTest, SortKeepsTheShownProfileAndAnEmptyListLeavesOnlyNew) {
    list_.AddNew("alpha");
    Run("second", [&](TActionProfilesForm& f) {
        EXPECT_EQ(f.SelectedIndex(), 1);
        Click(f.SortButton());
        // "alpha" comes before "Main" because case is ignored; by character code the capital M
        // would go first.
        EXPECT_EQ(list_.Item(0)->Name, "alpha");
        EXPECT_EQ(list_.Item(1)->Name, "Main");
        // "Second" was at index 1 and is pushed to 2 by "alpha", which moved from the end to the
        // front.
        EXPECT_EQ(f.SelectedIndex(), 2);
        EXPECT_EQ(f.List()->item(2)->text(), "Second");
    });
    // With no profile left there is nothing to select, so the index is -1 and the commands that
    // need a profile are disabled.
    list_.Clear();
    Run("", [&](TActionProfilesForm& f) {
        EXPECT_EQ(f.SelectedIndex(), -1);
        EXPECT_TRUE(f.NewButton()->isEnabled());
        for (QPushButton* b : {f.CopyButton(), f.RenameButton(), f.DeleteButton(), f.SortButton()}) EXPECT_FALSE(b->isEnabled());
        EXPECT_FALSE(f.DelButton(true)->isEnabled());
    });
}

TEST_F(ActionProfilesFormTest, RefusedOperatorOpensNothing) {
    // An operator is made the current user, so opening the editor asks for a login. No answer is
    // queued, and the call ends with -1 after a single request.
    CurrentUserID = UsersList->FindByName("op1")->ID;
    EXPECT_EQ(EditActionProfilesById(list_.Item(1)->Id), -1);
    EXPECT_EQ(prompt.loginRequests.size(), 1u);
}

TEST_F(ActionProfilesFormTest, TheSingleActionEditorHookAddsAndEditsActions) {
    std::vector<std::pair<std::string, int>> offered;
    std::vector<std::string> history;
    // Each opening makes an editor of its own and lets it go when it closes.
    int opened = 0;
    // Watches the editor's lifetime without prolonging it: once the hook has returned, the form's
    // copy of the editor holds the only strong reference.
    std::weak_ptr<void> kept;
    ActionEditorHooks().Open = [&](QWidget* owner) {
        ++opened;
        EXPECT_NE(qobject_cast<TActionProfilesForm*>(owner), nullptr);
        TActionEditor e;
        e.FillHistory = [&](const TCustomAction& a) { history.push_back(a.Name); };
        // The load flag tells the two uses apart: true for an existing action, whose name gets a
        // star, and false for a new one. Returning true accepts the change.
        e.EditAction = [&](TCustomAction& a, bool load, const auto& pairing, QWidget*) {
            offered = pairing;
            a.Name = load ? a.Name + "*" : "new pager";
            return true;
        };
        auto keep = std::make_shared<int>(0);
        kept = keep;
        e.Keep = keep;
        return e;
    };
    Run("Main", [&](TActionProfilesForm& f) {
        EXPECT_EQ(opened, 1);
        EXPECT_FALSE(kept.expired());
        // "Main" has three bad and three good actions and "Second" has none, which makes six.
        EXPECT_EQ(history.size(), 6u);  // every action of every profile on opening
        EXPECT_TRUE(f.AddButton(false)->isEnabled());
        Click(f.AddButton(false));
        // The menu is closed and its entry triggered directly, so the test does not depend on
        // where the popup appears.
        f.AddMenu()->hide();
        for (QAction* a : f.AddMenu()->actions())
            if (a->data().toInt() == 5 && !a->isSeparator()) a->trigger();
        ASSERT_EQ(list_.Item(0)->GoodCount(), 4);
        EXPECT_EQ(list_.Item(0)->GoodAction(3)->GetMethodId(), 5);
        // The button of the good list was used, so the new action is marked as good and is
        // appended after the three existing ones.
        EXPECT_EQ(list_.Item(0)->GoodAction(3)->BadList, 0);
        // The editor is offered the bad actions with positions counted from 0, unlike
        // PairedBadAction, which counts from 1 and keeps 0 for no pairing.
        EXPECT_EQ(offered, (std::vector<std::pair<std::string, int>>{{"b1", 0}, {"b2", 1}, {"b3", 2}}));
        f.DeadListView()->setCurrentItem(f.DeadListView()->topLevelItem(1));
        Click(f.EditButton(true));
        EXPECT_EQ(list_.Item(0)->BadAction(1)->Name, "b2*");
        EXPECT_EQ(f.DeadListView()->currentItem()->text(0), "b2*");
        // An accepted edit passes the action to FillHistory again, now under its new name.
        EXPECT_EQ(history.back(), "b2*");
    });
    // The form released the editor when it closed; a reference left behind would keep the pointer
    // alive.
    EXPECT_TRUE(kept.expired());
    // A second window calls the hook again and does not reuse the first editor.
    Run("Main", [&](TActionProfilesForm&) { EXPECT_EQ(opened, 2); });
}

TEST_F(ActionProfilesFormTest, AddMenuListsEveryKindOnce) {
    std::set<int> ids;
    int separators = 0;
    for (const auto& [caption, id] : TActionProfilesForm::AddMenuEntries()) {
        // An entry without a caption is a separator, and its id is not counted.
        if (!caption) {
            ++separators;
            continue;
        }
        // The insertion fails for an id already seen, so a kind listed twice is reported with its
        // caption.
        EXPECT_TRUE(ids.insert(id).second) << caption;
    }
    EXPECT_EQ(ids.size(), 25u);
    EXPECT_EQ(separators, 5);
    // Twenty-five different ids with 24 as the highest are exactly 0 to 24, as long as none is
    // negative.
    EXPECT_EQ(*ids.rbegin(), 24);
}

// ---- descriptions ----

struct TDescriptionCase {
    // A case without a setter checks the kind as the factory made it.
    int kind;
    std::function<void(TCustomAction&)> set;
    std::vector<std::string> lines;  // after "Action: ..." and before the condition
};

// Writes a whole number to a field found by name. The view refers to the action's own record, so
// the change stays after the view is gone. The name must exist in that kind's record, because the
// index is used without a check.
void Set(TCustomAction& a, const char* field, int64_t v) {
    TRecordView p = a.Params();
    p.SetInt(static_cast<size_t>(p.Desc().IndexOf(field)), v);
}
void SetText(TCustomAction& a, const char* field, const std::string& v) {
    TRecordView p = a.Params();
    p.SetText(static_cast<size_t>(p.Desc().IndexOf(field)), v);
}

TEST_F(ActionProfilesFormTest, DescriptionLinesOfEachKind) {
    TMailRec mail;
    mail.Name = "Alert mail";
    // The list assigns the id, so it is read back here and captured by the cases that name this
    // template.
    const int32_t mailId = MailsList->Item(MailsList->Add(mail, false))->ID;
    // Some kinds have several rows because a value changes which lines appear or how they read: a
    // ShowWindow of 7 has a name, while 5 leaves the text empty. The interval of kind 19 is a
    // fraction of a day: 3600 + 125 = 3725 seconds, divided by 86400, reads 01:02:05.
    const std::vector<TDescriptionCase> cases{
        {0, {}, {}},
        {18, {}, {}},
        {1, [](auto& a) { SetText(a, "SoundFile", "ding.wav"); Set(a, "WakeUp", 1); }, {"File: ding.wav", "WakeUp: Yes"}},
        {2, [](auto& a) { Set(a, "ContainingFolder", 1); Set(a, "RecursionMode", 2); },
         {"Folder: use containing folder", "Recursion: Folder & subfolders with inherited settings"}},
        {3, [](auto& a) { SetText(a, "CommandLine", "run.sh"); Set(a, "ShowWindow", 7); },
         {"Command: run.sh", "Window mode: SW_SHOWMINNOACTIVE"}},
        {3, [](auto& a) { Set(a, "ShowWindow", 5); }, {"Command: ", "Window mode: "}},
        {4, [=](auto& a) { SetText(a, "From", "f@x"); SetText(a, "To", "t@x"); SetText(a, "Subject", "S");
                           // The attachment line appears with AttachMode set to 2; the next row
                           // leaves the mode alone and has no such line.
                           Set(a, "MailTemplateId", mailId); Set(a, "AttachMode", 2); SetText(a, "AttachFile", "/tmp/a"); },
         {"From: f@x", "To  : t@x", "Subj: S", "Mail template: Alert mail", "Attachment: /tmp/a"}},
        {4, [](auto& a) { Set(a, "MailTemplateId", 999); }, {"From: ", "To  : ", "Subj: ", "Mail template: UNDEFINED"}},
        {5, [](auto& a) { SetText(a, "AccessNumber", "555"); SetText(a, "Password", "secret");
                          // The password is shown as stars and not as its text, while block size
                          // and parity appear as plain numbers.
                          Set(a, "BlockSize", 250); Set(a, "Parity", 1); SetText(a, "PagerId", "77"); },
         {"AccessNum: 555", "Password : ******", "BlockSize: 250", "Parity   : 1", "PagerID  : 77"}},
        {6, [=](auto& a) { SetText(a, "Server", "snpp"); Set(a, "Port", 444); Set(a, "Login", 1);
                           SetText(a, "Username", "u"); Set(a, "MailTemplateId", mailId); Set(a, "Level", 9);
                           // A switch that is off still has its line, which reads "No".
                           Set(a, "Alert", 0); },
         {"Server    : snpp", "Port      : 444", "Login     : Yes", "Login id: u", "Mail template: Alert mail",
          "Level     : Carrier specific \"2\"", "Alert     : No"}},
        {7, [](auto& a) { SetText(a, "PagerNumber", "1"); SetText(a, "Message", "m"); SetText(a, "Termination", "#");
                          Set(a, "Delay", 3); },
         {"Number : 1", "Message: m", "TermStr: #", "Delay  : 3"}},
        {9, [](auto& a) { SetText(a, "Service", "cron"); Set(a, "UseUser", 1); SetText(a, "Username", "root"); },
         {"Comp      : <local computer>", "Service   : cron", "Parameters: ", "Connect   : Yes", "Username  : root"}},
        {11, [](auto& a) { SetText(a, "Computer", "srv"); SetText(a, "Message", "bye"); Set(a, "Seconds", 30);
                           // For this kind Method 1 reads "Shutdown: Yes", while kind 12 gives its
                           // Method a name such as "Power off".
                           Set(a, "Method", 1); Set(a, "Force", 0); },
         {"Comp    : srv", "Message : bye", "Delay   : 30", "Shutdown: Yes", "Forces  : No"}},
        {12, [](auto& a) { Set(a, "Method", 3); Set(a, "Force", 1); }, {"Method : Power off", "Forces : Yes"}},
        {13, [](auto& a) { SetText(a, "ScriptFile", "x.nvs"); }, {"Script file: x.nvs"}},
        {14, [](auto& a) { SetText(a, "Connection", "isp"); SetText(a, "Username", "u"); Set(a, "SavePassword", 1);
                           Set(a, "Retries", 4); },
         {"Connection: isp", "User name: u", "Save password: Yes", "Show window: No", "Redials: 4"}},
        {15, [](auto& a) { SetText(a, "Server", "h"); Set(a, "Port", 514); Set(a, "Facility", 16); Set(a, "Severity", 6);
                           SetText(a, "Message", "m"); },
         {"Host      : h", "Port      : 514", "Facility  : 16", "Severity  : Info", "LogMessage: m"}},
        {16, [](auto& a) { SetText(a, "Datasource", "dsn"); SetText(a, "Login", "l"); SetText(a, "SQLQuery", "q");
                           // The unit is part of this line; the timeout of kind 20 is printed
                           // without one.
                           Set(a, "Timeout", 9); },
         {"ODBC source: dsn", "Login      : l", "SQL query  : q", "Timeout    : 9 sec"}},
        {17, [](auto& a) { SetText(a, "Server", "s"); Set(a, "Port", 7); Set(a, "Protocol", 1); SetText(a, "InitPacket", "i");
                           Set(a, "Wait", 2); SetText(a, "FinalPacket", "f"); },
         {"Server     : s", "Port       : 7", "Protocol   : UDP", "InitPacket : i", "WaitDelay  : 2", "FinalPacket: f"}},
        {19, [](auto& a) { Set(a, "Mode", 0); }, {"Restore original value"}},
        {19, [](auto& a) { Set(a, "Mode", 1); a.Params().SetFloat(static_cast<size_t>(a.Params().Desc().IndexOf("NewInterval")), (3600.0 + 125) / 86400); },
         {"Set new interval: 01:02:05"}},
        {19, [](auto& a) { Set(a, "Mode", 2); Set(a, "Percentage", 150); }, {"Change interval: 150%"}},
        {20, [](auto& a) { SetText(a, "Agent", "ag"); SetText(a, "Community", "c"); SetText(a, "OID", "1.3"); SetText(a, "Value", "v");
                           Set(a, "Timeout", 100); Set(a, "Retries", 2); },
         {"Agent    : ag", "Community: c", "OID      : 1.3", "Value    : v", "Timeout  : 100", "Retries  : 2"}},
        {21, [](auto& a) { SetText(a, "SenderName", "Me"); SetText(a, "SenderEmail", "me@x"); SetText(a, "ICQNumber", "42");
                           // Name and address are joined on one line. A template id of -1 reads
                           // UNDEFINED, just like the unknown id 999 above.
                           SetText(a, "Subject", "s"); Set(a, "MailTemplateId", -1); },
         {"From      : Me <me@x>", "To ICQ    : 42", "Subject   : s", "Mail template: UNDEFINED"}},
        {22, [](auto& a) { SetText(a, "Connection", "isp"); }, {"Connection: isp"}},
        {23, [](auto& a) { SetText(a, "Community", "pub"); SetText(a, "Enterprise", "1.3.6"); Set(a, "GenericTrap", 6);
                           // The target is not set and reads as localhost. Trap type and value
                           // type are shown by name, the specific trap as a number.
                           Set(a, "SpecificTrap", 5); SetText(a, "VariableOID", "1.3.6.1"); SetText(a, "Value", "v");
                           Set(a, "ValueType", 2); },
         {"Target\t: localhost", "Comunity\t: pub", "Enterprise\t: 1.3.6", "TrapType\t: Enterprise Specific",
          "Specific\t: 5", "MibOID\t: 1.3.6.1", "MibValue\t: v", "MibType\t: OCTET STRING"}},
        {24, [](auto& a) { SetText(a, "LogName", "Application"); SetText(a, "Source", "nv"); Set(a, "EventType", 1);
                           Set(a, "EventId", 12); SetText(a, "Description", "d"); },
         {"Computer\t: <local computer>", "Log\t: Application", "Source\t: nv", "Type\t: Warning", "Event ID\t: 12",
          "Descr\t: d", "Connect\t: No"}},
    };
    std::set<int> kinds;
    for (const TDescriptionCase& c : cases) {
        auto a = Make(c.kind, "x", true, 3);
        // Calling an empty std::function would throw, and the first two cases have none.
        if (c.set) c.set(*a);
        // The action line and the two condition lines are the same for every kind, so they are
        // added here and the table holds only what differs. Make set the 3 and the single retry.
        std::vector<std::string> expected{std::string("Action: ") + ActionMethodName(c.kind)};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        expected.push_back("Start after: 3 consecutive \"bad\" result(s)");
        expected.push_back("Retries: 1 time(s)");
        EXPECT_EQ(DescribeActionLines(*a, {}), expected) << "kind " << c.kind;
        kinds.insert(c.kind);
    }
    // Kinds with several rows count once in the set: 25 kinds less 8 and 10 leave 23.
    EXPECT_EQ(kinds.size(), 23u);  // 8 and 10 share 9's table

    // The condition lines.
    auto a = Make(0, "x", false, 2);
    // A repeat count of -1 is put into words in the description, while the list row shows the bare
    // number.
    a->RepeatCount = -1;
    EXPECT_EQ(DescribeActionLines(*a, {}).back(), "Retries: until status changes");
    EXPECT_EQ(TActionProfilesModel::RowOf(*a).Repeat, "-1");
    // With an expression the condition becomes the last line, and the row shows "expr" in place of
    // the start count.
    a->ConditionMode = 1;
    a->Expression = "%Status% = 1";
    EXPECT_EQ(DescribeActionLines(*a, {}).back(), "Condition to start: %Status% = 1");
    EXPECT_EQ(TActionProfilesModel::RowOf(*a).StartAfter, "expr");
    // The expression is still stored, but in this mode the text names the schedule and leaves it
    // out.
    a->ConditionMode = 2;
    EXPECT_EQ(DescribeActionLines(*a, {}).back(), "Condition to start: Schedule");
    // A reports action on a folder names the folder's path.
    auto r = Make(2, "r", true);
    Set(*r, "FolderId", 7);
    EXPECT_EQ(DescribeActionLines(*r, [](int32_t id) { return id == 7 ? std::string("Root\\Web\\") : ""; })[1],
              "Folder: Root\\Web\\");
}

TEST_F(ActionProfilesFormTest, EveryDescribedFieldIsStoredByItsKind) {
    // A description that names a field its record lacks would get a negative index, so each name
    // is looked up for every kind, including those without a row in the table above.
    for (const TActionKindInfo& k : ActionKinds())
        for (const std::string& field : DescribedFields(k.Id)) EXPECT_GE(k.Record->IndexOf(field), 0) << k.Id << " " << field;
}

TEST_F(ActionProfilesFormTest, ListViewsSortByStartAfterThenCaption) {
    // Each row is caption, start after, repeat. Compared as text, "10" would come before "2", and
    // the captions would also give the opposite order.
    EXPECT_LT(TActionProfilesModel::CompareRows({"b", "2", "1"}, {"a", "10", "1"}), 0);  // numbers as numbers
    // With equal start values the caption decides.
    EXPECT_LT(TActionProfilesModel::CompareRows({"a", "1", "1"}, {"b", "1", "1"}), 0);
    // Words are compared before captions too: "expr" precedes "sched" although "z" follows "a".
    EXPECT_LT(TActionProfilesModel::CompareRows({"z", "expr", "expr"}, {"a", "sched", "sched"}), 0);
    // Rows with a number come before rows with a word.
    EXPECT_GT(TActionProfilesModel::CompareRows({"a", "sched", "sched"}, {"a", "10", "10"}), 0);
}

}  // namespace
