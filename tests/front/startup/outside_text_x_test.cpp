// Text from outside in the started monitor on a virtual X display, driven with real clicks and keys: an
// agent that answers the test editor's drive-list read with markup, or with control bytes and bytes that
// are no UTF-8, gets one message box for the opening of the editor, whose text reads the answer as it
// came (markup literally, the bytes escaped as \xNN) and whose link-looking text opens nothing on a
// click; a script test whose reply is markup or holds control bytes shows that reply literally in the
// info pane and in the test list; a name with line breaks, control bytes and a direction override shows
// escaped on one row of the list manager and in a popup's title as the X server holds it.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/ini_file.h"
#include "core/files/test_list_file.h"
#include "core/lists/agent_list.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "front/main_form/main_form.h"
#include "front/ui/info_pane.h"
#include "front/ui/main_window.h"
#include "front/ui/test_list_model.h"
#include "dialogs/test_properties/norvan_dlg.h"
#include "engine/actions/action_kinds.h"
#include "engine/actions/actions_list.h"
#include "engine/actions/actions_profile.h"
#include "engine/actions/custom_action.h"
#include "engine/senders/popup_windows.h"
#include "front/ui/msg_form.h"
#include "front/ui/nvl_window.h"
#include "tests/front/startup/norvan_run.h"
#include "tests/support/fake_agent.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/nvl_reader.h"
#include "tests/support/run_tool.h"
#include "tests/support/x_input.h"
#include "widgets/display_text.h"
#include "widgets/oxa_params_dlg.h"

