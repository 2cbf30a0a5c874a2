// The page fetches of the URL and HTTP editors in the started monitor, on a virtual X display with real
// clicks and keys: Get CRC (and the HTTP dialog's Test) at a server that accepts and never answers runs
// beside the window, so a TCP test of 1 s in the same list goes on counting, a click elsewhere in the
// dialog acts, and the fetch's button reads "Stop"; Stop ends the fetch (the server sees the
// connection go) and leaves the CRC field as it was; the dialog then fetches as before, and closing it
// while a fetch runs ends that fetch too. The other editor requests that wait on a server (the DNS
// page's Resolve, the SNMP page's Get current value, the ODBC dialog's Test) at servers that never
// answer: the same, each in a run of its own. The lists the test editor reads from an agent that never
// answers (drives, processes, services, event logs and sources) wait beside the window too, and a
// change of "Test by" or closing the editor drops them. The log viewer given a FIFO that no writer opens
// and /dev/zero names each "not a regular file" in its box at once, the tests going on under the box,
// and loads the common log typed next.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/base/datetime.h"
#include "core/files/test_list_file.h"
#include "core/lists/agent_list.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "engine/actions/actions_list.h"
#include "engine/actions/actions_profile.h"
#include "engine/actions/action_kinds.h"
#include "engine/actions/custom_action.h"
#include "dialogs/options/options_dialog.h"
#include "dialogs/test_properties/norvan_dlg.h"
#include "dialogs/test_subdialogs/http_test_form.h"
#include "dialogs/test_subdialogs/sql_test_form.h"
#include "engine/cycle/synchronize.h"
#include "core/model/test_methods.h"
#include "tests/support/odbc_ini.h"
#include "dialogs/test_subdialogs/url_dlg.h"
#include "front/main_form/main_form.h"
#include "front/ui/log_view_model.h"
#include "front/ui/log_viewer.h"
#include "front/ui/main_window.h"
#include "front/ui/main_window_commands.h"
#include "tests/front/startup/norvan_run.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/qt_app.h"
#include "tests/support/x_input.h"

namespace {

using nvtest::EditTest;
using nvtest::Note;
using nvtest::WaitUntil;

// zlib.crc32(b"ok") ^ 0xFFFFFFFF: the CRC of the answering page's body.
constexpr const char* kOkCrc = "2250449592";
// The own time-out of both page tests: long beside the 1 s of the TCP test.
constexpr int kPageTimeoutMs = 20000;

long long SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Holds a connection the server does not answer until the client gives it up (or a minute has gone).
void HoldUnanswered(int fd, const nvtest::FakeTcpServer& server) {
    char buf[4096];
    for (const long long end = SteadyMs() + 60000; SteadyMs() < end && !server.Stopping();) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        if (::recv(fd, buf, sizeof buf, 0) <= 0) break;
    }
}

// Pages on loopback: a path holding "/ok" gets a short page, any other request no answer at all; the
// server notes when (steady clock, the same in every process) the client gave up such a connection.
class SilentPages {
public:
    SilentPages()
        : server_([this](int fd) {
              const std::string line = nvtest::ReadLine(fd, 3000);
              if (line.find("/ok") != std::string::npos) {
                  nvtest::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                  return;
              }
              HoldUnanswered(fd, server_);
              std::lock_guard<std::mutex> lock(mutex_);
              closed_.push_back(SteadyMs());
          }) {}
    int Port() const { return server_.Port(); }
    std::vector<long long> Closed() {
        std::lock_guard<std::mutex> lock(mutex_);
        return closed_;
    }

private:
    std::mutex mutex_;
    std::vector<long long> closed_;
    nvtest::FakeTcpServer server_;
};

// A server on loopback (a database, an agent) that takes connections and never answers; each is counted.
class SilentTcpServer {
public:
    SilentTcpServer()
        : server_([this](int fd) {
              ++connections_;
              HoldUnanswered(fd, server_);
          }) {}
    int Port() const { return server_.Port(); }
    int Connections() const { return connections_; }

private:
    std::atomic<int> connections_{0};
    nvtest::FakeTcpServer server_;
};

// Names the silent database as the data source "silent" (PostgreSQL's ODBC driver); false when that
// driver is not installed.
bool AddSilentSource(nvtest::OdbcIni& odbc, const SilentTcpServer& db) {
    const bool haveDriver = !nvtest::OdbcIni::DriverPath("psqlodbca.so").empty();
    if (haveDriver) odbc.AddPostgres("silent", "127.0.0.1", db.Port(), "db");
    return haveDriver;
}

// Adds the silent agent to the agents list as "silent" (password "pw") with the time-out.
void AddSilentAgent(nv::TOxaList& agents, const SilentTcpServer& agent, int timeoutMs) {
    nv::TOXARec a;
    a.Name = "silent";
    a.Address = "127.0.0.1";
    a.Port = agent.Port();
    a.Password = "pw";
    a.Timeout = timeoutMs;
    agents.Add(a, false);
}

// Saves a test list: a TCP test of 1 s at the port (its results show whether the tests go on while an
// editor waits), then the others.
void SaveListBesideTcp(const std::string& path, int tcpPort,
                       std::vector<std::unique_ptr<nv::TCustomTest>> others = {}) {
    nv::TFoldersList folders;
    nv::TTestList tests;
    nv::NewTestList(folders, tests);
    auto tcpTest = std::make_unique<nv::TTCPTest>();
    tcpTest->Title = "tcp";
    tcpTest->Interval = 1.0 / nv::kSecsPerDay;
    tcpTest->Rec.Host = "127.0.0.1";
    tcpTest->Rec.Port = static_cast<uint16_t>(tcpPort);
    tcpTest->Rec.Timeout = 3000;
    tests.AddTest(std::move(tcpTest), false);
    for (auto& t : others) tests.AddTest(std::move(t), false);
    nv::SaveTestListFile(path, folders, tests);
}

// The settings of a run that loads the list at start-up and ends without a question, then more.
std::vector<nvtest::IniEntry> ListRunSettings(const std::string& list, const std::vector<nvtest::IniEntry>& more = {}) {
    std::vector<nvtest::IniEntry> settings = {{"Environ", "FileLoadMode", "1"},
                                              {"Environ", "LoadFileName", list},
                                              {"Environ", "StartStopMode", "0"},
                                              {"Misc", "PromptBeforeExit", "0"}};
    settings.insert(settings.end(), more.begin(), more.end());
    return settings;
}

// In the child: the runs of the list's TCP test so far.
int TcpRuns() {
    nv::TTestList& tests = nv::MainForm()->Tests();
    for (int i = 0; i < tests.Count(); ++i)
        if (tests.GetTest(i)->Title == "tcp") return tests.GetTest(i)->TestsCount;
    return -1;
}

// In the child: the main window made the active one ("active") and the TCP test seen running
// ("tcpRunning").
void NoteActiveAndTcpRunning(nv::ui::TMainWindow& w) {
    Note("active", nvtest::ActivateOnDisplay(w) ? "yes" : "no");
    WaitUntil([] { return TcpRuns() >= 2; }, 20000);
    Note("tcpRunning", TcpRuns() >= 2 ? "yes" : "no");
}

QPoint Centre(QWidget* w) { return w->mapToGlobal(w->rect().center()); }
// A check box takes a click on its box and its text, not on the rest of its row.
QPoint BoxOf(QCheckBox* c) { return c->mapToGlobal(QPoint(8, c->height() / 2)); }

void TypeText(const std::string& text) { nvtest::RunTool("timeout 10 xdotool type --delay 40 '" + text + "'"); }

// Replaces the text of a line edit as a user would: a click into it, all selected, the new text typed.
void RetypeField(QLineEdit* edit, const std::string& text) {
    nvtest::XClick(Centre(edit));
    WaitUntil([edit] { return edit->hasFocus(); }, 3000);
    nvtest::XKey("ctrl+a");
    TypeText(text);
    WaitUntil([edit, text] { return edit->text().toStdString() == text; }, 5000);
}

bool BusyCursorOn(QWidget* w) {
    const QCursor* over = QApplication::overrideCursor();
    return w->cursor().shape() == Qt::BusyCursor || w->cursor().shape() == Qt::WaitCursor ||
           (over && (over->shape() == Qt::WaitCursor || over->shape() == Qt::BusyCursor));
}

