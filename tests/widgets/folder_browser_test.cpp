// The folder browser: local roots through Qt's folder dialog, the network root against a Samba server
// on loopback with smbclient's listing of the same server as the verdict.
#include "widgets/folder_browser.h"
#include "widgets/network_browser.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <regex>
#include <sstream>

#include "core/base/system_helpers.h"
#include "engine/cycle/synchronize.h"
#include "engine/probes/share_access.h"
#include "tests/support/modal_driver.h"
#include "tests/support/qt_wait.h"
#include "tests/support/qt_app.h"
#include "tests/support/child_process.h"
#include "tests/support/samba_server.h"
#include "tests/support/silent_peer.h"
#include "tests/support/temp_home.h"

using namespace nv;
using namespace nvtest;

namespace {

namespace fs = std::filesystem;

QPushButton* OkButton(QWidget* w) { return w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok); }

std::vector<std::string> Children(QTreeWidgetItem* item) {
    std::vector<std::string> names;
    for (int i = 0; i < item->childCount(); ++i) names.push_back(item->child(i)->text(0).toStdString());
    std::sort(names.begin(), names.end());
    return names;
}

// Waits until the level below item has been read: its only child is no longer the empty stand-in.
bool LevelRead(QTreeWidgetItem* item) {
    return ProcessEventsUntil(
        [item] { return !(item->childCount() == 1 && item->child(0)->text(0).isEmpty()); }, 30000);
}

QTreeWidgetItem* Child(QTreeWidgetItem* item, const std::string& name) {
    for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->text(0).toStdString() == name) return item->child(i);
    return nullptr;
}

TEST(FolderBrowser, LocalFolderStartsSelectedAndComesBack) {
    QtApp();
    TempHome home;
    fs::create_directories(home.File("with blank/sub"));
    QWidget owner;
    owner.setWindowTitle("Owner");
    TBrowseForFolder browser(&owner);
    EXPECT_EQ(browser.Caption, "Select Folder");
    EXPECT_EQ(browser.StatusText, "Plase select folder");
    browser.Root = bl_PERSONAL;
    browser.FolderName = home.File("with blank");

    ModalDriver driver;
    driver.Then([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->parentWidget(), &owner);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        EXPECT_EQ(dialog->directory().absolutePath().toStdString(), home.Path());
        SaveShot(*dialog, "folder_browser_local");
        static_cast<QDialog*>(dialog)->accept();
    });
    ASSERT_TRUE(browser.Execute());
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(browser.FolderName, home.File("with blank"));
    EXPECT_EQ(browser.DisplayName, "with blank");
}

TEST(FolderBrowser, EmptyStartHasNoSelectionAndCancelChangesNothing) {
    QtApp();
    TempHome home;
    fs::create_directories(home.File("a"));
    TBrowseForFolder browser;
    browser.Root = bl_CUSTOM;
    browser.CustomRoot = home.Path();
    browser.FolderName = "";
    browser.DisplayName = "before";
    ModalDriver driver;
    driver.Then([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->directory().absolutePath().toStdString(), home.Path());
        auto* list = dialog->findChild<QListView*>("listView");
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->selectionModel()->selectedIndexes().isEmpty());
        static_cast<QDialog*>(dialog)->reject();
    });
    EXPECT_FALSE(browser.Execute());
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(browser.FolderName, "");
    EXPECT_EQ(browser.DisplayName, "before");
}

TEST(FolderBrowser, RootsAreTheXdgFolders) {
    TempHome home;
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = oldConfig ? oldConfig : "";
    ::setenv("XDG_CONFIG_HOME", home.File("cfg").c_str(), 1);
    EXPECT_EQ(BrowseRootFolder(bl_STARTUP, ""), home.File("cfg") + "/autostart/");
    EXPECT_EQ(BrowseRootFolder(bl_APPDATA, ""), home.File("cfg") + "/");
    EXPECT_EQ(BrowseRootFolder(bl_STANDART, ""), "/");
    EXPECT_EQ(BrowseRootFolder(bl_CUSTOM, "/srv/x"), "/srv/x/");
    EXPECT_EQ(BrowseRootFolder(bl_NETWORK, ""), "");
    EXPECT_EQ(BrowseRootFolder(bl_NETHOOD, ""), "");
    if (oldConfig) ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
}