namespace {

using nvtest::Note;
using nvtest::WaitUntil;

namespace fs = std::filesystem;

constexpr const char* kMarkupReply =
    "500 <b>BOLD</b> <a href='http://example.invalid/x'>a link</a> <font size=7 color=red>BIG</font>"
    "<table border=1><tr><td>cell</td></tr></table>\n";

// Control bytes (an escape sequence, a bell, DEL, a C1 control), bytes that are no UTF-8 (a stray
// continuation, 0xFF, an overlong slash, a surrogate) and a cut sequence, around valid accented text.
const std::string kByteReply = std::string("500 \x1b[31mred\x07 caf\xc3\xa9 \x7f\xc2\x85 \x80\xff\xc0\xaf\xed\xa0\x80 ") +
                               "\xe2\x82";
const std::string kByteBox =
    "Error: 500 \\x1B[31mred\\x07 caf\xc3\xa9 \\x7F\\xC2\\x85 \\x80\\xFF\\xC0\\xAF\\xED\\xA0\\x80 ";

// 64 bytes of noise from a fixed seed, no line breaks among them (the box keeps those as lines).
std::string NoiseBytes() {
    std::mt19937 random(114);
    std::string bytes;
    while (bytes.size() < 64) {
        const char c = static_cast<char>(random() & 0xFF);
        if (c != '\n' && c != '\r') bytes += c;
    }
    return bytes;
}

// A program that notes every address it is asked to open, named by both the browser variable and
// xdg-open on the path: whatever way Qt opens a link, it lands there.
struct RecordingOpener {
    nvtest::TempHome& home;
    std::string log;
    std::string oldPath, oldBrowser;
    explicit RecordingOpener(nvtest::TempHome& h) : home(h), log(h.File("opened.txt")) {
        const std::string bin = h.File("bin");
        fs::create_directories(bin);
        for (const char* name : {"xdg-open", "browser"}) {
            const std::string path = bin + "/" + name;
            std::ofstream(path) << "#!/bin/sh\necho \"$@\" >> '" << log << "'\n";
            fs::permissions(path, fs::perms::owner_all);
        }
        oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        oldBrowser = std::getenv("BROWSER") ? std::getenv("BROWSER") : "";
        ::setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
        ::setenv("BROWSER", (bin + "/browser").c_str(), 1);
    }
    ~RecordingOpener() {
        ::setenv("PATH", oldPath.c_str(), 1);
        if (oldBrowser.empty()) ::unsetenv("BROWSER");
        else ::setenv("BROWSER", oldBrowser.c_str(), 1);
    }
    std::string Opened() const {
        std::ifstream in(log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// In the child: the point of the label where the first link of its text would be drawn if the text were
// taken for markup (its width as the label has it); a null point when the text holds no link.
QPoint WhereTheLinkWouldBe(QLabel* label) {
    QTextDocument doc;
    doc.setDefaultFont(label->font());
    doc.setHtml(label->text());
    doc.setTextWidth(label->contentsRect().width());
    const QSizeF size = doc.size();
    for (int y = 2; y < size.height(); y += 3)
        for (int x = 2; x < size.width(); x += 3)
            if (!doc.documentLayout()->anchorAt(QPointF(x, y)).isEmpty())
                return label->mapToGlobal(label->contentsRect().topLeft() + QPoint(x + 4, y + 2));
    return {};
}

// In the child: watches for message boxes while the editor of `key` is open. The first box is looked at
// (its text, the format of its labels, a picture) and clicked where a link would be, then closed with
// Enter; later boxes are counted and closed.
class BoxLook {
public:
    explicit BoxLook(std::string key) : key_(std::move(key)) {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start();
    }
    int Count() const { return count_; }

private:
    void Look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->property("nvtestBoxSeen").toBool()) return;
        box->setProperty("nvtestBoxSeen", true);
        if (++count_ > 1) return box->accept();
        Note(key_ + ".text", box->text().toStdString());
        std::string formats;
        for (QLabel* l : box->findChildren<QLabel*>())
            if (!l->text().isEmpty()) formats += (l->textFormat() == Qt::PlainText ? "plain " : "other ");
        Note(key_ + ".formats", formats);
        auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        nvtest::ActivateOnDisplay(*box);
        WaitUntil([] { return false; }, 300);
        nvtest::Screenshot("outside-text-" + key_ + "-box");
        if (label) {
            const QPoint link = WhereTheLinkWouldBe(label);
            Note(key_ + ".linkPlace", link.isNull() ? "none" : "found");
            if (!link.isNull()) {
                nvtest::XClick(link);
                WaitUntil([] { return false; }, 1500);  // an opener started by the click has written by now
            }
        }
        Note(key_ + ".openAfterClick", box->isVisible() ? "yes" : "no");
        nvtest::ActivateOnDisplay(*box);
        nvtest::XKey("Return");
        if (!WaitUntil([box] { return !box->isVisible(); }, 3000)) box->accept();
    }

    std::string key_;
    QTimer timer_;
    int count_ = 0;
};

// The editor's step: boxes watched from its showing on for 4 s after the first came (or 15 s when none
// does), then the editor closed with Escape; notes the boxes seen and the drive list it showed.
nvtest::ModalDriver::Step WatchEditor(const std::string& key) {
    return [key](QWidget* d) {
        BoxLook look(key);
        WaitUntil([&look] { return look.Count() > 0; }, 15000);
        WaitUntil([] { return false; }, 4000);
        Note(key + ".boxes", std::to_string(look.Count()));
        auto* drives = d->findChild<QComboBox*>("DriveCombo");
        Note(key + ".drive", drives ? drives->currentText().toStdString() : "<no drive list>");
        nvtest::ActivateOnDisplay(*d);
        nvtest::XKey("Escape");
        if (!WaitUntil([d] { return !d->isVisible(); }, 5000)) qobject_cast<QDialog*>(d)->reject();
    };
}

}  // namespace

// Two drive tests, each "Test by" an agent that refuses the drive list: one answers with markup, the
// other with control bytes, bytes that are no UTF-8 and 64 bytes of noise. Each opening of an editor
// shows one box, plain, reading the answer as it came; the click where the link would be opens nothing,
// while the same run's own call of the opener does reach it (so the watch works).
TEST(NorvanStartUnderX, AnAgentsAnswerShowsLiterallyInOneBoxForTheOpeningOfTheEditor) {
    nvtest::VirtualDisplayForRuns display;
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    nvtest::TempHome home;
    RecordingOpener opener(home);
    nvtest::FakeAgent markup, bytes;
    markup.SetReply("GetDriveList", kMarkupReply);
    const std::string noise = NoiseBytes();
    bytes.SetReply("GetDriveList", kByteReply + noise + "\n");
    nv::TOxaList agents;
    for (const auto* a : {&markup, &bytes}) {
        nv::TOXARec r;
        r.Name = a == &markup ? "markup" : "bytes";
        r.Address = "127.0.0.1";
        r.Port = a->Port();
        r.Timeout = 5000;
        agents.Add(r, false);
    }
    const std::string list = home.File("drives.nvl");
    {
        nv::TFoldersList folders;
        nv::TTestList tests;
        nv::NewTestList(folders, tests);
        for (int i = 0; i < 2; ++i) {
            auto t = nv::CreateTestByMethod(3);
            t->Title = i == 0 ? "markup" : "bytes";
            t->Disabled = true;
            t->Interval = 600.0 / nv::kSecsPerDay;
            t->AgentId = agents.Item(i)->ID;
            tests.AddTest(std::move(t), false);
        }
        nv::SaveTestListFile(list, folders, tests);
    }
    nvtest::NorvanWindowRun run = nvtest::XcbRunOfList(home, list);
    agents.SaveToFile(home.File("agents.lst"));
    run.OnMainWindow = [](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        Note("active", nvtest::ActivateOnDisplay(w) ? "yes" : "no");
        for (const char* key : {"markup", "bytes"}) {
            driver.Then(WatchEditor(key));
            nvtest::EditTest(w, key);
        }
        // The opener is reached when the program does ask for an address.
        QDesktopServices::openUrl(QUrl("http://example.invalid/probe"));
        WaitUntil([] { return false; }, 1500);
    };
    const bool ended = run.Run({});
    for (const auto& [key, value] : run.Notes) std::cout << key << "\t" << value << "\n";
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.Note("active"), "yes");
    EXPECT_EQ(run.Note("markup.menu"), "yes");
    EXPECT_EQ(run.Note("markup.boxes"), "1");
    // Note() writes line breaks as \n.
    EXPECT_EQ(run.Note("markup.text"),
              "Error: 500 <b>BOLD</b> <a href='http://example.invalid/x'>a link</a> <font size=7 color=red>BIG</font>"
              "<table border=1><tr><td>cell</td></tr></table>\\n");
    EXPECT_EQ(run.Note("markup.formats"), "plain ");
    EXPECT_EQ(run.Note("markup.linkPlace"), "found");
    EXPECT_EQ(run.Note("markup.openAfterClick"), "yes");
    EXPECT_EQ(run.Note("markup.drive"), "C:\\");  // the list as it was: the test's own drive
    EXPECT_EQ(run.Note("bytes.boxes"), "1");
    const std::string shown = run.Note("bytes.text");
    EXPECT_EQ(shown.substr(0, kByteBox.size()), kByteBox);
    const QString text = QString::fromStdString(shown);
    EXPECT_FALSE(text.contains(QChar::ReplacementCharacter)) << shown;
    for (const QChar c : text) EXPECT_TRUE(c == '\t' || c.category() != QChar::Other_Control) << shown;
    EXPECT_TRUE(shown.ends_with("\\n")) << shown;
    EXPECT_EQ(run.Note("bytes.formats"), "plain ");
    // One request per opening: the box stands for the one read.
    EXPECT_EQ(markup.Requests().size(), 1u);
    EXPECT_EQ(bytes.Requests().size(), 1u);
    EXPECT_EQ(opener.Opened(), "http://example.invalid/probe\n");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
}