// The button clicked: notes under key how soon the TCP test's next result came. When the button then reads
// "Stop", waits for two more results (the tests keep their interval meanwhile) and gives what the window
// shows: the button, the cursor and whether the tests go on. Otherwise notes that the window was held
// until the fetch or request (what) ended, and gives nothing.
std::optional<std::string> ClickAndWatchTests(const std::string& key, const std::string& what, QWidget* dialog,
                                              QPushButton* button) {
    const int before = TcpRuns();
    nvtest::XClick(Centre(button));
    const long long clicked = SteadyMs();
    WaitUntil([before] { return TcpRuns() > before; }, 60000);
    Note(key + ".nextResultMs", std::to_string(SteadyMs() - clicked));
    if (button->text() != "Stop") {
        Note(key + ".during", "the window was held until the " + what + " ended");
        return std::nullopt;
    }
    const int at = TcpRuns();
    WaitUntil([at, button] { return TcpRuns() >= at + 2 || button->text() != "Stop"; }, 10000);
    std::string during = "button " + button->text().toStdString();
    during += BusyCursorOn(dialog) ? ", busy cursor" : ", normal cursor";
    during += TcpRuns() >= at + 2 ? ", tests go on" : ", tests stopped";
    return during;
}

// Clicks the button that reads "Stop", notes under msKey how soon it read caption again, and gives what
// the window shows then: the button and the cursor.
std::string ClickStop(const std::string& msKey, QWidget* dialog, QPushButton* button, const QString& caption) {
    const long long stopped = SteadyMs();
    nvtest::XClick(Centre(button));
    WaitUntil([button, caption] { return button->text() == caption; }, 10000);
    Note(msKey, std::to_string(SteadyMs() - stopped));
    std::string after = "button " + button->text().toStdString();
    after += BusyCursorOn(dialog) ? ", busy cursor" : ", normal cursor";
    return after;
}

// One fetch at the silent page through its button: the time to the TCP test's next result, what the
// dialog shows while the fetch runs, whether another click acts meanwhile, and the Cancel. Notes under
// key; false when the fetch held the window (the rest of the dialog's steps would only wait).
bool FetchAndCancel(const std::string& key, QWidget* dialog, QPushButton* button, QCheckBox* other,
                    QLineEdit* crc) {
    const QString caption = button->text();
    const QString crcBefore = crc ? crc->text() : QString();
    std::optional<std::string> watched = ClickAndWatchTests(key, "fetch", dialog, button);
    if (!watched) return false;
    std::string during = *watched;
    const bool wasOn = other->isChecked();
    nvtest::XClick(BoxOf(other));
    WaitUntil([other, wasOn] { return other->isChecked() != wasOn; }, 5000);
    during += other->isChecked() != wasOn ? ", a click acts" : ", a click does nothing";
    Note(key + ".during", during);
    nvtest::SaveShot(*dialog, (key + "_fetching").c_str());
    nvtest::XClick(BoxOf(other));  // back as it was
    WaitUntil([other, wasOn] { return other->isChecked() == wasOn; }, 5000);

    Note(key + ".cancelAt", std::to_string(SteadyMs()));
    std::string after = ClickStop(key + ".cancelUiMs", dialog, button, caption);
    if (crc) after += crc->text() == crcBefore ? ", CRC as it was" : ", CRC now " + crc->text().toStdString();
    Note(key + ".after", after);
    return true;
}

// Answers the message boxes that come inside a step (the driver waits for the step meanwhile): their
// texts noted in order under "box", each accepted.
class BoxWatch {
public:
    BoxWatch() {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box->property("nvtestBoxSeen").toBool()) return;
            box->setProperty("nvtestBoxSeen", true);
            texts_ += (texts_.empty() ? "" : "|") + box->text().toStdString();
            Note("box", texts_);
            box->accept();
        });
        timer_.start();
    }

private:
    QTimer timer_;
    std::string texts_;
};

// The test editor's step: its advanced button clicked once the step has returned (so the driver sees
// the sub-dialog come), and the editor closed after the sub-dialog's step.
nvtest::ModalDriver::Step OpenAdvanced(const char* buttonName) {
    return [buttonName](QWidget* w) {
        QPointer<QWidget> editor = w;
        QTimer::singleShot(100, w, [editor, buttonName] {
            auto* button = editor ? editor->findChild<QAbstractButton*>(buttonName) : nullptr;
            if (!button) return Note("advanced", std::string("<no ") + buttonName + ">");
            nvtest::ActivateOnDisplay(*editor);
            nvtest::XClick(Centre(button));
        });
    };
}

// Once the sub-dialog has closed, its test editor closes too (Cancel: the list is left as it was).
void CloseEditorAfter(QDialog* sub) {
    QPointer<QWidget> editor = sub->parentWidget() ? sub->parentWidget()->window() : nullptr;
    QObject::connect(sub, &QDialog::finished, qApp, [editor] {
        QTimer::singleShot(200, qApp, [editor] {
            if (auto* d = qobject_cast<QDialog*>(editor.data())) d->reject();
        });
    });
}

void UrlDialogStep(QWidget* w) {
    auto* d = qobject_cast<nv::TURLDlg*>(w);
    if (!d) return Note("url", "<not the URL dialog: " + w->windowTitle().toStdString() + ">");
    BoxWatch boxes;
    CloseEditorAfter(d);
    nvtest::ActivateOnDisplay(*d);
    if (FetchAndCancel("url", d, d->GetCrcButton(), d->CheckContents(), d->CrcEdit())) {
        // The dialog fetches as before: a page that answers gives its CRC.
        RetypeField(d->PathEdit(), "ok");
        nvtest::XClick(Centre(d->GetCrcButton()));
        WaitUntil([d] { return d->CrcEdit()->text() == kOkCrc; }, 20000);
        WaitUntil([d] { return d->GetCrcButton()->text() == "Get CRC"; }, 5000);
        Note("url.okCrc", d->CrcEdit()->text().toStdString() + ", button " + d->GetCrcButton()->text().toStdString());
        // Closed while a fetch runs: the fetch ends with it.
        RetypeField(d->PathEdit(), "silent");
        nvtest::XClick(Centre(d->GetCrcButton()));
        WaitUntil([d] { return d->GetCrcButton()->text() == "Stop"; }, 5000);
        WaitUntil([] { return false; }, 500);
        Note("url.escapeAt", std::to_string(SteadyMs()));
        nvtest::XKey("Escape");
        WaitUntil([d] { return !d->isVisible(); }, 5000);
        Note("url.escape", d->isVisible() ? "open" : "closed");
    } else {
        d->reject();
    }
}

void HttpDialogStep(QWidget* w) {
    auto* f = qobject_cast<nv::ThttpTestForm*>(w);
    if (!f) return Note("http", "<not the HTTP dialog: " + w->windowTitle().toStdString() + ">");
    BoxWatch boxes;
    CloseEditorAfter(f);
    nvtest::ActivateOnDisplay(*f);
    QPushButton* test = nullptr;
    for (QPushButton* b : f->findChildren<QPushButton*>())
        if (b->text() == "Test") test = b;
    if (!test) return Note("http", "<no Test button>");
    if (FetchAndCancel("httpTest", f, test, f->Cookies(), nullptr) &&
        FetchAndCancel("httpCrc", f, f->GetCrcButton(), f->Cookies(), f->Crc())) {
        RetypeField(f->Url(), "http://127.0.0.1:" + f->property("nvtestPort").toString().toStdString() + "/ok");
        nvtest::XClick(Centre(test));
        WaitUntil([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }, 20000);
        WaitUntil(
            [test] {
                const QWidget* modal = QApplication::activeModalWidget();
                return test->text() == "Test" && !(modal && modal->inherits("QMessageBox"));
            },
            10000);
        nvtest::XClick(Centre(f->GetCrcButton()));
        WaitUntil([f] { return f->Crc()->text() == kOkCrc; }, 20000);
        WaitUntil([f] { return f->GetCrcButton()->text() == "Get CRC"; }, 5000);
        Note("http.okCrc", f->Crc()->text().toStdString() + ", button " + f->GetCrcButton()->text().toStdString());
    }
    f->reject();
}

// One request at its silent server through its button, as FetchAndCancel does for a page fetch: the
// time to the TCP test's next result, what the window shows meanwhile, whether a click into another
// field takes the focus, and Stop. Then the request again, and Escape closes its dialog under it. Notes
// under key; false when the request held the window.
bool RequestStopAndClose(const std::string& key, QWidget* dialog, QPushButton* button, QWidget* field) {
    const QString caption = button->text();
    std::optional<std::string> watched = ClickAndWatchTests(key, "request", dialog, button);
    if (!watched) return false;
    std::string during = *watched;
    nvtest::XClick(Centre(field));
    WaitUntil([field] { return field->hasFocus() || field->isAncestorOf(QApplication::focusWidget()); }, 5000);
    during += field->hasFocus() || field->isAncestorOf(QApplication::focusWidget()) ? ", a click acts"
                                                                                     : ", a click does nothing";
    Note(key + ".during", during);
    nvtest::SaveShot(*dialog, (key + "_waiting").c_str());

    Note(key + ".after", ClickStop(key + ".stopUiMs", dialog, button, caption));

    // Again, and the dialog closed with Escape while it waits.
    nvtest::XClick(Centre(button));
    WaitUntil([button] { return button->text() == "Stop"; }, 5000);
    Note(key + ".again", "button " + button->text().toStdString());
    nvtest::ActivateOnDisplay(*dialog);
    nvtest::XKey("Escape");
    WaitUntil([dialog] { return !dialog->isVisible(); }, 5000);
    Note(key + ".escape", dialog->isVisible() ? "open" : "closed");
    return true;
}

