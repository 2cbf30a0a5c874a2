// The agents chooser against the fake agent: states 2, 3 and 4 from Get info, the question before more
// than nine requests, the window kept alive during a slow request, names kept unique, and OK and Cancel
// being all-or-nothing for agents.lst.
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <sstream>

#include "core/base/prompt.h"
#include "core/lists/global_lists.h"
#include "dialogs/test_subdialogs/agents_form.h"
#include "tests/support/qt_app.h"
#include "tests/support/fake_agent.h"
#include "tests/support/temp_home.h"
#include "widgets/view_images.h"

using namespace nv;

namespace {

// Tests declare this first, so it is destroyed last: forms and agents declared after it go away
// while AgentsList and the prompt still exist. Member order matters too, as file is initialised
// from home.
struct Fixture {
    nvtest::TempHome home;
    ScriptedPrompt prompt;
    std::string file = home.File("agents.lst");
    Fixture() {
        nvtest::QtApp();
        CreateGlobalLists();
        AgentsList->Clear();
        SetPrompt(&prompt);
    }
    // The prompt is unhooked first because SetPrompt was given the address of a member that is
    // about to be destroyed.
    ~Fixture() {
        SetPrompt(nullptr);
        DestroyGlobalLists();
    }
    void Add(const std::string& name, int port, const std::string& password = "pw") {
        TOXARec r;
        r.Name = name;
        r.Address = "127.0.0.1";
        r.Port = port;
        r.Timeout = 2000;
        r.Password = password;
        // A failed ASSERT in a helper leaves only the helper. The failure is recorded, but the
        // calling test runs on with one agent fewer than it expects.
        ASSERT_GE(AgentsList->Add(r, false), 0);
    }
    void Save() { AgentsList->SaveToFile(file); }
};

// Reads in binary mode so comparisons are byte for byte, with no newline translation. A missing
// file gives an empty string, the same as an empty file, so existence has to be checked
// separately.
std::string FileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(AgentsChooser, GetInfoGivesStatesTwoThreeAndFour) {
    Fixture fx;
    nvtest::FakeAgent agent("pw");
    int closedPort = 0;
    {
        // This second agent only reserves a port. It is destroyed at the closing brace, which
        // leaves a number nobody listens on, and it differs from agent's port because both were
        // alive together.
        nvtest::FakeAgent closed;
        closedPort = closed.Port();
    }
    fx.Add("good", agent.Port());
    // Same port as the good agent but another password, so a reply does arrive and is unusable.
    // That separates a bad answer from no answer.
    fx.Add("wrong password", agent.Port(), "other");
    fx.Add("gone", closedPort);
    fx.Save();
    TAgentsForm f;
    f.FileName = fx.file;
    f.Open(-1);
    // With true all agents in the list are asked, although just one row is selected; with false,
    // as in later tests, the selection is asked. The results can be read right after the call
    // because it returns once the requests are finished.
    f.GetInfo(true);
    EXPECT_EQ(AgentsList->Item(0)->InfoState, oisOperable);
    EXPECT_EQ(AgentsList->Item(0)->AgentName, "fake agent");
    EXPECT_EQ(AgentsList->Item(1)->InfoState, oisBadAnswer);
    EXPECT_EQ(AgentsList->Item(2)->InfoState, oisNoAnswer);
    EXPECT_EQ(f.View()->topLevelItem(0)->text(4).toStdString(), "operable");
    EXPECT_EQ(f.View()->topLevelItem(1)->text(4).toStdString(), "bad answer");
    EXPECT_EQ(f.View()->topLevelItem(2)->text(4).toStdString(), "no answer");
    EXPECT_FALSE(f.View()->topLevelItem(2)->text(5).isEmpty());
    // The first agent is selected: its tests, checked as enabled.
    ASSERT_EQ(f.Tests()->count(), 3);
    // The count was asserted first because item() returns null for a row that does not exist.
    EXPECT_EQ(f.Tests()->item(1)->text().toStdString(), "TCP");
    EXPECT_EQ(f.Tests()->item(1)->checkState(), Qt::Checked);
    EXPECT_TRUE(fx.prompt.asked.empty());
    nvtest::SaveShot(f, "agents_form");
}

TEST(AgentsChooser, TenAgentsAskFirstNineDoNot) {
    Fixture fx;
    nvtest::FakeAgent agent("pw");
    // All ten entries point at one fake agent, so its request count is the total over all rows.
    for (int i = 0; i < 10; ++i) fx.Add("agent " + std::to_string(i), agent.Port());
    fx.Save();
    {
        TAgentsForm f;
        f.FileName = fx.file;
        f.Open(-1);
        // The refusal must stop everything before the first request, not just part of the run. The
        // same form is then asked again and answered yes, which shows that a refusal is not
        // remembered.
        fx.prompt.answers = {mrNo};
        f.GetInfo(true);
        ASSERT_EQ(fx.prompt.asked.size(), 1u);
        EXPECT_EQ(fx.prompt.asked[0].text, "Test 10 selected remote agents?");
        EXPECT_TRUE(agent.Requests().empty());
        fx.prompt.answers = {mrYes};
        f.GetInfo(true);
        EXPECT_EQ(agent.Requests().size(), 10u);
    }
    // Removes the last of rows 0 to 9, leaving nine. The form with ten rows has already been
    // destroyed by then.
    AgentsList->Delete(9);
    fx.Save();
    TAgentsForm f;
    f.FileName = fx.file;
    f.Open(-1);
    f.GetInfo(true);
    // Still the two questions from before, one refused and one accepted, so nine agents caused
    // none. The requests add up the same way: 0 + 10 + 9 = 19.
    EXPECT_EQ(fx.prompt.asked.size(), 2u);
    EXPECT_EQ(agent.Requests().size(), 19u);
}

TEST(AgentsChooser, TheWindowKeepsRunningDuringASlowRequest) {
    Fixture fx;
    nvtest::FakeAgent agent("pw");
    nvtest::FakeAgentBehaviour slow;
    slow.DelayMs = 600;
    agent.SetBehaviour(slow);
    fx.Add("slow", agent.Port());
    fx.Save();
    TAgentsForm f;
    f.FileName = fx.file;
    f.Open(-1);
    bool ticked = false;
    // The timer can fire only if events are processed. It is due at 100 ms and the answer takes
    // 600 ms, so ticked being true on return shows that GetInfo ran the event loop while it
    // waited.
    QTimer::singleShot(100, &f, [&] { ticked = true; });
    f.GetInfo(false);
    EXPECT_TRUE(ticked);
    EXPECT_EQ(AgentsList->Item(0)->InfoState, oisOperable);
}

// Each agent's item shows the picture of its information state, and picture 1 while it is asked.
TEST(AgentsChooser, ItemsShowTheirStatePictureAndPictureOneWhileChecking) {
    Fixture fx;
    // QIcon has no equality operator, so icons are compared by the images they render at one fixed
    // size.
    const auto picture = [](const QIcon& icon) { return icon.pixmap(14, 14).toImage(); };
    // All ten pairs must differ. If two states shared a picture, the comparisons further down
    // could pass with the wrong state.
    for (int a = 0; a < 5; ++a)
        for (int b = a + 1; b < 5; ++b) EXPECT_NE(picture(ui::AgentStateImage(a)), picture(ui::AgentStateImage(b)));
    nvtest::FakeAgent agent("pw");
    nvtest::FakeAgentBehaviour slow;
    slow.DelayMs = 600;
    agent.SetBehaviour(slow);
    for (uint8_t state = 0; state < 5; ++state) {
        fx.Add("state " + std::to_string(state), agent.Port());
        // The list started empty, so the agent just added has index state. The states are set
        // before Open, so the rows must show them without any request.
        AgentsList->Item(state)->InfoState = state;
    }
    fx.Save();
    TAgentsForm f;
    f.FileName = fx.file;
    f.Open(-1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(picture(f.View()->topLevelItem(i)->icon(0)), picture(ui::AgentStateImage(i))) << i;
    nvtest::SaveShot(f, "agents_form_state_pictures");
    // The last one asked: picture 1 while the request runs, then its new state's.
    f.View()->clearSelection();
    // Opening with -1 selected the first row, hence the clearing. Now GetInfo(false) asks row 4
    // alone, which began with picture 4, so both later pictures are real changes.
    f.View()->topLevelItem(4)->setSelected(true);
    QImage during;
    // 200 ms falls inside the 600 ms delay. The image is kept and compared after GetInfo returns;
    // had the timer never fired, it would stay null and the comparison would fail.
    QTimer::singleShot(200, &f, [&] {
        during = picture(f.View()->topLevelItem(4)->icon(0));
        nvtest::SaveShot(f, "agents_form_checking");
    });
    f.GetInfo(false);
    EXPECT_EQ(during, picture(ui::AgentStateImage(oisChecking)));
    EXPECT_EQ(AgentsList->Item(4)->InfoState, oisOperable);
    EXPECT_EQ(picture(f.View()->topLevelItem(4)->icon(0)), picture(ui::AgentStateImage(oisOperable)));
}

TEST(AgentsChooser, OneAgentIsSelectedAtATime) {
    Fixture fx;
    for (const char* name : {"alpha", "beta", "gamma"}) fx.Add(name, 1055);
    fx.Save();
    TAgentsForm f;
    f.FileName = fx.file;
    f.Open(-1);
    // The window must be shown so that the rows are laid out and have real rectangles to click on.
    f.show();
    QTreeWidget* view = f.View();
    // Ctrl+click on another row chooses that row instead of adding it to the selection.
    const auto click = [view](int row, Qt::KeyboardModifiers mods) {
        // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to
        // the tree widget itself.
        const QRect r = view->visualItemRect(view->topLevelItem(row));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, r.center());
    };
    click(0, Qt::NoModifier);
    click(2, Qt::ControlModifier);
    ASSERT_EQ(view->selectedItems().size(), 1);
    EXPECT_EQ(view->selectedItems()[0]->text(0).toStdString(), "gamma");
    // In a multiple selection, Shift would extend from gamma to beta and give two rows. Here just
    // beta may remain.
    click(1, Qt::ShiftModifier);
    ASSERT_EQ(view->selectedItems().size(), 1);
    EXPECT_EQ(view->selectedItems()[0]->text(0).toStdString(), "beta");
    fx.prompt.answers = {mrYes};
    f.DeleteSelected();
    ASSERT_EQ(fx.prompt.asked.size(), 1u);
    EXPECT_EQ(fx.prompt.asked[0].text, "1 record(s) will be deleted. Are you sure?");
    EXPECT_EQ(AgentsList->Count(), 2);
    EXPECT_EQ(AgentsList->IndexOfName("beta"), -1);
    f.reject();
}

TEST(AgentsChooser, NamesStayUniqueAndOkCancelAreAllOrNothing) {
    Fixture fx;
    fx.Add("alpha", 1055);
    fx.Add("beta", 1056);
    fx.Save();
    const std::string before = FileBytes(fx.file);
    // Open takes an agent's ID, not its row. Passing -1 names no agent and leaves the first one
    // selected.
    const int32_t betaId = AgentsList->Item(1)->ID;
    TAgentsForm f;
    f.FileName = fx.file;
    std::deque<std::string> names;
    int edits = 0;
    // Stands in for the edit dialog: true is OK with the record filled in, false is Cancel.
    // Returning false once the names run out ends the asking if a name is refused unexpectedly.
    // names is captured by reference, so the test can refill it between calls.
    f.EditAgent = [&](TOXARec& rec) {
        if (names.empty()) return false;
        ++edits;
        rec.Name = names.front();
        rec.Address = "10.0.0.5";
        rec.Port = 2000;
        rec.Timeout = 5000;
        names.pop_front();
        return true;
    };
    f.Open(betaId);
    EXPECT_EQ(f.View()->currentItem()->text(0).toStdString(), "beta");
    // Renaming to its own name in other letters, then to another agent's name: refused; then a new name.
    names = {"BETA", "Alpha", "gamma"};
    // One call goes through three rounds: "BETA" and "Alpha" each bring a message and a new edit,
    // and "gamma" is accepted. Names are therefore compared without regard to case, and the
    // agent's own entry counts as taken.
    f.EditSelected();
    EXPECT_EQ(edits, 3);
    ASSERT_EQ(fx.prompt.asked.size(), 2u);
    EXPECT_EQ(fx.prompt.asked[0].text, "Agent named \"BETA\" already exists in the list");
    EXPECT_EQ(fx.prompt.asked[1].text, "Agent named \"Alpha\" already exists in the list");
    EXPECT_EQ(AgentsList->Item(1)->Name, "gamma");
    // New with an existing name asks again.
    names = {"alpha", "delta"};
    f.NewAgent();
    ASSERT_EQ(AgentsList->Count(), 3);
    EXPECT_EQ(AgentsList->Item(2)->Name, "delta");
    EXPECT_EQ(f.View()->topLevelItemCount(), 3);
    // Cancel: the file and the list as they were.
    EXPECT_EQ(f.Finish(false), -1);
    // The rename and the new agent had already reached AgentsList, as the checks above show, so
    // Cancel has to undo them in memory as well as keep the file's bytes.
    EXPECT_EQ(FileBytes(fx.file), before);
    ASSERT_EQ(AgentsList->Count(), 2);
    EXPECT_EQ(AgentsList->Item(1)->Name, "beta");

    // OK: the first agent chosen by default, the list written.
    TAgentsForm g;
    g.FileName = fx.file;
    g.Open(-1);
    fx.prompt.answers = {mrYes};
    g.View()->setCurrentItem(g.View()->topLevelItem(1));
    g.DeleteSelected();
    // back() is used because the refusals from the first form are still in asked.
    EXPECT_EQ(fx.prompt.asked.back().text, "1 record(s) will be deleted. Are you sure?");
    g.View()->setCurrentItem(g.View()->topLevelItem(0));
    EXPECT_EQ(g.Finish(true), 0);
    // A separate list is loaded so that the check sees what was written to disk and not what
    // AgentsList holds in memory.
    TOxaList reread;
    reread.LoadFromFile(fx.file);
    ASSERT_EQ(reread.Count(), 1);
    EXPECT_EQ(reread.Item(0)->Name, "alpha");
}

TEST(AgentsChooser, AChangedFileIsOfferedForLoading) {
    Fixture fx;
    fx.Add("alpha", 1055);
    fx.Save();
    // Loading after the save gives the list a load time that matches the file, so the first
    // CheckFile finds nothing to ask about.
    AgentsList->LoadFromFile(fx.file);
    TAgentsForm f;
    f.FileName = fx.file;
    f.Open(-1);
    f.CheckFile();
    EXPECT_TRUE(fx.prompt.asked.empty());
    // Another operator's manager writes the file.
    TOxaList other;
    // A separate list writes the file, so AgentsList still holds one agent while the file holds
    // two. The two rows at the end can only come from the reload.
    other.LoadFromFile(fx.file);
    TOXARec r;
    r.Name = "omega";
    other.Add(r, false);
    other.SaveToFile(fx.file);
    AgentsList->LoadTime = 0;  // the load counts as before the write
    fx.prompt.answers = {mrYes};
    f.CheckFile();
    ASSERT_EQ(fx.prompt.asked.size(), 1u);
    EXPECT_EQ(fx.prompt.asked[0].text, "List of remote agents was changed (probably by another operator)\r\nLoad modified list?");
    EXPECT_EQ(f.View()->topLevelItemCount(), 2);
    EXPECT_TRUE(f.Watch()->isActive());
}

TEST(AgentsChooser, CancelTakesBackTheAddedAgentsWhateverTheFileHolds) {
    // "<cut>" is a marker handled by the loop, not file content. The junk string needs its
    // explicit length of 7 because it starts with a zero byte, which would otherwise end it at
    // once and make it mean no damage.
    struct Case {
        const char* what;
        std::vector<std::string> saved;  // the agents in agents.lst before; none: no file
        std::string damage;              // what the file is overwritten with after the list was read; "" none
        const char* reason;              // in the message of a file that cannot be read; nullptr: no message
    } cases[] = {
        {"no agents.lst yet", {}, "", nullptr},
        {"agents.lst with one agent", {"alpha"}, "", nullptr},
        {"agents.lst damaged", {"alpha", "beta"}, std::string("\x00\xffjunk\x01", 7), "File may be corrupt"},
        {"agents.lst cut short", {"alpha", "beta"}, "<cut>", "Unexpected end of file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture fx;
        for (const auto& name : c.saved) fx.Add(name, 1055);
        if (!c.saved.empty()) fx.Save();
        const bool hadFile = !c.saved.empty();
        if (c.damage == "<cut>") {
            // The bytes are read before the stream below truncates the file. The file must be
            // longer than 20 bytes, or the unsigned subtraction wraps and nothing is cut. The
            // temporary stream closes at the end of its statement, so the next read sees the
            // result.
            const std::string whole = FileBytes(fx.file);
            std::ofstream(fx.file, std::ios::binary) << whole.substr(0, whole.size() - 20);
        } else if (!c.damage.empty()) {
            std::ofstream(fx.file, std::ios::binary) << c.damage;
        }
        // Taken after the damage, because Cancel must leave even an unreadable file exactly as it
        // found it.
        const std::string before = hadFile ? FileBytes(fx.file) : "";
        TAgentsForm f;
        f.FileName = fx.file;
        std::deque<std::string> names = {"new one", "new two"};
        f.EditAgent = [&](TOXARec& rec) {
            if (names.empty()) return false;
            rec.Name = names.front();
            rec.Address = "10.0.0.7";
            rec.Port = 1055;
            rec.Timeout = 2000;
            names.pop_front();
            return true;
        };
        f.Open(-1);
        f.NewAgent();
        f.NewAgent();
        ASSERT_EQ(AgentsList->Count(), static_cast<int>(c.saved.size()) + 2);
        EXPECT_EQ(f.Finish(false), -1);
        // The agents added in the window are gone, also when the file cannot be read back.
        ASSERT_EQ(AgentsList->Count(), static_cast<int>(c.saved.size()));
        for (size_t i = 0; i < c.saved.size(); ++i) EXPECT_EQ(AgentsList->Item(static_cast<int>(i))->Name, c.saved[i]);
        // With no file at the start, this shows that Cancel does not create one.
        EXPECT_EQ(std::ifstream(fx.file).good(), hadFile);
        if (hadFile) {
            EXPECT_EQ(FileBytes(fx.file), before);
        }
        if (!c.reason) {
            EXPECT_TRUE(fx.prompt.asked.empty());
        } else {
            ASSERT_EQ(fx.prompt.asked.size(), 1u) << "the reason, once";
            // rfind with position 0 can match only at the start, so this tests the prefix. The
            // reason may stand anywhere after it.
            EXPECT_EQ(fx.prompt.asked[0].text.rfind("Error: Cannot load OXA list\r\n", 0), 0u) << fx.prompt.asked[0].text;
            EXPECT_NE(fx.prompt.asked[0].text.find(c.reason), std::string::npos) << fx.prompt.asked[0].text;
        }
        // New agents after the Cancel get ids of their own.
        TOXARec again;
        again.Name = "after";
        ASSERT_GE(AgentsList->Add(again, false), 0);
        // The new agent is last, and i + 1 < Count() keeps it from being compared with itself. In
        // the case without saved agents it is alone and the loop does not run.
        for (int i = 0; i + 1 < AgentsList->Count(); ++i) EXPECT_NE(AgentsList->Item(i)->ID, AgentsList->Item(AgentsList->Count() - 1)->ID);
    }
}

TEST(AgentsChooser, AChangedFileThatCannotBeReadLeavesTheListInTheWindow) {
    Fixture fx;
    fx.Add("alpha", 1055);
    fx.Add("beta", 1056);
    fx.Save();
    AgentsList->LoadFromFile(fx.file);
    TAgentsForm f;
    f.FileName = fx.file;
    f.Open(-1);
    std::ofstream(fx.file, std::ios::binary) << "not an agents list";
    AgentsList->LoadTime = 0;  // the damage counts as after the load
    // The reload is accepted and then fails. Both agents and their rows must survive, so the old
    // list may not be lost to a failed load, and asked stays at the one question.
    fx.prompt.answers = {mrYes};
    f.CheckFile();
    ASSERT_EQ(fx.prompt.asked.size(), 1u);
    ASSERT_EQ(AgentsList->Count(), 2);
    EXPECT_EQ(AgentsList->Item(1)->Name, "beta");
    EXPECT_EQ(f.View()->topLevelItemCount(), 2);
}