// Script tests whose replies are markup and control bytes: after a run each shows its reply as it came,
// plain, in the info pane's "Reply:" and in the test list's reply cell, the control bytes escaped.
TEST(NorvanStartUnderX, AScriptTestsMarkupReplyShowsLiterallyInTheInfoPane) {
    nvtest::VirtualDisplayForRuns display;
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    nvtest::TempHome home;
    const std::string list = home.File("scripts.nvl");
    {
        nv::TFoldersList folders;
        nv::TTestList tests;
        nv::NewTestList(folders, tests);
        const struct {
            const char* title;
            const char* result;  // a JScript string
        } scripts[] = {{"markup", "ok:<b>x</b>"}, {"controls", "ok:a\\x01b\\x1b[1mc\\u0085d"}};
        for (const auto& s : scripts) {
            auto t = std::make_unique<nv::TScriptTest>();
            t->Title = s.title;
            t->Interval = 600.0 / nv::kSecsPerDay;
            t->Rec.Language = "JScript";
            t->Rec.Script = std::string("function performtest() { return '") + s.result + "'; }";
            t->Rec.Timeout = 10000;
            tests.AddTest(std::move(t), false);
        }
        nv::SaveTestListFile(list, folders, tests);
    }
    nvtest::NorvanWindowRun run = nvtest::XcbRunOfList(home, list);
    run.OnMainWindow = [](nv::ui::TMainWindow& w, nvtest::ModalDriver&) {
        Note("active", nvtest::ActivateOnDisplay(w) ? "yes" : "no");
        auto* start = w.findChild<QToolButton*>("NorvanOnOffBtn");
        if (!start) return Note("start", "<no button>");
        nvtest::XClick(start->mapToGlobal(start->rect().center()));
        for (const char* title : {"markup", "controls"}) {
            int row = -1;
            for (int r = 0; r < w.ListModel().rowCount(); ++r)
                if (const nv::TCustomTest* t = w.ListModel().TestAt(r); t && t->Title == title) row = r;
            if (row < 0) return Note(title, "<no row>");
            const nv::TCustomTest* test = w.ListModel().TestAt(row);
            WaitUntil([test] { return test->TestsCount >= 1 && !test->IsChecking(); }, 15000);
            QTableView& view = w.HostList();
            nvtest::XClick(view.viewport()->mapToGlobal(view.visualRect(w.ListModel().index(row, 0)).center()));
            WaitUntil([&view, row] { return view.currentIndex().row() == row; }, 5000);
            WaitUntil([] { return false; }, 400);
            auto* reply = w.InfoPane().findChild<QLabel*>("infoReply");
            if (!reply) return Note(title, "<no reply label>");
            Note(std::string(title) + ".pane", reply->text().toStdString());
            Note(std::string(title) + ".format", reply->textFormat() == Qt::PlainText ? "plain" : "other");
            for (int c = 0; c < w.ListModel().columnCount(); ++c)
                if (w.ListModel().FieldOfColumn(c) == 3)  // the reply
                    Note(std::string(title) + ".cell",
                         w.ListModel().index(row, c).data(Qt::DisplayRole).toString().toStdString());
            nvtest::Screenshot(std::string("outside-text-pane-") + title);
        }
        nv::MainForm()->SetModified(false);  // no save question at the close
    };
    const bool ended = run.Run({});
    for (const auto& [key, value] : run.Notes) std::cout << key << "\t" << value << "\n";
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.Note("active"), "yes");
    EXPECT_EQ(run.Note("markup.pane"), "<b>x</b>");
    EXPECT_EQ(run.Note("markup.format"), "plain");
    EXPECT_EQ(run.Note("markup.cell"), "<b>x</b>");
    EXPECT_EQ(run.Note("controls.pane"), "a\\x01b\\x1B[1mc\\xC2\\x85d");
    EXPECT_EQ(run.Note("controls.format"), "plain");
    EXPECT_EQ(run.Note("controls.cell"), "a\\x01b\\x1B[1mc\\xC2\\x85d");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
}