// Runs the program on the virtual display: once the TCP test runs, ask reaches the request's dialog
// through the main window; then the run waits until the requests' workers have ended ("workersEnded").
// The messages of the whole run are noted under "box" (a message of a dropped request would come late).
bool RunRequest(nvtest::NorvanWindowRun& run,
                std::function<void(nv::ui::TMainWindow&, nvtest::ModalDriver&)> ask) {
    run.Platform = "xcb";
    run.OnMainWindow = [ask](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        BoxWatch boxes;
        NoteActiveAndTcpRunning(w);
        ask(w, driver);
        // Whatever the requests still wait for ends by their own time-outs; nothing of it shows.
        Note("workersEnded", WaitUntil([] { return nv::ProcessWorkers().Running() == 0; }, 40000) ? "yes" : "no");
        WaitUntil([] { return false; }, 500);
    };
    return run.Run({});
}

// Prints the request's timings and messages.
void PrintRequestRun(const nvtest::NorvanWindowRun& run, const std::string& k) {
    // Flushed at once: a run forks the test process, and a buffer left unflushed would be written twice.
    std::cout << k << ".nextResultMs " << run.Note(k + ".nextResultMs") << std::endl;
    std::cout << k << ".stopUiMs " << run.Note(k + ".stopUiMs") << std::endl;
    std::cout << k << " messages: " << run.Note("box") << std::endl;
}

// The run ended well, with the main window active and the TCP test running; all that was noted is
// printed when it did not end.
void ExpectRunStarted(const nvtest::NorvanWindowRun& run, bool ended) {
    if (!ended)
        for (const auto& [key, value] : run.Notes) std::cout << key << "\t" << value << "\n";
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Note("active"), "yes");
    EXPECT_EQ(run.Note("tcpRunning"), "yes");
}

// The request noted under k (RequestStopAndClose) waited beside the window: the TCP test's next result
// soon after the click, the window answering meanwhile, Stop quick with the button's caption back, the
// request again and its dialog closed with Escape, its worker ended, and no message at all. context goes
// with a missing first result.
void ExpectRequestStoppedAndClosed(const nvtest::NorvanWindowRun& run, const std::string& k,
                                   const std::string& caption, const std::string& context) {
    const std::string next = run.Note(k + ".nextResultMs");
    ASSERT_NE(next, "<none>") << context;
    EXPECT_LT(std::stoll(next), 8000);
    EXPECT_EQ(run.Note(k + ".during"), "button Stop, busy cursor, tests go on, a click acts");
    EXPECT_EQ(run.Note(k + ".after"), "button " + caption + ", normal cursor");
    const std::string stopMs = run.Note(k + ".stopUiMs");
    EXPECT_NE(stopMs, "<none>");
    if (stopMs != "<none>") {
        EXPECT_LT(std::stoll(stopMs), 3000);
    }
    EXPECT_EQ(run.Note(k + ".again"), "button Stop");
    EXPECT_EQ(run.Note(k + ".escape"), "closed");
    EXPECT_EQ(run.Note("workersEnded"), "yes");
    EXPECT_EQ(run.Note("box"), "<none>");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
}

// What the request tests run among: the TCP test's server, a UDP server and a database server that never
// answer, and a program folder where the database is the data source "silent".
struct SilentServersAndHome {
    nvtest::FakeTcpServer tcp{[](int) {}};
    nvtest::FakeUdpServer silentUdp{[](const std::string&) { return std::string(); }};
    SilentTcpServer silentDb;
    nvtest::TempHome home;
    nvtest::OdbcIni odbc{home.Path()};
    const bool haveDriver = AddSilentSource(odbc, silentDb);
};

// The button of the dialog with that object name, or else that text.
QPushButton* ButtonOf(QWidget* dialog, const QString& name, const QString& text) {
    if (auto* b = dialog->findChild<QPushButton*>(name)) return b;
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

}  // namespace

TEST(NorvanStartUnderX, PageFetchesOfTheEditorsRunBesideTheWindowAndCancel) {
    nvtest::VirtualDisplayForRuns display;
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    SilentPages pages;
    nvtest::FakeTcpServer tcp([](int) {});
    const std::string base = "http://127.0.0.1:" + std::to_string(pages.Port());
    nvtest::TempHome home;
    const std::string list = home.File("pages.nvl");
    {
        std::vector<std::unique_ptr<nv::TCustomTest>> pageTests;
        // The page tests themselves do not run: only their editors fetch.
        auto url = std::make_unique<nv::TURLTest>();
        url->Title = "url";
        url->Disabled = true;
        url->Interval = 600.0 / nv::kSecsPerDay;
        url->Rec.URL = base + "/silent";
        url->Rec.UseTimeout = true;
        url->Rec.Timeout = kPageTimeoutMs;
        url->Rec.CheckCRC = true;
        url->Rec.CRC = 77;
        pageTests.push_back(std::move(url));
        auto http = std::make_unique<nv::THTTPTest>();
        http->Title = "http";
        http->Disabled = true;
        http->Interval = 600.0 / nv::kSecsPerDay;
        http->Rec.URL = base + "/silent";
        http->Rec.Request = 1;
        http->Rec.Timeout = kPageTimeoutMs;
        http->Rec.ProxyId = -1;
        http->Rec.CheckCRC = true;
        http->Rec.CRC = 77;
        pageTests.push_back(std::move(http));
        SaveListBesideTcp(list, tcp.Port(), std::move(pageTests));
    }
    nvtest::PrepareHome(home, ListRunSettings(list));
    nvtest::NorvanWindowRun run(home);
    run.Platform = "xcb";
    const int port = pages.Port();
    run.OnMainWindow = [port](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        NoteActiveAndTcpRunning(w);
        driver.Then(OpenAdvanced("BitBtn1")).Then(UrlDialogStep);
        EditTest(w, "url");
        driver.Then(OpenAdvanced("httpAdvancedBtn")).Then([port](QWidget* f) {
            f->setProperty("nvtestPort", port);
            HttpDialogStep(f);
        });
        EditTest(w, "http");
    };
    const bool ended = run.Run({});
    for (const char* key : {"url.nextResultMs", "httpTest.nextResultMs", "httpCrc.nextResultMs", "url.cancelUiMs",
                            "httpTest.cancelUiMs", "httpCrc.cancelUiMs"})
        std::cout << key << " " << run.Note(key) << "\n";
    const std::vector<long long> closed = pages.Closed();
    // The silent server's view of each cancel: how soon the connection went after the click.
    const auto closedWithin = [&closed](const std::string& at, long long ms) {
        if (at == "<none>") return false;
        const long long t = std::stoll(at);
        for (const long long c : closed)
            if (c >= t && c <= t + ms) {
                std::cout << "connection gone " << c - t << " ms after the click\n";
                return true;
            }
        return false;
    };
    ASSERT_NO_FATAL_FAILURE(ExpectRunStarted(run, ended));
    for (const char* key : {"url", "httpTest", "httpCrc"}) {
        SCOPED_TRACE(key);
        const std::string k = key;
        // The next result of the 1 s test comes as if no fetch ran (a tick and the test's run).
        const std::string next = run.Note(k + ".nextResultMs");
        ASSERT_NE(next, "<none>");
        EXPECT_LT(std::stoll(next), 8000);
        EXPECT_EQ(run.Note(k + ".during"), "button Stop, busy cursor, tests go on, a click acts");
        EXPECT_EQ(run.Note(k + ".after"),
                  k == "httpTest" ? "button Test, normal cursor" : "button Get CRC, normal cursor, CRC as it was");
        EXPECT_LT(std::stoll(run.Note(k + ".cancelUiMs")), 3000);
        EXPECT_TRUE(closedWithin(run.Note(k + ".cancelAt"), 5000));
    }
    EXPECT_EQ(run.Note("url.okCrc"), std::string(kOkCrc) + ", button Get CRC");
    EXPECT_EQ(run.Note("url.escape"), "closed");
    EXPECT_TRUE(closedWithin(run.Note("url.escapeAt"), 5000));
    EXPECT_EQ(run.Note("http.okCrc"), std::string(kOkCrc) + ", button Get CRC");
    // The one message: the Test of the page that answers (its CRC is not the test's 77), as it has always
    // read.
    const std::string box = run.Note("box");
    EXPECT_EQ(box.rfind("Test status: Bad contents\\r\\nError code: 0\\r\\nError msg: \\r\\n\\r\\n\\r\\nHTTP header: ", 0), 0u)
        << box;
    EXPECT_NE(box.find("Content-Length: 2"), std::string::npos) << box;
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
}