class NetworkBrowser : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!SambaServer::Unavailable().empty()) return;
        server_ = new SambaServer({"more"});
        server_->File("top.txt", "t");
        server_->File("logs/a.log", "a");
        server_->File("logs/deep/b.log", "b");
        server_->File("Program Files 100%/x.txt", "x");
        server_->ShareFile("more", "reports/r.txt", "r");
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (const auto why = SambaServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
        ASSERT_NE(server_, nullptr);
        QtApp();
        ConnectNetResource(server_->SharePath(), server_->User(), server_->Password());
    }
    void TearDown() override { ForgetNetResources(); }

    std::string Host() const { return "127.0.0.1:" + std::to_string(server_->Port()); }
    // smbclient's own listing: the disk shares of the server, or the folders of a share.
    std::vector<std::string> SmbclientShares() const {
        const auto r = RunProgram({"/usr/bin/smbclient", "-L", "//127.0.0.1", "-p", std::to_string(server_->Port()),
                                   "-U", server_->User() + "%" + server_->Password(), "-g"});
        EXPECT_EQ(r.ExitCode, 0) << r.Output;
        std::vector<std::string> shares;
        std::istringstream in(r.Output);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("Disk|", 0) == 0) shares.push_back(line.substr(5, line.find('|', 5) - 5));
        std::sort(shares.begin(), shares.end());
        return shares;
    }
    std::vector<std::string> SmbclientFolders(const std::string& share, const std::string& folder) const {
        const auto r = RunProgram({"/usr/bin/smbclient", "//127.0.0.1/" + share, "-p", std::to_string(server_->Port()),
                                   "-U", server_->User() + "%" + server_->Password(), "-c",
                                   "ls \"" + folder + "\\*\""});
        EXPECT_EQ(r.ExitCode, 0) << r.Output;
        std::vector<std::string> folders;
        const std::regex entry(R"(^  (.*?)\s+([A-Z]+)\s+\d+\s+\w{3} \w{3} .*)");
        std::istringstream in(r.Output);
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (std::regex_match(line, m, entry) && m[2].str().find('D') != std::string::npos && m[1] != "." &&
                m[1] != "..")
                folders.push_back(m[1]);
        }
        std::sort(folders.begin(), folders.end());
        return folders;
    }

    static SambaServer* server_;
};

SambaServer* NetworkBrowser::server_ = nullptr;