namespace {

// In the child: whether the widget lies wholly on its screen.
bool OnScreen(const QWidget& w) {
    const QRect screen = w.screen()->geometry();
    return screen.contains(QRect(w.mapToGlobal(QPoint(0, 0)), w.size()));
}

// In the child: notes of a window on the screen under key: its size ("<key>.size"), whether it lies on the
// screen ("<key>.onScreen") and whether each of its push buttons does ("<key>.buttonsOnScreen").
void NoteOnScreen(const std::string& key, QWidget& w) {
    Note(key + ".size", std::to_string(w.frameGeometry().width()) + "x" + std::to_string(w.frameGeometry().height()));
    Note(key + ".onScreen", OnScreen(w) ? "yes" : "no");
    std::string buttons;
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->isVisible() && !OnScreen(*b)) buttons += b->text().toStdString() + " ";
    Note(key + ".buttonsOnScreen", buttons.empty() ? "yes" : "off: " + buttons);
}

// In the child: the box of a long answer looked at (how long it took from the editor's showing, its place,
// its text's lines) and closed with Enter.
void LookAtLongAnswerBox(const std::string& key, QMessageBox& box, qint64 ms) {
    Note(key + ".ms", std::to_string(ms));
    nvtest::ActivateOnDisplay(box);
    WaitUntil([] { return false; }, 300);
    NoteOnScreen(key, box);
    const QString text = box.text();
    Note(key + ".lines", std::to_string(text.count(QLatin1Char('\n')) + 1));
    Note(key + ".chars", std::to_string(text.size()));
    Note(key + ".marked", text.endsWith(QLatin1String("...")) ? "yes" : "no");
    nvtest::Screenshot("outside-text-" + key + "-box");
    nvtest::XKey("Return");
    Note(key + ".closed", WaitUntil([&box] { return !box.isVisible(); }, 5000) ? "yes" : "no");
}

// The editor's step for an agent whose answer is long: the box that comes is looked at from a timer (the
// box waits in a loop of its own), then the editor is closed with Escape.
nvtest::ModalDriver::Step WatchLongAnswer(const std::string& key) {
    return [key](QWidget* d) {
        QElapsedTimer shown;
        shown.start();
        bool seen = false;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (seen || !box || !box->isVisible()) return;
            seen = true;
            watch.stop();
            LookAtLongAnswerBox(key, *box, shown.elapsed());
        });
        watch.start();
        if (!WaitUntil([&seen] { return seen; }, 60000)) Note(key + ".box", "none");
        watch.stop();
        nvtest::ActivateOnDisplay(*d);
        nvtest::XKey("Escape");
        if (!WaitUntil([d] { return !d->isVisible(); }, 5000)) qobject_cast<QDialog*>(d)->reject();
    };
}

// A test list of tests of the method (drive free space by default), one "Test by" each agent, titled by
// the agents' names.
void SaveTestsByAgents(const std::string& list, const nv::TOxaList& agents, int method = 3) {
    nv::TFoldersList folders;
    nv::TTestList tests;
    nv::NewTestList(folders, tests);
    for (int i = 0; i < agents.Count(); ++i) {
        auto t = nv::CreateTestByMethod(method);
        t->Title = agents.Item(i)->Name;
        t->Disabled = true;
        t->Interval = 600.0 / nv::kSecsPerDay;
        t->AgentId = agents.Item(i)->ID;
        tests.AddTest(std::move(t), false);
    }
    nv::SaveTestListFile(list, folders, tests);
}

nv::TOXARec AgentOn(const std::string& name, int port) {
    nv::TOXARec r;
    r.Name = name;
    r.Address = "127.0.0.1";
    r.Port = port;
    r.Timeout = 20000;
    return r;
}

// A run on the virtual display of a list saved by SaveTestsByAgents, the agents in the program's agent list.
nvtest::NorvanWindowRun XcbRunOfTestsByAgents(const nvtest::TempHome& home, const std::string& list,
                                              nv::TOxaList& agents, int method = 3) {
    SaveTestsByAgents(list, agents, method);
    nvtest::NorvanWindowRun run = nvtest::XcbRunOfList(home, list);
    agents.SaveToFile(home.File("agents.lst"));
    return run;
}

}  // namespace