// The editor requests that wait on a server, each at one that never answers, in a run of its own beside
// a TCP test of 1 s: Resolve (DNS page, UDP, time-out 15 s), Get current value (SNMP page, 10000 ms with
// one retry) and the ODBC dialog's Test (PostgreSQL's ODBC driver at a TCP server that takes the
// connection and says nothing, time-out 10 s). The TCP test's next result follows the click within its
// interval, two more come while the request waits, a click into another field takes the focus, the
// button reads "Stop" over the busy cursor; Stop brings the button back, and Escape closes the dialog
// under a second request. No message comes of any of them, also once their workers have ended.
TEST(NorvanStartUnderX, EditorRequestsWaitBesideTheWindowAndStop) {
    nvtest::VirtualDisplayForRuns display;
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    SilentServersAndHome s;
    struct Case {
        const char* key;
        int method;
        std::function<void(nv::TCustomTest&)> set;
        const char* subDialogButton;  // the editor's button that opens the request's dialog; null: the page
        const char* button;           // object name, or else the caption
        const char* field;            // a field of the same dialog that a click focuses
    };
    const int udp = s.silentUdp.Port();
    const std::vector<Case> cases = {
        {"resolve", 26,
         [udp](nv::TCustomTest& t) {
             auto& r = static_cast<nv::TDnsTest&>(t).Rec;
             r.Server = "127.0.0.1";
             r.Hostname = "www.example.test";
             r.Port = udp;
             r.UseUDP = 1;
             r.Timeout = 15;
         },
         nullptr, "Button1", "dnsQueryEdit"},
        {"getValue", 18,
         [udp](nv::TCustomTest& t) {
             auto& r = static_cast<nv::TSNMPTest&>(t).Rec;
             r.Agent = "127.0.0.1:" + std::to_string(udp);
             r.Community = "public";
             r.OID = "1.3.6.1.2.1.1.1.0";
             r.Timeout = 10000;
             r.Retries = 1;
         },
         nullptr, "snmpGetBtn", "snmpCommCombo"},
        {"odbcTest", 22,
         [](nv::TCustomTest& t) {
             auto& r = static_cast<nv::TODBCTest&>(t).Rec;
             r.Datasource = "silent";
             r.Login = "me";
             r.Timeout = 10;
             r.ExecuteQuery = 0;
         },
         "odbcEditBtn", "Test", "login"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        if (c.method == 22 && !s.haveDriver) {
            std::cout << "odbc-postgresql is not installed: the ODBC Test is left out" << std::endl;
            continue;
        }
        const size_t heardBefore = s.silentUdp.Requests().size();
        const int connectionsBefore = s.silentDb.Connections();
        const std::string list = s.home.File(std::string(c.key) + ".nvl");
        {
            // The edited test itself does not run: only its editor asks.
            auto edited = nv::CreateTestByMethod(c.method);
            edited->Title = c.key;
            edited->Disabled = true;
            edited->Interval = 600.0 / nv::kSecsPerDay;
            c.set(*edited);
            std::vector<std::unique_ptr<nv::TCustomTest>> others;
            others.push_back(std::move(edited));
            SaveListBesideTcp(list, s.tcp.Port(), std::move(others));
        }
        nvtest::PrepareHome(s.home, ListRunSettings(list));
        nvtest::NorvanWindowRun run(s.home);
        const bool ended = RunRequest(run, [&c](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
            const std::string key = c.key;
            const QString button = c.button;
            const QString field = c.field;
            const bool sub = c.subDialogButton != nullptr;
            const auto step = [key, button, field, sub](QWidget* d) {
                QWidget* target = d->findChild<QWidget*>(field);
                if (!target)
                    if (auto* sql = qobject_cast<nv::TSQLTestForm*>(d)) target = sql->Login();
                QPushButton* b = ButtonOf(d, button, button);
                if (!b || !target) {
                    Note(key + ".during", "<no button or field>");
                    if (auto* dialog = qobject_cast<QDialog*>(d)) dialog->reject();
                    return;
                }
                if (auto* dialog = qobject_cast<QDialog*>(d); dialog && sub) CloseEditorAfter(dialog);
                nvtest::ActivateOnDisplay(*d);
                // The ODBC dialog opens on "Execute SQL query" (its Edit button ticks that box): the
                // connection alone is tried, chosen as a user chooses it.
                if (auto* sql = qobject_cast<nv::TSQLTestForm*>(d)) {
                    QRadioButton* only = sql->ConnectionOnly();
                    nvtest::XClick(only->mapToGlobal(QPoint(8, only->height() / 2)));
                    WaitUntil([only] { return only->isChecked(); }, 5000);
                    Note(key + ".connectionOnly", only->isChecked() ? "yes" : "no");
                }
                if (!RequestStopAndClose(key, d, b, target))
                    if (auto* dialog = qobject_cast<QDialog*>(d)) dialog->reject();
            };
            if (c.subDialogButton) driver.Then(OpenAdvanced(c.subDialogButton)).Then(step);
            else driver.Then(step);
            EditTest(w, c.key);
        });
        const std::string k = c.key;
        PrintRequestRun(run, k);
        ASSERT_NO_FATAL_FAILURE(ExpectRunStarted(run, ended));
        const std::string caption = c.method == 22 ? "Test" : c.method == 26 ? "Resolve" : "Get current value";
        ASSERT_NO_FATAL_FAILURE(ExpectRequestStoppedAndClosed(run, k, caption, ""));
        if (c.method == 22) {
            EXPECT_EQ(run.Note(k + ".connectionOnly"), "yes");
        }
        // Both requests reached their server.
        if (c.method == 22) EXPECT_GE(s.silentDb.Connections() - connectionsBefore, 2);
        else EXPECT_GE(s.silentUdp.Requests().size(), heardBefore + 2);
    }
}

namespace {

// The action profiles editor's step: the profile's first bad action selected with a click on its row
// and its editor opened with "Edit" once the step has returned (so the driver sees the editor come).
void EditFirstBadAction(QWidget* w) {
    QPointer<QWidget> form = w;
    QTimer::singleShot(100, w, [form] {
        auto* list = form ? form->findChild<QTreeWidget*>("DeadListView") : nullptr;
        auto* edit = form ? form->findChild<QPushButton*>("EditDeadBtn") : nullptr;
        if (!list || !edit || list->topLevelItemCount() == 0) return Note("actionEdit", "<no action or no Edit>");
        nvtest::ActivateOnDisplay(*form);
        QTreeWidgetItem* first = list->topLevelItem(0);
        nvtest::XClick(list->viewport()->mapToGlobal(list->visualItemRect(first).center()));
        WaitUntil([list, first] { return list->currentItem() == first; }, 5000);
        nvtest::XClick(Centre(edit));
    });
}

}  // namespace

// The requests of the action editor and the options dialog at servers that never answer, reached as a
// user reaches them: the action editor's "Get current value" of an SNMP Set action (10000 ms, one retry)
// through Options, Action profiles..., the action and Edit; the ODBC log's "Test" (10 s) through
// Options, Options... and the "Advanced Logs" page. A TCP test of 1 s in the same list keeps its
// interval, a click into another field takes the focus, the button reads "Stop" over the busy cursor,
// Stop drops the request, and Escape closes the dialog under a second one; no message of either comes
// once their worker has ended.
TEST(NorvanStartUnderX, EditorRequestsOfTheActionEditorAndOptionsWaitBesideTheWindowAndStop) {
    nvtest::VirtualDisplayForRuns display;
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    SilentServersAndHome s;
    const std::string list = s.home.File("actions.nvl");
    SaveListBesideTcp(list, s.tcp.Port());
    // The ODBC log stays off: its Test reads the fields all the same.
    nvtest::PrepareHome(s.home, ListRunSettings(list, {{"Logging", "UseODBClog", "0"},
                                                     {"Logging", "odbcLogSource", "silent"},
                                                     {"Logging", "odbcLogUser", "me"},
                                                     {"Logging", "odbcLogTimeout", "10"}}));
    {
        // One profile with one bad action: an SNMP Set at the silent port.
        nv::TActionsList profiles;
        profiles.AddNew("snmp");
        auto set = nv::CreateActionByMethod(20);
        set->BadList = 1;
        nv::TRecordView common = set->Common();
        common.SetText(static_cast<size_t>(common.Desc().IndexOf("Name")), "set it");
        nv::TRecordView own = set->Params();
        const auto field = [&own](const char* name) { return static_cast<size_t>(own.Desc().IndexOf(name)); };
        own.SetText(field("Agent"), "127.0.0.1:" + std::to_string(s.silentUdp.Port()));
        own.SetText(field("Community"), "public");
        own.SetText(field("OID"), "1.3.6.1.2.1.1.5.0");
        own.SetText(field("Value"), "before");
        own.SetInt(field("Timeout"), 10000);
        own.SetInt(field("Retries"), 1);
        profiles.Item(0)->AddAction(std::move(set));
        profiles.SaveActionsFile(s.home.File("actions.lst"));
    }
    struct Case {
        const char* key;
        const char* menuItem;
        nvtest::ModalDriver::Step open;  // the step of a dialog that leads to the request's one; null: none
        const char* button;
        const char* caption;
        const char* field;  // a field of the same dialog that a click focuses
    };
    const std::vector<Case> cases = {
        {"getValue", "Actionsprofiles1", EditFirstBadAction, "snmpGetBtn", "Get current value", "snmpCommCombo"},
        {"odbcLogTest", "Options1", nullptr, "odbcTestBtn", "Test", "ODBClogChk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        if (std::string(c.key) == "odbcLogTest" && !s.haveDriver) {
            std::cout << "odbc-postgresql is not installed: the ODBC log's Test is left out" << std::endl;
            continue;
        }
        const size_t heardBefore = s.silentUdp.Requests().size();
        const int connectionsBefore = s.silentDb.Connections();
        nvtest::NorvanWindowRun run(s.home);
        const bool ended = RunRequest(run, [&c](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
            const std::string key = c.key;
            const QString buttonName = c.button;
            const QString fieldName = c.field;
            const bool sub = c.open != nullptr;
            const auto step = [key, buttonName, fieldName, sub](QWidget* d) {
                auto* dialog = qobject_cast<QDialog*>(d);
                if (!dialog) return Note(key + ".during", "<not a dialog: " + d->windowTitle().toStdString() + ">");
                // The options dialog shows the page of its button first, chosen as a user chooses it.
                if (auto* options = dynamic_cast<nv::TOptionsForm*>(d)) {
                    QTreeWidget* nav = options->Navigator();
                    const auto items = nav->findItems("Advanced Logs", Qt::MatchExactly | Qt::MatchRecursive);
                    if (!items.isEmpty()) {
                        nvtest::ActivateOnDisplay(*d);
                        QTreeWidgetItem* item = items.front();
                        // Its branch opened with a double click, then the page chosen with a click.
                        if (QTreeWidgetItem* parent = item->parent(); parent && !parent->isExpanded()) {
                            nvtest::XClick(nav->viewport()->mapToGlobal(nav->visualItemRect(parent).center()), 2);
                            WaitUntil([parent] { return parent->isExpanded(); }, 5000);
                        }
                        nvtest::XClick(nav->viewport()->mapToGlobal(nav->visualItemRect(item).center()));
                        WaitUntil([nav, item] { return nav->currentItem() == item; }, 5000);
                    }
                }
                auto* b = d->findChild<QPushButton*>(buttonName);
                QWidget* target = d->findChild<QWidget*>(fieldName);
                auto* value = d->findChild<QComboBox*>("snmpValueEdit");
                if (!b || !target || !b->isVisible()) {
                    Note(key + ".during", std::string("<no button or field: ") + (b ? "" : "no button ") +
                                              (target ? "" : "no field ") + (b && !b->isVisible() ? "hidden" : "") +
                                              ">");
                    return dialog->reject();
                }
                if (sub) CloseEditorAfter(dialog);
                nvtest::ActivateOnDisplay(*d);
                const bool beside = RequestStopAndClose(key, d, b, target);
                if (value) Note(key + ".value", value->currentText().toStdString());
                if (!beside) dialog->reject();
            };
            if (c.open) driver.Then(c.open).Then(step);
            else driver.Then(step);
            Note("menu", nvtest::ClickMenuItem(*w.menuBar(), "Options2", c.menuItem) ? "yes" : "no");
            WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 60000);
        });
        const std::string k = c.key;
        PrintRequestRun(run, k);
        ASSERT_NO_FATAL_FAILURE(ExpectRunStarted(run, ended));
        EXPECT_EQ(run.Note("menu"), "yes");
        ASSERT_NO_FATAL_FAILURE(
            ExpectRequestStoppedAndClosed(run, k, c.caption, run.Note("actionEdit") + run.Note(k + ".during")));
        // Both requests reached their server.
        if (k == "getValue") {
            EXPECT_EQ(run.Note(k + ".value"), "before");
            EXPECT_GE(s.silentUdp.Requests().size(), heardBefore + 2);
        } else {
            EXPECT_GE(s.silentDb.Connections() - connectionsBefore, 2);
        }
    }
}