TEST_F(NetworkBrowser, TypedHostListsSharesAndFoldersAsSmbclientDoes) {
    if (!HaveProgram("/usr/bin/smbclient")) GTEST_SKIP() << "smbclient missing";
    const auto shares = SmbclientShares();
    ASSERT_EQ(shares, (std::vector<std::string>{"data", "more"}));
    const auto dataFolders = SmbclientFolders("data", "");
    ASSERT_EQ(dataFolders, (std::vector<std::string>{"Program Files 100%", "logs"}));
    const auto logsFolders = SmbclientFolders("data", "logs");
    ASSERT_EQ(logsFolders, (std::vector<std::string>{"deep"}));

    QWidget owner;
    TBrowseForFolder browser(&owner);
    browser.Caption = "Select Folder";
    browser.Flags = bf_ReturnOnlyFSDIRS;
    browser.Root = bl_NETWORK;
    browser.FolderName = "";
    ModalDriver driver;
    driver.Then([&](QWidget* w) {
        EXPECT_EQ(w->windowTitle().toStdString(), "Select Folder");
        EXPECT_EQ(w->findChild<QLabel*>("StatusLabel")->text().toStdString(), "Plase select folder");
        auto* tree = w->findChild<QTreeWidget*>("NetworkTree");
        EXPECT_TRUE(tree->selectedItems().isEmpty());  // no start selection
        EXPECT_FALSE(OkButton(w)->isEnabled());
        auto* host = w->findChild<QLineEdit*>("HostEdit");
        host->setText(QString::fromStdString(Host()));
        // Return opens the computer; a computer is no folder, so the browser stays open.
        QTest::keyClick(host, Qt::Key_Return);
        ASSERT_TRUE(w->isVisible());
        QTreeWidgetItem* server = tree->currentItem();
        ASSERT_NE(server, nullptr);
        EXPECT_EQ(server->text(0).toStdString(), Host());
        EXPECT_FALSE(OkButton(w)->isEnabled());
        // Each level is read beside the window, under its busy cursor.
        EXPECT_EQ(w->cursor().shape(), Qt::BusyCursor);
        ASSERT_TRUE(LevelRead(server));
        EXPECT_NE(w->cursor().shape(), Qt::BusyCursor);
        EXPECT_EQ(Children(server), shares);
        QTreeWidgetItem* data = Child(server, "data");
        ASSERT_NE(data, nullptr);
        data->setExpanded(true);
        ASSERT_TRUE(LevelRead(data));
        EXPECT_EQ(Children(data), dataFolders);  // folders only, no files
        QTreeWidgetItem* logs = Child(data, "logs");
        ASSERT_NE(logs, nullptr);
        logs->setExpanded(true);
        ASSERT_TRUE(LevelRead(logs));
        EXPECT_EQ(Children(logs), logsFolders);
        tree->setCurrentItem(Child(logs, "deep"));
        EXPECT_TRUE(OkButton(w)->isEnabled());
        SaveShot(*w, "folder_browser_network");
        OkButton(w)->click();
    });
    ASSERT_TRUE(browser.Execute());
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(browser.FolderName, "\\\\" + Host() + "\\data\\logs\\deep");
    EXPECT_EQ(browser.DisplayName, "deep");
}

TEST_F(NetworkBrowser, StartSelectionAndComputerChoice) {
    TBrowseForFolder browser;
    browser.Flags = bf_ReturnOnlyFSDIRS;
    browser.Root = bl_NETWORK;
    browser.FolderName = "\\\\" + Host() + "\\more\\reports";
    {  // the first driver must be gone before the second browser opens
        ModalDriver driver;
        driver.Then([&](QWidget* w) {
            auto* tree = w->findChild<QTreeWidget*>("NetworkTree");
            // The levels down to the path are read after the browser shows.
            ProcessEventsUntil(
                [tree] { return tree->currentItem() && tree->currentItem()->text(0) == "reports"; }, 30000);
            ASSERT_NE(tree->currentItem(), nullptr);
            EXPECT_EQ(tree->currentItem()->text(0).toStdString(), "reports");
            EXPECT_NE(w->cursor().shape(), Qt::BusyCursor);
            EXPECT_TRUE(OkButton(w)->isEnabled());
            qobject_cast<QDialog*>(w)->reject();
        });
        EXPECT_FALSE(browser.Execute());
        EXPECT_EQ(browser.FolderName, "\\\\" + Host() + "\\more\\reports");  // unchanged
    }

    TBrowseForFolder comp;
    comp.Caption = "Select computer";
    comp.StatusText = "Plase select computer";
    comp.Flags = bf_BrowseForComputer;
    comp.Root = bl_NETWORK;
    ModalDriver driver2;
    driver2.Then([&](QWidget* w) {
        EXPECT_EQ(w->windowTitle().toStdString(), "Select computer");
        auto* host = w->findChild<QLineEdit*>("HostEdit");
        host->setText(QString::fromStdString("\\\\" + Host()));
        w->findChild<QPushButton*>("GoButton")->click();
        auto* tree = w->findChild<QTreeWidget*>("NetworkTree");
        ASSERT_NE(tree->currentItem(), nullptr);
        EXPECT_EQ(tree->currentItem()->childCount(), 0);  // computers are not opened
        EXPECT_TRUE(OkButton(w)->isEnabled());
        SaveShot(*w, "computer_browser");
        OkButton(w)->click();
    });
    ASSERT_TRUE(comp.Execute());
    EXPECT_EQ(comp.DisplayName, Host());
    EXPECT_EQ(comp.FolderName, "");
}