// Agents refusing the drive list with an answer of 1 MB on one line, and with 100,000 line breaks: the
// editor's box for each comes at once, lies inside the 1024x768 screen with its OK button, shows a bounded
// part of the answer marked as cut, and Enter closes it.
TEST(NorvanStartUnderX, AnAgentsAnswerOfAnyLengthGivesABoxInsideTheScreen) {
    nvtest::VirtualDisplayForRuns display;
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    nvtest::TempHome home;
    nvtest::FakeAgent megabyte, lines;
    megabyte.SetReply("GetDriveList", "500 " + std::string(1 << 20, 'x') + "\n");
    lines.SetReply("GetDriveList", "500 " + std::string(100000, '\n') + "end\n");
    nv::TOxaList agents;
    agents.Add(AgentOn("megabyte", megabyte.Port()), false);
    agents.Add(AgentOn("lines", lines.Port()), false);
    const std::string list = home.File("drives.nvl");
    nvtest::NorvanWindowRun run = XcbRunOfTestsByAgents(home, list, agents);
    run.OnMainWindow = [](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        Note("active", nvtest::ActivateOnDisplay(w) ? "yes" : "no");
        for (const char* key : {"megabyte", "lines"}) {
            driver.Then(WatchLongAnswer(key));
            nvtest::EditTest(w, key);
        }
    };
    const bool ended = run.Run({});
    for (const auto& [key, value] : run.Notes)
        if (!key.ends_with(".text")) std::cout << key << "\t" << value << "\n";
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.Note("active"), "yes");
    for (const char* key : {"megabyte", "lines"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(run.Note(std::string(key) + ".onScreen"), "yes") << run.Note(std::string(key) + ".size");
        EXPECT_EQ(run.Note(std::string(key) + ".buttonsOnScreen"), "yes");
        EXPECT_EQ(run.Note(std::string(key) + ".marked"), "yes");
        EXPECT_LE(std::stoi(run.Note(std::string(key) + ".lines")), static_cast<int>(nv::kBoxTextLines));
        EXPECT_EQ(run.Note(std::string(key) + ".closed"), "yes");
    }
    EXPECT_EQ(megabyte.Requests().size(), 1u);
    EXPECT_EQ(lines.Requests().size(), 1u);
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
}

// An agent whose name and comment run to 10 KB: from a test's editor, "..." opens the agent chooser, a
// click on the agent's row and on Params open "Agent Connection Parameters", and "Test / Get Info" fills
// it from the agent: it shows the name cut and marked, and stays inside an 800x600 screen with its
// buttons; Escape closes each window in turn.
TEST(NorvanStartUnderX, AnAgentsLongNameKeepsItsConnectionParametersInsideTheScreen) {
    nvtest::VirtualDisplayForRuns display("800x600x24");
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    nvtest::TempHome home;
    nvtest::FakeAgent agent;
    const std::string name = [] {
        std::string s;
        while (s.size() < 10240) s += "agent-of-a-very-long-name-";
        return s;
    }();
    agent.SetReply("GetInfo", "200 Ok\nAgentName=" + name + "\nAgentPlatform=Linux\nAgentVersion=1.0\n"
                              "AgentDeveloper=tests\nComment=" + name + "\nAvailable tests=Ping\nEnabled tests=1\n");
    nv::TOxaList agents;
    agents.Add(AgentOn("long", agent.Port()), false);
    const std::string list = home.File("drives.nvl");
    // A ping test: its editor reads nothing by itself.
    nvtest::NorvanWindowRun run = XcbRunOfTestsByAgents(home, list, agents, 0);
    run.OnMainWindow = [](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        Note("active", nvtest::ActivateOnDisplay(w) ? "yes" : "no");
        driver.Then([](QWidget* editor) {
            nvtest::ActivateOnDisplay(*editor);
            auto* choose = editor->findChild<QToolButton*>("AgentBtn");
            if (!choose) return Note("agentButton", "none");
            // Scrolled to, where the editor's page is taller than the screen.
            for (QWidget* p = choose->parentWidget(); p; p = p->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(choose);
            WaitUntil([] { return false; }, 200);
            nvtest::XClick(choose->mapToGlobal(choose->rect().center()));
        });
        driver.Then([](QWidget* chooser) {
            nvtest::ActivateOnDisplay(*chooser);
            auto* view = chooser->findChild<QTreeWidget*>();
            if (!view || view->topLevelItemCount() == 0) return Note("chooser", "no rows");
            nvtest::XClick(view->viewport()->mapToGlobal(view->visualItemRect(view->topLevelItem(0)).center()));
            WaitUntil([view] { return !view->selectedItems().isEmpty(); }, 5000);
            for (QPushButton* b : chooser->findChildren<QPushButton*>())
                if (b->text() == "&Params") nvtest::XClick(b->mapToGlobal(b->rect().center()));
        });
        driver.Then([](QWidget* d) {
            auto* params = qobject_cast<nv::ToxaParamsDlg*>(d);
            if (!params) return Note("params", d->windowTitle().toStdString());
            nvtest::ActivateOnDisplay(*params);
            Note("params.title", params->windowTitle().toStdString());
            NoteOnScreen("params.before", *params);
            nvtest::XClick(params->TestButton()->mapToGlobal(params->TestButton()->rect().center()));
            WaitUntil([params] { return params->InfoLine(0)->text().startsWith(QLatin1String("Agent: agent-")); }, 15000);
            WaitUntil([] { return false; }, 500);  // the layout settled
            Note("params.agent", params->InfoLine(0)->text().toStdString());
            Note("params.comment", params->InfoLine(4)->text().toStdString());
            NoteOnScreen("params", *params);
            nvtest::Screenshot("outside-text-agent-params");
            // Escape closes the dialog, the chooser and the editor in turn.
            for (int i = 0; i < 3 && QApplication::activeModalWidget(); ++i) {
                QWidget* top = QApplication::activeModalWidget();
                nvtest::ActivateOnDisplay(*top);
                nvtest::XKey("Escape");
                WaitUntil([top] { return !top->isVisible(); }, 5000);
            }
            Note("params.closed", QApplication::activeModalWidget() ? "no" : "yes");
        });
        nvtest::EditTest(w, "long");
        nv::MainForm()->SetModified(false);
    };
    const bool ended = run.Run({});
    for (const auto& [key, value] : run.Notes) std::cout << key << "\t" << value << "\n";
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.Note("active"), "yes");
    EXPECT_EQ(run.Note("params.title"), "Agent Connection Parameters");
    EXPECT_EQ(run.Note("params.agent"), "Agent: " + name.substr(0, nv::kLabelTextLength) + "...");
    EXPECT_EQ(run.Note("params.comment"), "Comment: " + name.substr(0, nv::kLabelTextLength) + "...");
    EXPECT_EQ(run.Note("params.onScreen"), "yes") << run.Note("params.size");
    EXPECT_EQ(run.Note("params.buttonsOnScreen"), "yes");
    EXPECT_EQ(run.Note("params.closed"), "yes");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
}