namespace {

// In the child: its peak resident size in KB (VmHWM), -1 when unknown.
long PeakResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// A chunked page whose last chunk is followed by "X-T: y" trailer lines without end; the flood stops by
// itself after 10 s or 128 MiB unless the client goes first. sent adds up what went out.
void ServeEndlessTrailers(int fd, std::atomic<long long>& sent) {
    nvtest::ReadLine(fd, 3000);
    while (!nvtest::ReadLine(fd, 3000).empty()) {
    }
    nvtest::SendAll(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                        "13\r\n<html>a page</html>\r\n0\r\n");
    std::string piece;
    for (int i = 0; i < 8192; ++i) piece += "X-T: y\r\n";
    for (const long long end = SteadyMs() + 10000; SteadyMs() < end && sent < (128LL << 20);) {
        const ssize_t n = ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += n;
    }
}

// The screen as the user sees it (pointer and open lists included), saved beside the window shots.
void SaveScreen(const std::string& name) {
    const char* folder = std::getenv("NORVANE_UI_SHOTS");
    if (folder && *folder)
        nvtest::RunTool("timeout 10 import -window root '" + std::string(folder) + "/" + name + ".png'");
}

// "Test by" chosen as a user chooses it: the combo opened with a click, the item taken with the keys.
// Gives when the choice was made (the Return that takes the item).
long long ChooseTestBy(QComboBox* agent, int index) {
    nvtest::XClick(Centre(agent));
    WaitUntil([agent] { return agent->view()->isVisible(); }, 5000);
    for (int i = agent->currentIndex(); i < index; ++i) nvtest::XKey("Down");
    for (int i = agent->currentIndex(); i > index; --i) nvtest::XKey("Up");
    const long long chosen = SteadyMs();
    nvtest::XKey("Return");
    WaitUntil([agent, index] { return agent->currentIndex() == index && !agent->view()->isVisible(); }, 5000);
    return chosen;
}

// A click on the arrow of a combo: its list is asked to drop down.
void ClickArrow(QComboBox* combo) {
    nvtest::XClick(combo->mapToGlobal(QPoint(combo->width() - 8, combo->height() / 2)));
}

}  // namespace