// A start path is walked level by level beside the window; the last item found ends selected, with the
// levels above it open and the last one shut, and the end tells whether the whole path was there.
TEST_F(NetworkBrowser, StartPathsEndWithTheLastItemFoundSelected) {
    const std::string top = "\\\\" + Host();
    struct Case {
        std::string path;
        std::vector<std::string> selected;  // the names from the computer down to the selected item
        bool found;
    };
    const std::vector<Case> cases = {
        {top + "\\data\\logs\\deep", {Host(), "data", "logs", "deep"}, true},
        {top + "/DATA/Logs", {Host(), "data", "logs"}, true},  // any case, either slash
        {top + "\\more", {Host(), "more"}, true},
        {top, {Host()}, true},
        {top + "\\data\\nothere\\deep", {Host(), "data"}, false},
        {top + "\\noshare", {Host()}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        TNetworkBrowser browser(nullptr, "Select Folder", "", false, true, false);
        browser.show();
        std::vector<bool> ends;
        QObject::connect(&browser, &TNetworkBrowser::PathOpened, [&ends](bool found) { ends.push_back(found); });
        ASSERT_TRUE(browser.SelectPath(c.path));
        // The computer is chosen while its shares are read.
        auto* tree = browser.findChild<QTreeWidget*>("NetworkTree");
        ASSERT_NE(tree->currentItem(), nullptr);
        EXPECT_EQ(tree->currentItem()->text(0).toStdString(), Host());
        if (c.selected.size() > 1) {
            EXPECT_EQ(browser.cursor().shape(), Qt::BusyCursor);
        }
        ASSERT_TRUE(ProcessEventsUntil([&ends] { return !ends.empty(); }, 30000));
        EXPECT_EQ(ends, std::vector<bool>{c.found});
        // A computer alone ends its walk at once; its shares come after.
        EXPECT_TRUE(ProcessEventsUntil([&browser] { return browser.cursor().shape() != Qt::BusyCursor; }, 30000));
        std::vector<std::string> chain;
        for (QTreeWidgetItem* i = tree->currentItem(); i; i = i->parent()) {
            chain.insert(chain.begin(), i->text(0).toStdString());
            // The levels above the selected item are open; the selected one is not opened.
            EXPECT_EQ(i->isExpanded(), i != tree->currentItem() || !c.found || c.selected.size() == 1) << chain[0];
        }
        EXPECT_EQ(chain, c.selected);
        EXPECT_EQ(browser.ChosenName(), c.selected.back());
    }
    // Not a share path: nothing is opened.
    TNetworkBrowser browser(nullptr, "Select Folder", "", false, true, false);
    EXPECT_FALSE(browser.SelectPath("/home/x"));
    EXPECT_EQ(browser.findChild<QTreeWidget*>("NetworkTree")->topLevelItemCount(), 1);
}

TEST_F(NetworkBrowser, RefusedServerShowsTheReason) {
    ForgetNetResources();  // no account for the server: the guest is refused
    TBrowseForFolder browser;
    browser.Root = bl_NETWORK;
    ModalDriver driver;
    driver.Then([&](QWidget* w) {
        auto* host = w->findChild<QLineEdit*>("HostEdit");
        host->setText(QString::fromStdString(Host()));
        w->findChild<QPushButton*>("GoButton")->click();
        QTreeWidgetItem* server = w->findChild<QTreeWidget*>("NetworkTree")->currentItem();
        ASSERT_NE(server, nullptr);
        ASSERT_TRUE(LevelRead(server));
        ASSERT_EQ(server->childCount(), 1);
        // The library's reason in place of the shares.
        EXPECT_FALSE(server->child(0)->text(0).isEmpty());
        EXPECT_FALSE(server->child(0)->flags() & Qt::ItemIsSelectable);
        qobject_cast<QDialog*>(w)->reject();
    });
    EXPECT_FALSE(browser.Execute());
}

// A server that takes the connection and never answers (the share library waits its 20 s): the Go
// returns at once with the browser under the busy cursor and the level unread, and the browser closes
// at once; the read, ended when the server goes, finds no browser to fill.
TEST(NetworkBrowserBeside, ASilentServerIsReadBesideTheWindowAndClosingDropsIt) {
    QtApp();
    SilentPeer silent;
    ASSERT_TRUE(silent.Ok());
    TBrowseForFolder browser;
    browser.Root = bl_NETWORK;
    std::string seen;
    {
        ModalDriver driver;
        driver.Then([&](QWidget* w) {
            const std::string host = "127.0.0.1:" + std::to_string(silent.Port());
            w->findChild<QLineEdit*>("HostEdit")->setText(QString::fromStdString(host));
            QElapsedTimer clicked;
            clicked.start();
            w->findChild<QPushButton*>("GoButton")->click();
            seen = clicked.elapsed() < 3000 ? "Go returns" : "Go held the window";
            QTreeWidgetItem* server = w->findChild<QTreeWidget*>("NetworkTree")->currentItem();
            seen += w->cursor().shape() == Qt::BusyCursor ? ", busy cursor" : ", normal cursor";
            seen += server && server->childCount() == 1 && server->child(0)->text(0).isEmpty() ? ", level unread"
                                                                                                : ", level shown";
            qobject_cast<QDialog*>(w)->reject();
        });
        EXPECT_FALSE(browser.Execute());
        EXPECT_TRUE(driver.Done());
    }
    EXPECT_EQ(seen, "Go returns, busy cursor, level unread");
    silent.Close();
    EXPECT_TRUE(ProcessEventsUntil([] { return ProcessWorkers().Running() == 0; }, 30000));
    QTest::qWait(50);
}

// Opened on a path of a silent server, the browser shows at once with the computer chosen and its
// level read beside the window, answers meanwhile, and closes at once.
TEST(NetworkBrowserBeside, AStartPathOfASilentServerShowsAtOnceAndClosingDropsIt) {
    QtApp();
    SilentPeer silent;
    ASSERT_TRUE(silent.Ok());
    const std::string host = "127.0.0.1:" + std::to_string(silent.Port());
    TBrowseForFolder browser;
    browser.Root = bl_NETWORK;
    browser.FolderName = "\\\\" + host + "\\data\\logs";
    std::string seen;
    QElapsedTimer opened;
    qint64 shownMs = -1, closedMs = -1;
    {
        ModalDriver driver;
        driver.Then([&](QWidget* w) {
            shownMs = opened.elapsed();
            auto* tree = w->findChild<QTreeWidget*>("NetworkTree");
            QTreeWidgetItem* server = tree->currentItem();
            seen = server && server->text(0).toStdString() == host ? "computer chosen" : "computer not chosen";
            seen += w->cursor().shape() == Qt::BusyCursor ? ", busy cursor" : ", normal cursor";
            seen += server && server->childCount() == 1 && server->child(0)->text(0).isEmpty() ? ", level unread"
                                                                                                : ", level shown";
            // It answers: a typed computer goes in while the path is read.
            auto* edit = w->findChild<QLineEdit*>("HostEdit");
            QTest::keyClicks(edit, "typed");
            seen += edit->text() == "typed" ? ", typing goes in" : ", typing lost";
            opened.restart();
            qobject_cast<QDialog*>(w)->reject();
        });
        opened.start();
        EXPECT_FALSE(browser.Execute());
        closedMs = opened.elapsed();
        EXPECT_TRUE(driver.Done());
    }
    std::cout << "shown after " << shownMs << " ms, closed after " << closedMs << " ms" << std::endl;
    EXPECT_EQ(seen, "computer chosen, busy cursor, level unread, typing goes in");
    EXPECT_LT(shownMs, 3000);
    EXPECT_LT(closedMs, 3000);
    EXPECT_EQ(browser.FolderName, "\\\\" + host + "\\data\\logs");  // unchanged
    // The read, ended when the server goes, finds no browser to fill.
    silent.Close();
    EXPECT_TRUE(ProcessEventsUntil([] { return ProcessWorkers().Running() == 0; }, 30000));
    QTest::qWait(50);
}

// While a start path of a silent server is read, the user choosing another item, typing another
// computer or closing the computer drops the rest of the path: the cursor is normal again, the computer
// is shut and unread, and when the server's read ends nothing is filled in, selected or told.
TEST(NetworkBrowserBeside, TheUserActingMeanwhileDropsTheRestOfAStartPath) {
    QtApp();
    struct Case {
        const char* name;
        std::function<void(TNetworkBrowser&, QTreeWidget*, QTreeWidgetItem*)> act;
        const char* selectedAfter;
    };
    const std::vector<Case> cases = {
        {"click on another item",
         [](TNetworkBrowser&, QTreeWidget* tree, QTreeWidgetItem*) {
             QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                               tree->visualItemRect(tree->topLevelItem(0)).center());
         },
         "Entire network"},
        {"another computer typed",
         [](TNetworkBrowser& b, QTreeWidget*, QTreeWidgetItem*) {
             auto* edit = b.findChild<QLineEdit*>("HostEdit");
             edit->setText("127.0.0.1:1");
             QTest::keyClick(edit, Qt::Key_Return);
         },
         "127.0.0.1:1"},
        {"the computer closed with the keyboard",
         [](TNetworkBrowser&, QTreeWidget* tree, QTreeWidgetItem*) {
             tree->setFocus();
             QTest::keyClick(tree->viewport(), Qt::Key_Left);
         },
         nullptr},  // the computer itself stays chosen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SilentPeer silent;
        ASSERT_TRUE(silent.Ok());
        const std::string host = "127.0.0.1:" + std::to_string(silent.Port());
        TNetworkBrowser browser(nullptr, "Select Folder", "", false, true, false);
        browser.show();
        int ends = 0;
        QObject::connect(&browser, &TNetworkBrowser::PathOpened, [&ends](bool) { ++ends; });
        ASSERT_TRUE(browser.SelectPath("\\\\" + host + "\\data\\logs"));
        auto* tree = browser.findChild<QTreeWidget*>("NetworkTree");
        QTreeWidgetItem* server = tree->currentItem();
        ASSERT_NE(server, nullptr);
        ASSERT_EQ(server->text(0).toStdString(), host);
        EXPECT_EQ(browser.cursor().shape(), Qt::BusyCursor);
        c.act(browser, tree, server);
        const std::string selected = c.selectedAfter ? c.selectedAfter : host;
        const auto state = [&] {
            std::string s = tree->currentItem() ? tree->currentItem()->text(0).toStdString() : "<none>";
            s += server->isExpanded() ? ", computer open" : ", computer shut";
            s += server->childCount() == 1 && server->child(0)->text(0).isEmpty() ? ", unread" : ", filled";
            return s;
        };
        const std::string dropped = selected + ", computer shut, unread";
        EXPECT_EQ(state(), dropped);
        // The silent server's read ends when it goes, and must fill nothing.
        silent.Close();
        EXPECT_TRUE(ProcessEventsUntil([] { return ProcessWorkers().Running() == 0; }, 30000));
        QTest::qWait(50);
        EXPECT_EQ(state(), dropped);
        EXPECT_EQ(ends, 0);
        // Opened again, the computer is read anew.
        server->setExpanded(true);
        EXPECT_TRUE(LevelRead(server));
        EXPECT_FALSE(server->child(0)->text(0).isEmpty());  // the refusal's reason
    }
}

}  // namespace