// A process test "Test by" an agent whose process list holds an escape sequence, direction overrides and
// bytes that are no UTF-8: in its editor a click on the process list's arrow reads the list, whose items
// show escaped; the last item chosen with the arrow keys and Enter, OK clicked and the list saved from
// the menu, the saved file (read by the independent reader) holds the agent's bytes of that name.
TEST(NorvanStartUnderX, AnAgentsListItemIsShownEscapedAndSavedWithTheAgentsBytes) {
    nvtest::VirtualDisplayForRuns display;
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    nvtest::TempHome home;
    nvtest::FakeAgent agent;
    const std::vector<std::string> items = {"init", "esc\x1b[2Jname\x07", "file\xe2\x80\xae" "gnp.exe\xe2\x80\xad end",
                                            "raw\xff\xfe" "name"};
    std::string line;
    for (size_t i = 0; i < items.size(); ++i) line += (i ? "%0D%0A" : "") + items[i];
    agent.SetReply("GetProcessesList", "200 Ok\n" + line + "\n");
    nv::TOxaList agents;
    agents.Add(AgentOn("processes", agent.Port()), false);
    const std::string list = home.File("processes.nvl");
    nvtest::NorvanWindowRun run = XcbRunOfTestsByAgents(home, list, agents, 16);
    run.OnMainWindow = [](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        Note("active", nvtest::ActivateOnDisplay(w) ? "yes" : "no");
        driver.Then([](QWidget* d) {
            nvtest::ActivateOnDisplay(*d);
            auto* procs = d->findChild<QComboBox*>("prProcCombo");
            if (!procs) return Note("list", "<no process list>");
            const QRect r = procs->rect();
            nvtest::XClick(procs->mapToGlobal(QPoint(r.right() - 6, r.center().y())));
            if (!WaitUntil([procs] { return procs->view()->isVisible() && procs->count() == 4; }, 15000))
                return Note("list", "<not opened>");
            std::string shown;
            for (int i = 0; i < procs->count(); ++i) shown += procs->itemText(i).toStdString() + "|";
            Note("list", shown);
            nvtest::Screenshot("outside-text-agent-list");
            nvtest::XKey("Home");
            for (int i = 0; i < 3; ++i) nvtest::XKey("Down");
            nvtest::XKey("Return");
            WaitUntil([procs] { return !procs->view()->isVisible(); }, 5000);
            Note("chosen", procs->currentText().toStdString());
            auto* editor = qobject_cast<nv::dialogs::TNorvanDlg*>(d);
            if (!editor) return Note("ok", "<not the editor>");
            nvtest::XClick(editor->OkButton()->mapToGlobal(editor->OkButton()->rect().center()));
            Note("ok", WaitUntil([d] { return !d->isVisible(); }, 5000) ? "yes" : "no");
        });
        nvtest::EditTest(w, "processes");
        Note("saved", nvtest::ClickMenuItem(*w.menuBar(), "File1", "Save1") ? "yes" : "no");
        WaitUntil([] { return false; }, 500);
    };
    const bool ended = run.Run({});
    for (const auto& [key, value] : run.Notes) std::cout << key << "\t" << value << "\n";
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.Note("active"), "yes");
    EXPECT_EQ(run.Note("list"), "init|esc\\x1B[2Jname\\x07|file\\xE2\\x80\\xAEgnp.exe\\xE2\\x80\\xAD end|raw\\xFF\\xFEname|");
    EXPECT_EQ(run.Note("chosen"), "raw\\xFF\\xFEname");
    EXPECT_EQ(run.Note("ok"), "yes");
    EXPECT_EQ(run.Note("saved"), "yes");
    const nvtest::TNvlFile saved = nvtest::ReadNvlFileWithPython(list);
    ASSERT_EQ(saved.Tests.size(), 1u);
    const auto process = saved.Tests[0].Params.find("Process");
    ASSERT_NE(process, saved.Tests[0].Params.end());
    EXPECT_EQ(process->second, items[3]);
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
}