// The URL dialog's Get CRC, clicked on the virtual display, at a page followed by trailer lines without
// end: the fetch ends at the bound of header text within seconds, its message names it on the line under
// the error line ("Header too large: over 300 KB"), and the program's peak memory grows by a few MB at
// most, where the trailers would take it to GBs.
TEST(NorvanStartUnderX, GetCrcBesideEndlessTrailersSaysWhyAndKeepsItsMemory) {
    nvtest::VirtualDisplayForRuns display;
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    std::atomic<long long> sent{0};
    nvtest::FakeTcpServer pages([&sent](int fd) { ServeEndlessTrailers(fd, sent); });
    nvtest::FakeTcpServer tcp([](int) {});
    nvtest::TempHome home;
    const std::string list = home.File("pages.nvl");
    {
        std::vector<std::unique_ptr<nv::TCustomTest>> pageTests;
        auto url = std::make_unique<nv::TURLTest>();
        url->Title = "url";
        url->Disabled = true;
        url->Interval = 600.0 / nv::kSecsPerDay;
        url->Rec.URL = "http://127.0.0.1:" + std::to_string(pages.Port()) + "/trailers";
        url->Rec.CheckCRC = true;
        url->Rec.CRC = 77;
        pageTests.push_back(std::move(url));
        SaveListBesideTcp(list, tcp.Port(), std::move(pageTests));
    }
    nvtest::PrepareHome(home, ListRunSettings(list));
    nvtest::NorvanWindowRun run(home);
    run.Platform = "xcb";
    run.OnMainWindow = [](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        NoteActiveAndTcpRunning(w);
        driver.Then(OpenAdvanced("BitBtn1")).Then([](QWidget* w) {
            auto* d = qobject_cast<nv::TURLDlg*>(w);
            if (!d) return Note("url", "<not the URL dialog: " + w->windowTitle().toStdString() + ">");
            CloseEditorAfter(d);
            nvtest::ActivateOnDisplay(*d);
            Note("peakKbBefore", std::to_string(PeakResidentKb()));
            // The message comes in a loop of its own: a timer looks at it on the display, then accepts it.
            const long long clicked = SteadyMs();
            bool seen = false;
            QTimer watch;
            watch.setInterval(50);
            QObject::connect(&watch, &QTimer::timeout, [&seen, clicked] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (seen || !box || !box->isVisible()) return;
                seen = true;
                Note("messageMs", std::to_string(SteadyMs() - clicked));
                Note("peakKbAfter", std::to_string(PeakResidentKb()));
                QPointer<QMessageBox> shown = box;
                QTimer::singleShot(300, [shown] {
                    if (!shown) return;
                    nvtest::SaveShot(*shown, "url_get_crc_trailers");
                    Note("box", shown->text().toStdString());
                    shown->accept();
                });
            });
            watch.start();
            nvtest::XClick(Centre(d->GetCrcButton()));
            WaitUntil([&seen] { return seen; }, 60000);
            WaitUntil(
                [] {
                    const QWidget* modal = QApplication::activeModalWidget();
                    return !modal || !modal->inherits("QMessageBox");
                },
                5000);
            WaitUntil([d] { return d->GetCrcButton()->text() == "Get CRC"; }, 5000);
            Note("crc", d->CrcEdit()->text().toStdString());
            d->reject();
        });
        EditTest(w, "url");
    };
    const bool ended = run.Run({});
    for (const char* key : {"messageMs", "peakKbBefore", "peakKbAfter"})
        std::cout << key << " " << run.Note(key) << "\n";
    std::cout << "sent " << sent.load() << " bytes\n";
    ASSERT_NO_FATAL_FAILURE(ExpectRunStarted(run, ended));
    EXPECT_EQ(run.Note("box"), "Error: cannot retrieve data from URL: " + std::string("http://127.0.0.1:") +
                                   std::to_string(pages.Port()) + "/trailers\\r\\nHeader too large: over 300 KB");
    EXPECT_EQ(run.Note("crc"), "77");
    const std::string ms = run.Note("messageMs");
    ASSERT_NE(ms, "<none>");
    // The flood itself stops only after 10 s.
    EXPECT_LT(std::stoll(ms), 8000);
    const auto kb = [&run](const char* key) {
        const std::string value = run.Note(key);
        return value == "<none>" ? -1L : std::stol(value);
    };
    const long before = kb("peakKbBefore"), after = kb("peakKbAfter");
    EXPECT_GT(before, 0);
    EXPECT_LT(after - before, 64 * 1024) << "the program's memory grew with the trailers";
    EXPECT_LT(sent.load(), 16LL << 20);
    RecordProperty("get_crc_message_ms", ms);
    RecordProperty("get_crc_peak_growth_kb", std::to_string(after - before));
    RecordProperty("get_crc_sent_bytes", std::to_string(sent.load()));
}

// The lists of the test editor read from an agent that takes the connection and never answers (its
// time-out 10 s), one editor after another in a run beside a TCP test of 1 s: the drive list when the
// drive page's "Test by" becomes the agent, and the lists of processes, services, event logs and event
// sources when they are dropped down with the agent chosen. The TCP test's next result follows the
// choice within its interval and two more come while the list is read, the dialog shows the busy cursor
// and a click into another field takes the focus, and the list stays shut. Choosing this computer in
// "Test by" drops the read at once (the drive page then lists this computer's drives); the read again,
// Escape closes the editor under it. No message of any of them comes, also once their workers have
// ended (the agent's "Error: Cannot read data" would).
TEST(NorvanStartUnderX, ListsReadFromAnAgentWaitBesideTheWindowAndAreDropped) {
    nvtest::VirtualDisplayForRuns display;
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    nvtest::FakeTcpServer tcp([](int) {});
    SilentTcpServer silentAgent;
    nvtest::TempHome home;
    nv::TOxaList agents;
    AddSilentAgent(agents, silentAgent, 10000);
    const int32_t agentId = agents.Item(0)->ID;
    struct Case {
        const char* key;
        int method;
        const char* list;   // the combo dropped down; null: the drive list, read when the agent is chosen
        const char* field;  // a field of the page that a click focuses
    };
    const std::vector<Case> cases = {
        {"drives", 3, nullptr, "DriveMinSpaceEdit"},
        {"processes", 16, "prProcCombo", "prMinCountEdit"},
        {"services", 17, "srvServiceCombo", "srvCompCombo"},
        {"eventLogs", 19, "LogFilesCombo", "LogCompCombo"},
        {"eventSources", 19, "LogSourceCombo", "LogCompCombo"},
    };
    const std::string list = home.File("lists.nvl");
    {
        std::vector<std::unique_ptr<nv::TCustomTest>> edited;
        for (const Case& c : cases) {
            auto t = nv::CreateTestByMethod(c.method);
            t->Title = c.key;
            t->Disabled = true;
            t->Interval = 600.0 / nv::kSecsPerDay;
            // The drive test starts on this computer: the user chooses the agent.
            t->AgentId = c.list ? agentId : -1;
            edited.push_back(std::move(t));
        }
        SaveListBesideTcp(list, tcp.Port(), std::move(edited));
    }
    nvtest::PrepareHome(home, ListRunSettings(list));
    // In place of the sample agents the program folder was given.
    agents.SaveToFile(home.File("agents.lst"));
    nvtest::NorvanWindowRun run(home);
    const bool ended = RunRequest(run, [&cases](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        for (const Case& c : cases) {
            const std::string key = c.key;
            const QString listName = c.list ? c.list : "";
            const QString fieldName = c.field;
            driver.Then([key, listName, fieldName](QWidget* d) {
                auto* dialog = qobject_cast<QDialog*>(d);
                auto* agent = d->findChild<QComboBox*>("AgentCombo");
                auto* drives = d->findChild<QComboBox*>("DriveCombo");
                auto* combo = listName.isEmpty() ? nullptr : d->findChild<QComboBox*>(listName);
                QWidget* field = d->findChild<QWidget*>(fieldName);
                if (!dialog || !agent || !field || (listName.isEmpty() ? !drives : !combo)) {
                    Note(key + ".during", "<no agent combo, list or field>");
                    if (dialog) dialog->reject();
                    return;
                }
                nvtest::ActivateOnDisplay(*d);
                // The event sources: the log is chosen first.
                if (combo && listName == "LogSourceCombo") {
                    auto* log = d->findChild<QComboBox*>("LogFilesCombo");
                    RetypeField(log->lineEdit(), "System");
                }
                // Gives when the list was asked for.
                const auto ask = [agent, combo] {
                    if (!combo) return ChooseTestBy(agent, 1);
                    const long long clicked = SteadyMs();
                    ClickArrow(combo);
                    return clicked;
                };
                const int before = TcpRuns();
                const long long chosen = ask();
                WaitUntil([before] { return TcpRuns() > before; }, 60000);
                Note(key + ".nextResultMs", std::to_string(SteadyMs() - chosen));
                const int at = TcpRuns();
                WaitUntil([at] { return TcpRuns() >= at + 2; }, 10000);
                std::string during = BusyCursorOn(d) ? "busy cursor" : "normal cursor";
                during += TcpRuns() >= at + 2 ? ", tests go on" : ", tests stopped";
                nvtest::XClick(Centre(field));
                WaitUntil([field] { return field->hasFocus() || field->isAncestorOf(QApplication::focusWidget()); },
                          5000);
                const bool focused = field->hasFocus() || field->isAncestorOf(QApplication::focusWidget());
                during += focused ? ", a click acts" : ", a click does nothing";
                if (combo) during += combo->view()->isVisible() ? ", list open" : ", list shut";
                Note(key + ".during", during);
                SaveScreen(key + "_reading");

                // Another source: this computer, whose lists come at once.
                const long long dropped = ChooseTestBy(agent, 0);
                WaitUntil([d] { return !BusyCursorOn(d); }, 10000);
                Note(key + ".dropMs", std::to_string(SteadyMs() - dropped));
                std::string after = BusyCursorOn(d) ? "busy cursor" : "normal cursor";
                if (!combo)
                    after += drives->count() > 0 && drives->itemText(0).startsWith("C:")
                                 ? ", this computer's drives"
                                 : ", drives " + drives->itemText(0).toStdString();
                Note(key + ".after", after);

                // Again, and the editor closed with Escape while the list is read.
                if (combo) ChooseTestBy(agent, 1);
                ask();
                WaitUntil([d] { return BusyCursorOn(d); }, 5000);
                Note(key + ".again", BusyCursorOn(d) ? "busy cursor" : "normal cursor");
                nvtest::ActivateOnDisplay(*d);
                nvtest::XKey("Escape");
                WaitUntil([d] { return !d->isVisible(); }, 5000);
                Note(key + ".escape", d->isVisible() ? "open" : "closed");
            });
            EditTest(w, c.key);
        }
    });
    // Flushed at once: a run forks the test process, and a buffer left unflushed would be written twice.
    for (const Case& c : cases)
        std::cout << c.key << ".nextResultMs " << run.Note(std::string(c.key) + ".nextResultMs") << ", dropMs "
                  << run.Note(std::string(c.key) + ".dropMs") << std::endl;
    std::cout << "messages: " << run.Note("box") << std::endl;
    ASSERT_NO_FATAL_FAILURE(ExpectRunStarted(run, ended));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string k = c.key;
        const std::string next = run.Note(k + ".nextResultMs");
        ASSERT_NE(next, "<none>");
        EXPECT_LT(std::stoll(next), 8000);
        EXPECT_EQ(run.Note(k + ".during"),
                  std::string("busy cursor, tests go on, a click acts") + (c.list ? ", list shut" : ""));
        EXPECT_LT(std::stoll(run.Note(k + ".dropMs")), 5000);
        EXPECT_EQ(run.Note(k + ".after"), std::string("normal cursor") + (c.list ? "" : ", this computer's drives"));
        EXPECT_EQ(run.Note(k + ".again"), "busy cursor");
        EXPECT_EQ(run.Note(k + ".escape"), "closed");
    }
    // Each read reached the agent: two per list.
    EXPECT_GE(silentAgent.Connections(), 2 * static_cast<int>(cases.size()));
    EXPECT_EQ(run.Note("workersEnded"), "yes");
    EXPECT_EQ(run.Note("box"), "<none>");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
}

namespace {

// In the child: the entries of one of this process's /proc folders (threads: "task", descriptors: "fd").
int ProcEntries(const char* folder) {
    int n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(std::string("/proc/self/") + folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++n;
    return n;
}

}  // namespace

// 200 openings of a drive test's editor whose "Test by" is an agent that takes the connection and never
// answers (its time-out two minutes), each opened with Enter on the test's row and closed with Escape
// while the editor reads the agent's drives under the busy cursor. Every close drops its read, which
// ends soon: 3 s after the last close the monitor holds the threads and descriptors it had before the
// first (a few more at most), no read is left running, and the agent saw each connection go. No message
// of any read comes, and the program quits at once.
TEST(NorvanStartUnderX, TwoHundredEditorsClosedOnASilentAgentLeaveNoThreadsOrSocketsBehind) {
    nvtest::VirtualDisplayForRuns display;
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    constexpr int kOpenings = 200;
    nvtest::FakeTcpServer tcp([](int) {});
    SilentTcpServer silentAgent;
    nvtest::TempHome home;
    nv::TOxaList agents;
    AddSilentAgent(agents, silentAgent, 120000);
    const std::string list = home.File("drives.nvl");
    {
        std::vector<std::unique_ptr<nv::TCustomTest>> others;
        auto t = nv::CreateTestByMethod(3);
        t->Title = "drives";
        t->Disabled = true;
        t->Interval = 600.0 / nv::kSecsPerDay;
        t->AgentId = agents.Item(0)->ID;
        others.push_back(std::move(t));
        SaveListBesideTcp(list, tcp.Port(), std::move(others));
    }
    nvtest::PrepareHome(home, ListRunSettings(list));
    agents.SaveToFile(home.File("agents.lst"));
    nvtest::NorvanWindowRun run(home);
    run.Platform = "xcb";
    run.TimeLimitSeconds = 300;
    run.OnMainWindow = [](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        BoxWatch boxes;
        NoteActiveAndTcpRunning(w);
        // The drive test's row chosen with a click; Enter on it opens its editor from then on.
        nvtest::SelectTest(w, "drives");
        const auto figures = [](const std::string& when) {
            Note("threads." + when, std::to_string(ProcEntries("task")));
            Note("fds." + when, std::to_string(ProcEntries("fd")));
        };
        figures("start");
        auto busy = std::make_shared<int>(0);
        auto closed = std::make_shared<int>(0);
        const long long began = SteadyMs();
        for (int i = 0; i < kOpenings; ++i) {
            driver.Then([busy, closed](QWidget* d) {
                // The drive list is read from the agent once the editor shows.
                if (WaitUntil([d] { return BusyCursorOn(d); }, 5000)) ++*busy;
                nvtest::ActivateOnDisplay(*d);
                nvtest::XKey("Escape");
                if (WaitUntil([d] { return !d->isVisible(); }, 5000)) ++*closed;
            });
            if (!w.isActiveWindow()) nvtest::ActivateOnDisplay(w);
            nvtest::XKey("Return");
            if (!WaitUntil([&driver] { return driver.Done() && !QApplication::activeModalWidget(); }, 10000)) break;
            Note("opened", std::to_string(i + 1) + " in " + std::to_string(SteadyMs() - began) + " ms");
        }
        Note("openingsMs", std::to_string(SteadyMs() - began));
        Note("busy", std::to_string(*busy));
        Note("closed", std::to_string(*closed));
        figures("after");
        WaitUntil([] { return false; }, 3000);
        figures("later");
        Note("readsRunning", std::to_string(nv::ProcessWorkers().Running()));
        Note("quitAt", std::to_string(SteadyMs()));
    };
    const bool ended = run.Run({});
    const long long quitMs = SteadyMs() - (run.Note("quitAt") == "<none>" ? SteadyMs() : std::stoll(run.Note("quitAt")));
    // Flushed at once: a run forks the test process, and a buffer left unflushed would be written twice.
    for (const char* key : {"threads.start", "threads.after", "threads.later", "fds.start", "fds.after", "fds.later",
                            "opened", "openingsMs", "busy", "closed", "readsRunning"})
        std::cout << key << " " << run.Note(key) << std::endl;
    std::cout << "agent connections " << silentAgent.Connections() << ", quit " << quitMs << " ms" << std::endl;
    ASSERT_NO_FATAL_FAILURE(ExpectRunStarted(run, ended));
    EXPECT_EQ(run.Note("busy"), std::to_string(kOpenings));
    EXPECT_EQ(run.Note("closed"), std::to_string(kOpenings));
    const auto figure = [&run](const std::string& key) {
        const std::string v = run.Note(key);
        return v == "<none>" ? -1 : std::stoi(v);
    };
    ASSERT_GT(figure("threads.start"), 0);
    ASSERT_GT(figure("fds.start"), 0);
    EXPECT_LE(figure("threads.later"), figure("threads.start") + 5);
    EXPECT_LE(figure("fds.later"), figure("fds.start") + 5);
    EXPECT_EQ(run.Note("readsRunning"), "0");
    // Each read reached the agent, which takes the next connection only once the one before has gone.
    EXPECT_GE(silentAgent.Connections(), kOpenings);
    EXPECT_LT(quitMs, 20000);
    EXPECT_EQ(run.Note("box"), "<none>");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
    RecordProperty("threads_start_after_later", run.Note("threads.start") + " " + run.Note("threads.after") + " " +
                                                    run.Note("threads.later"));
    RecordProperty("fds_start_after_later",
                   run.Note("fds.start") + " " + run.Note("fds.after") + " " + run.Note("fds.later"));
}

namespace {

// A share test's "..." with its share at a silent server: the browser shows at once with that computer
// chosen under the busy cursor while the computer's shares are read beside the window, the TCP test
// goes on, a click into the computer box takes the focus, and Escape closes the browser at once with the
// field unchanged. No message comes, also once the read's worker has ended.
TEST(NorvanStartUnderX, ShareBrowserOpenedOnASilentServerShowsAtOnceAndCloses) {
    nvtest::VirtualDisplayForRuns display;
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    nvtest::FakeTcpServer tcp([](int) {});
    SilentTcpServer silentShare;
    nvtest::TempHome home;
    const std::string host = "127.0.0.1:" + std::to_string(silentShare.Port());
    const std::string unc = "\\\\" + host + "\\data\\logs";
    const std::string list = home.File("share.nvl");
    {
        std::vector<std::unique_ptr<nv::TCustomTest>> others;
        auto t = nv::CreateTestByMethod(10);
        t->Title = "share";
        t->Disabled = true;
        t->Interval = 600.0 / nv::kSecsPerDay;
        nv::TRecordView r = t->Params();
        r.SetText(static_cast<size_t>(r.Desc().IndexOf("UNC")), unc);
        others.push_back(std::move(t));
        SaveListBesideTcp(list, tcp.Port(), std::move(others));
    }
    nvtest::PrepareHome(home, ListRunSettings(list));
    nvtest::NorvanWindowRun run(home);
    const bool ended = RunRequest(run, [host](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        driver.Then([host](QWidget* d) {
            auto* browse = d->findChild<QPushButton*>("UNCBrowseBtn");
            auto* combo = d->findChild<QComboBox*>("UNCcombo");
            if (!browse || !combo) {
                Note("share.during", "<no browse button or field>");
                return qobject_cast<QDialog*>(d)->reject();
            }
            const QString before = combo->currentText();
            nvtest::ActivateOnDisplay(*d);
            auto clicked = std::make_shared<long long>(0);
            auto done = std::make_shared<bool>(false);
            // The editor's own step is still running: a driver of its own answers the browser.
            nvtest::ModalDriver inner;
            inner.Then([clicked, done, host](QWidget* b) {
                Note("share.shownMs", std::to_string(SteadyMs() - *clicked));
                nvtest::ActivateOnDisplay(*b);
                auto* tree = b->findChild<QTreeWidget*>("NetworkTree");
                auto* edit = b->findChild<QLineEdit*>("HostEdit");
                if (!tree || !edit) {
                    Note("share.during", "<no tree or computer box>");
                    *done = true;
                    return qobject_cast<QDialog*>(b)->reject();
                }
                const int at = TcpRuns();
                WaitUntil([at] { return TcpRuns() >= at + 2; }, 10000);
                std::string during = BusyCursorOn(b) ? "busy cursor" : "normal cursor";
                during += tree->currentItem() && tree->currentItem()->text(0).toStdString() == host
                              ? ", computer chosen"
                              : ", computer not chosen";
                during += TcpRuns() >= at + 2 ? ", tests go on" : ", tests stopped";
                nvtest::XClick(Centre(edit));
                WaitUntil([edit] { return edit->hasFocus(); }, 5000);
                during += edit->hasFocus() ? ", a click acts" : ", a click does nothing";
                Note("share.during", during);
                SaveScreen("share_browser_reading");
                const long long escape = SteadyMs();
                nvtest::XKey("Escape");
                WaitUntil([b] { return !b->isVisible(); }, 5000);
                Note("share.closeMs", std::to_string(SteadyMs() - escape));
                *done = true;
            });
            *clicked = SteadyMs();
            nvtest::XClick(Centre(browse));
            WaitUntil([done] { return *done; }, 30000);
            Note("share.field", combo->currentText() == before ? "unchanged" : combo->currentText().toStdString());
            nvtest::ActivateOnDisplay(*d);
            nvtest::XKey("Escape");
            WaitUntil([d] { return !d->isVisible(); }, 5000);
        });
        EditTest(w, "share");
    });
    std::cout << "share.shownMs " << run.Note("share.shownMs") << ", closeMs " << run.Note("share.closeMs")
              << std::endl;
    std::cout << "messages: " << run.Note("box") << std::endl;
    ASSERT_NO_FATAL_FAILURE(ExpectRunStarted(run, ended));
    const std::string shown = run.Note("share.shownMs");
    ASSERT_NE(shown, "<none>");
    EXPECT_LT(std::stoll(shown), 8000);
    EXPECT_EQ(run.Note("share.during"), "busy cursor, computer chosen, tests go on, a click acts");
    EXPECT_LT(std::stoll(run.Note("share.closeMs")), 5000);
    EXPECT_EQ(run.Note("share.field"), "unchanged");
    EXPECT_GE(silentShare.Connections(), 1);  // the read reached the server
    EXPECT_EQ(run.Note("workersEnded"), "yes");
    EXPECT_EQ(run.Note("box"), "<none>");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
}

// The log viewer opened from the View menu with real clicks, a name typed into its field with real keys
// and Return: a FIFO that no writer opens and /dev/zero are each named "not a regular file" in the box
// at once, the 1 s TCP test goes on while the box is up, Return closes it, and the common log typed next
// loads. (Should the viewer wait on the FIFO, the run ends by its time limit and notes nothing of it.)
TEST(NorvanStartUnderX, LogViewerNamesAFifoOrADeviceNotARegularFileAndTheTestsGoOn) {
    nvtest::VirtualDisplayForRuns display;
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    nvtest::FakeTcpServer tcp([](int) {});
    nvtest::TempHome home;
    const std::string list = home.File("viewer.nvl");
    SaveListBesideTcp(list, tcp.Port());
    const std::string common = home.File("common.txt"), fifo = home.File("pipe.txt");
    std::ofstream(common) << "[15/03/2026 14:05:09]\t\tearlier\tOk\t1 ms\tTCP\r\n";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    nvtest::PrepareHome(home, ListRunSettings(list, {{"Norvan", "LogNameMethod", "0"},
                                                     {"Norvan", "LogFormat", "1"},
                                                     {"Norvan", "LogFileName", common},
                                                     {"LogViewers", "TextViewerMode", "0"}}));
    nvtest::NorvanWindowRun run(home);
    run.Platform = "xcb";
    run.OnMainWindow = [common, fifo](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        NoteActiveAndTcpRunning(w);
        Note("menu", nvtest::ClickMenuItem(*w.menuBar(), "View1", "Viewlog1") ? "yes" : "no");
        nv::ui::TTxtLogViewer& viewer = w.MoreCommands().LogViewer();
        WaitUntil([&viewer] { return viewer.isVisible() && viewer.Model().rowCount() > 0; }, 10000);
        Note("common.rows", viewer.Model().rowCount() > 0 ? "loaded" : "none");
        for (const auto& [key, name] : {std::pair<std::string, std::string>{"fifo", fifo}, {"zero", "/dev/zero"}}) {
            driver.Then([key = key](QWidget* box) {
                auto* message = qobject_cast<QMessageBox*>(box);
                Note(key + ".box", message ? message->text().toStdString() : "<" + box->windowTitle().toStdString() + ">");
                const int at = TcpRuns();
                WaitUntil([at] { return TcpRuns() >= at + 2; }, 15000);
                Note(key + ".underTheBox", TcpRuns() >= at + 2 ? "tests go on" : "tests stopped");
                SaveScreen("log_viewer_" + key);
                nvtest::ActivateOnDisplay(*box);
                nvtest::XKey("Return");
                WaitUntil([box] { return !box->isVisible(); }, 5000);
                Note(key + ".closed", box->isVisible() ? "open" : "closed");
            });
            nvtest::ActivateOnDisplay(viewer);
            RetypeField(viewer.LogFileEdit(), name);
            nvtest::XKey("Return");
            WaitUntil([&driver] { return driver.Done() && !QApplication::activeModalWidget(); }, 30000);
            Note(key + ".rows", std::to_string(viewer.Model().rowCount()));
        }
        const int before = TcpRuns();
        nvtest::ActivateOnDisplay(viewer);
        RetypeField(viewer.LogFileEdit(), common);
        nvtest::XKey("Return");
        WaitUntil([&viewer] { return viewer.Model().rowCount() > 0; }, 10000);
        Note("after.rows", viewer.Model().rowCount() > 0 ? "loaded" : "none");
        WaitUntil([before] { return TcpRuns() >= before + 2; }, 15000);
        Note("after.tests", TcpRuns() >= before + 2 ? "tests go on" : "tests stopped");
        SaveScreen("log_viewer_after");
        viewer.close();
    };
    const bool ended = run.Run({});
    ASSERT_NO_FATAL_FAILURE(ExpectRunStarted(run, ended));
    EXPECT_EQ(run.Note("menu"), "yes");
    EXPECT_EQ(run.Note("common.rows"), "loaded");
    for (const auto& [key, name] : {std::pair<std::string, std::string>{"fifo", fifo}, {"zero", "/dev/zero"}}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(run.Note(key + ".box"), "File \"" + name + "\" is not a regular file");
        EXPECT_EQ(run.Note(key + ".underTheBox"), "tests go on");
        EXPECT_EQ(run.Note(key + ".closed"), "closed");
        EXPECT_EQ(run.Note(key + ".rows"), "0");
    }
    EXPECT_EQ(run.Note("after.rows"), "loaded");
    EXPECT_EQ(run.Note("after.tests"), "tests go on");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
}

}  // namespace