namespace {

// A name as imports, agents' lists and the remote control's `settestparam` bring it, and a comment and a
// name that turn the text after them around.
const std::string kWeirdName = "Weird\tTAB\rCR\nLF \x01\x07\x1b[31mRED\x1b[0m";
const std::string kWeirdShown = "Weird\\x09TAB\\x0DCR\\x0ALF \\x01\\x07\\x1B[31mRED\\x1B[0m";
const std::string kOverrideComment = "see \xe2\x80\xaetxt.exe";
const std::string kOverrideName = "evil\xe2\x80\xaetxt.exe";

// In the child: whether the text holds a control character or a direction control.
bool HoldsRawControl(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0x200E || u == 0x200F || u == 0x061C ||
            (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            return true;
    }
    return false;
}

// Whether the bytes hold a control byte (but the line end a tool ends its output with) or U+202E.
bool HoldsRawControl(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if ((c < 0x20 && !(c == '\n' && i + 1 == bytes.size())) || c == 0x7F) return true;
    }
    return bytes.find("\xe2\x80\xae") != std::string::npos;
}

}  // namespace

// The list manager started as a user starts it ("norvan /nvlmanager") on a virtual display with a list of
// a plain test and one named and commented from outside: a click on the outside name's row selects it; the
// row shows the TAB, the line breaks, the control bytes and the direction override as \xNN, on one row as
// high as the plain one's.
TEST(NorvanStartUnderX, TheListManagerShowsAnOutsideNameEscapedOnOneRow) {
    nvtest::VirtualDisplayForRuns display;
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    nvtest::TempHome home;
    nvtest::PrepareHome(home, {});
    const std::string list = home.File("weird.nvl");
    {
        nv::TFoldersList folders;
        nv::TTestList tests;
        nv::NewTestList(folders, tests);
        for (const auto& [title, comment] : {std::pair<std::string, std::string>{"plain", "a plain one"},
                                             std::pair<std::string, std::string>{kWeirdName, kOverrideComment}}) {
            auto t = nv::CreateTestByMethod(0);
            t->Title = title;
            t->Comment = comment;
            t->Interval = 60.0 / nv::kSecsPerDay;
            tests.AddTest(std::move(t), false);
        }
        nv::SaveTestListFile(list, folders, tests);
    }
    {
        nv::TIniFile ini(home.File("NVL_Mgr.ini"));
        ini.WriteString("TestViewLeft", "File", list);
        ini.UpdateFile();
    }
    nvtest::NorvanWindowRun run(home);
    run.Platform = "xcb";
    run.OnListManager = [](QWidget& window, nvtest::ModalDriver&) {
        auto& w = static_cast<nv::ui::TNVLWindow&>(window);
        Note("active", nvtest::ActivateOnDisplay(w) ? "yes" : "no");
        QTreeWidget& view = *w.TestView(0);
        QTreeWidgetItem *weird = nullptr, *plain = nullptr;
        for (int i = 0; i < view.topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = view.topLevelItem(i);
            if (item->text(0).startsWith(QLatin1String("Weird"))) weird = item;
            if (item->text(0) == QLatin1String("plain")) plain = item;
        }
        if (!weird || !plain) return Note("rows", "<not both>");
        view.scrollToItem(weird);
        // On the name's cell: the row runs past the pane's edge, under the other pane.
        const QRect row = view.visualItemRect(weird);
        nvtest::XClick(view.viewport()->mapToGlobal(QPoint(row.left() + 40, row.center().y())));
        // The pane fills its rows again on a change of selection: the selected row is looked up anew.
        const auto selected = [&view]() -> QTreeWidgetItem* {
            const QList<QTreeWidgetItem*> items = view.selectedItems();
            return items.size() == 1 && items[0]->text(0).startsWith(QLatin1String("Weird")) ? items[0] : nullptr;
        };
        Note("selected", WaitUntil([&selected] { return selected() != nullptr; }, 5000) ? "yes" : "no");
        nvtest::Screenshot("outside-text-list-manager");
        QTreeWidgetItem* chosen = selected();
        if (!chosen) return Note("rows", "<none selected>");
        for (int i = 0; i < view.topLevelItemCount(); ++i)
            if (view.topLevelItem(i)->text(0) == QLatin1String("plain")) plain = view.topLevelItem(i);
        Note("name", chosen->text(0).toStdString());
        Note("comment", chosen->text(2).toStdString());
        std::string raw;
        for (int c = 0; c < view.columnCount(); ++c)
            if (HoldsRawControl(chosen->text(c))) raw += std::to_string(c) + " ";
        Note("rawColumns", raw);
        Note("oneRow", view.visualItemRect(chosen).height() <= view.visualItemRect(plain).height() ? "yes" : "no");
    };
    ASSERT_TRUE(run.Run({"/nvlmanager"}));
    for (const auto& [key, value] : run.Notes) std::cout << key << "\t" << value << "\n";
    EXPECT_EQ(run.Note("active"), "yes");
    EXPECT_EQ(run.Note("selected"), "yes");
    EXPECT_EQ(run.Note("name"), kWeirdShown);
    EXPECT_EQ(run.Note("comment"), "see \\xE2\\x80\\xAEtxt.exe");
    EXPECT_EQ(run.Note("rawColumns"), "");
    EXPECT_EQ(run.Note("oneRow"), "yes");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
    // The file keeps the bytes.
    const nvtest::TNvlFile kept = nvtest::ReadNvlFileWithPython(list);
    ASSERT_EQ(kept.Tests.size(), 2u);
    EXPECT_EQ(kept.Tests[1].Common.at("Title"), kWeirdName);
}

// The monitor started on a virtual display with two TCP tests at a closed port, named from outside, whose
// alert profile shows a message when a test goes bad: each popup's title, as the X server holds it for
// the window manager and the task bar (read with xdotool and xprop), shows the name's control bytes and
// direction override as \xNN and holds none of them raw.
TEST(NorvanStartUnderX, APopupsTitleShowsAnOutsideNameEscapedToTheWindowManager) {
    nvtest::VirtualDisplayForRuns display;
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    nvtest::TempHome home;
    const std::string list = home.File("popups.nvl");
    // The list loaded and monitoring started with the program; the popups stay until closed. The sample
    // lists come first: the profile written next takes the place of theirs.
    nvtest::PrepareHome(home, {{"Environ", "FileLoadMode", "1"},
                               {"Environ", "LoadFileName", list},
                               {"Environ", "StartStopMode", "0"},
                               {"Misc", "PromptBeforeExit", "0"},
                               {"Norvan", "MsgWinCloseAuto", "0"}});
    int32_t profileId = 0;
    {
        nv::TActionsList profiles;
        profiles.AddNew("popup");
        auto show = nv::CreateActionByMethod(0);  // "Show message"
        show->Name = "show";
        show->BadList = 1;
        show->StartAfter = 1;
        show->RepeatCount = 1;
        profiles.Item(0)->AddAction(std::move(show));
        profileId = profiles.Item(0)->Id;
        profiles.SaveActionsFile(home.File("actions.lst"));
    }
    {
        nv::TFoldersList folders;
        nv::TTestList tests;
        nv::NewTestList(folders, tests);
        for (const std::string& title : {kWeirdName, kOverrideName}) {
            auto t = std::make_unique<nv::TTCPTest>();
            t->Title = title;
            t->Interval = 600.0 / nv::kSecsPerDay;
            t->AlertProfileId = profileId;
            t->Rec.Host = "127.0.0.1";
            t->Rec.Port = static_cast<uint16_t>(nvtest::ClosedTcpPort());
            t->Rec.Timeout = 3000;
            tests.AddTest(std::move(t), false);
        }
        nv::SaveTestListFile(list, folders, tests);
    }
    nvtest::NorvanWindowRun run(home);
    run.Platform = "xcb";
    run.OnMainWindow = [](nv::ui::TMainWindow& w, nvtest::ModalDriver&) {
        Note("active", nvtest::ActivateOnDisplay(w) ? "yes" : "no");
        std::vector<nv::TMsgWindow*> popups;
        WaitUntil([&popups] {
            popups.clear();
            for (QWidget* t : QApplication::topLevelWidgets())
                if (auto* p = dynamic_cast<nv::TMsgWindow*>(t); p && p->isVisible()) popups.push_back(p);
            return popups.size() >= 2;
        }, 30000);
        Note("popups", std::to_string(popups.size()));
        WaitUntil([] { return false; }, 500);  // mapped and named on the server
        for (nv::TMsgWindow* p : popups) {
            const std::string key = p->TestEdit->text().startsWith(QLatin1String("Weird")) ? "weird" : "override";
            const std::string id = std::to_string(p->winId());
            Note(key + ".qt", p->windowHandle() ? p->windowHandle()->title().toStdString() : "<no handle>");
            const std::string name = nvtest::RunTool("timeout 10 xdotool getwindowname " + id);
            Note(key + ".x", name);
            Note(key + ".xRaw", HoldsRawControl(name) ? "yes" : "no");
            Note(key + ".xprop", nvtest::RunTool("timeout 10 xprop -id " + id + " _NET_WM_NAME WM_NAME"));
        }
        nvtest::Screenshot("outside-text-popups");
        for (nv::TMsgForm* f : nv::OpenPopups()) f->CloseBtnClick();
        nv::MainForm()->SetModified(false);
    };
    const bool ended = run.Run({});
    for (const auto& [key, value] : run.Notes) std::cout << key << "\t" << value << "\n";
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.Note("active"), "yes");
    EXPECT_EQ(run.Note("popups"), "2");
    const struct {
        const char* key;
        std::string title;
    } cases[] = {{"weird", "Test " + kWeirdShown + " dead"}, {"override", "Test evil\\xE2\\x80\\xAEtxt.exe dead"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string key = c.key;
        EXPECT_EQ(run.Note(key + ".qt"), c.title);
        // xdotool ends the name with a line end (Note writes it as \n).
        EXPECT_EQ(run.Note(key + ".x"), c.title + "\\n");
        EXPECT_EQ(run.Note(key + ".xRaw"), "no");
        // xprop quotes the UTF-8 name with each backslash doubled, and gives the Latin-1 one as it is.
        std::string quoted;
        for (const char ch : c.title) quoted += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
        EXPECT_EQ(run.Note(key + ".xprop"),
                  "_NET_WM_NAME(UTF8_STRING) = \"" + quoted + "\"\\nWM_NAME(STRING) = \"" + c.title + "\"\\n");
    }
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
}
