// The folder tree's "Network" node against a real Samba server on loopback: a computer's shares, their
// folders and list files read through the share client, refusals that keep the button, a double click
// that lets a node be read again, and network paths found ignoring case.
//
// Workgroups are not browsed here: the test server runs without NetBIOS (no browse master on loopback),
// so the computer is put under "Network" the way the listing of a workgroup puts it there.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/probes/share_access.h"
#include "front/ui/folder_tree.h"
#include "tests/support/qt_app.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/child_process.h"
#include "tests/support/samba_server.h"
#include "tests/support/temp_home.h"

namespace nv::testing {
namespace {

using nvtest::SambaServer;

class FolderTreeNetworkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!SambaServer::Unavailable().empty()) return;
        server_ = new SambaServer({"more"});
        server_->File("lists/one.nvl", "x");
        server_->File("lists/notes.txt", "x");
        server_->File("lists/deep/two.NVL", "x");
        server_->File("Zulu/readme.txt", "x");
        server_->File("top.nvl", "x");
        std::filesystem::create_directories(server_->Folder() + "/alpha");
        std::filesystem::permissions(server_->Folder() + "/alpha", std::filesystem::perms(0755));
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (const auto why = SambaServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
        ASSERT_NE(server_, nullptr);
        nvtest::QtApp();
        home_ = std::make_unique<nvtest::TempHome>();
        const char* h = std::getenv("HOME");
        savedHome_ = h ? h : "";
        ::setenv("HOME", home_->Path().c_str(), 1);
        std::filesystem::create_directories(home_->File("lists"));
        // The credentials the monitor keeps for the server; the tree's listings use them.
        ConnectNetResource(server_->SharePath(), server_->User(), server_->Password());
        tree = std::make_unique<ui::TFolderTree>();
        tree->SetFolderOptions(ui::foNetworkNeighborhood | ui::foShowFiles);
        tree->SetActive(true);
        tree->resize(320, 460);
        tree->show();
    }
    void TearDown() override {
        tree.reset();
        ForgetNetResources();
        if (home_) ::setenv("HOME", savedHome_.c_str(), 1);
        home_.reset();
    }

    std::string Host() const { return "127.0.0.1:" + std::to_string(server_->Port()); }
    std::string Computer() const { return "\\\\" + Host(); }
    // The fixture's server under "Network", as a workgroup's listing adds it.
    QTreeWidgetItem* AddComputer() { return tree->AddItem(tree->NetworkNode(), Computer(), Host(), ui::fkFolder); }
    static QTreeWidgetItem* Child(QTreeWidgetItem* parent, const QString& text) {
        for (int i = 0; parent && i < parent->childCount(); ++i)
            if (parent->child(i)->text(0) == text) return parent->child(i);
        return nullptr;
    }
    static std::vector<std::string> Texts(const QTreeWidgetItem* parent) {
        std::vector<std::string> out;
        for (int i = 0; i < parent->childCount(); ++i) out.push_back(parent->child(i)->text(0).toStdString());
        return out;
    }
    // smbclient's own list of the server's disk shares.
    std::vector<std::string> SmbclientShares() const {
        const auto r = nvtest::RunProgram({"/usr/bin/smbclient", "-L", "//127.0.0.1", "-p",
                                           std::to_string(server_->Port()), "-U",
                                           server_->User() + "%" + server_->Password(), "-g"});
        EXPECT_EQ(r.ExitCode, 0) << r.Output;
        std::vector<std::string> shares;
        std::istringstream in(r.Output);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("Disk|", 0) == 0) shares.push_back(line.substr(5, line.find('|', 5) - 5));
        std::sort(shares.begin(), shares.end());
        return shares;
    }

    static SambaServer* server_;
    std::unique_ptr<nvtest::TempHome> home_;
    std::string savedHome_;
    std::unique_ptr<ui::TFolderTree> tree;
};

SambaServer* FolderTreeNetworkTest::server_ = nullptr;

TEST_F(FolderTreeNetworkTest, NetworkNodeFollowsTheOption) {
    QTreeWidgetItem* net = tree->NetworkNode();
    ASSERT_NE(net, nullptr);
    const ui::TFolderNode node = ui::TFolderTree::NodeOf(net);
    EXPECT_EQ(node.Kind, ui::fkNetwork);
    EXPECT_EQ(node.FullPath, "\\\\");
    EXPECT_EQ(net->parent(), tree->RootNode());
    EXPECT_EQ(net->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_EQ(net->childCount(), 0) << "read only when expanded";
    EXPECT_EQ(Texts(tree->RootNode()), (std::vector<std::string>{"Computer", "Network", "lists"}));

    tree->SetFolderOptions(ui::foShowFiles);
    EXPECT_EQ(tree->NetworkNode(), nullptr);
    EXPECT_EQ(Texts(tree->RootNode()), (std::vector<std::string>{"Computer", "lists"}));
    tree->SetFolderOptions(ui::foShowFiles | ui::foNetworkNeighborhood | ui::foRecycleBin);
    EXPECT_EQ(Texts(tree->RootNode()), (std::vector<std::string>{"Computer", "Network", "Trash", "lists"}));

    // A tree built without the option has none.
    ui::TFolderTree plain;
    plain.SetFolderOptions(ui::foShowFiles);
    plain.SetActive(true);
    EXPECT_EQ(plain.NetworkNode(), nullptr);
}

TEST_F(FolderTreeNetworkTest, SharesFoldersAndListFilesOfAComputer) {
    QTreeWidgetItem* net = tree->NetworkNode();
    QTreeWidgetItem* pc = AddComputer();
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(ui::TFolderTree::NodeOf(pc).Kind, ui::fkNetworkComputer) << "everything under Network is a computer";
    EXPECT_EQ(ui::TFolderTree::NodeOf(pc).FullPath, Computer());
    net->setExpanded(true);  // it has a child already: the network is not listed
    EXPECT_TRUE(net->isExpanded());
    pc->setExpanded(true);
    ASSERT_TRUE(pc->isExpanded());

    // The shares as smbclient lists them (the hidden IPC$ left out).
    std::vector<std::string> shares = Texts(pc);
    if (nvtest::HaveProgram("/usr/bin/smbclient")) {
        std::vector<std::string> sorted = shares;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, SmbclientShares());
    }
    EXPECT_EQ(shares, (std::vector<std::string>{"data", "more"}));
    QTreeWidgetItem* data = Child(pc, "data");
    EXPECT_EQ(ui::TFolderTree::NodeOf(data).FullPath, Computer() + "\\data");
    EXPECT_EQ(ui::TFolderTree::NodeOf(data).Kind, ui::fkFolder);
    EXPECT_EQ(data->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

    // Folders first, then list files, each by name ignoring case; other files are not shown.
    data->setExpanded(true);
    EXPECT_EQ(Texts(data), (std::vector<std::string>{"alpha", "lists", "Zulu", "top.nvl"}));
    QTreeWidgetItem* lists = Child(data, "lists");
    lists->setExpanded(true);
    EXPECT_EQ(Texts(lists), (std::vector<std::string>{"deep", "one.nvl"}));
    const ui::TFolderNode one = ui::TFolderTree::NodeOf(Child(lists, "one.nvl"));
    EXPECT_EQ(one.Kind, ui::fkListFile);
    EXPECT_EQ(one.FullPath, Computer() + "\\data\\lists\\one.nvl");
    EXPECT_EQ(Child(lists, "one.nvl")->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
    QTreeWidgetItem* deep = Child(lists, "deep");
    deep->setExpanded(true);
    EXPECT_EQ(Texts(deep), (std::vector<std::string>{"two.NVL"})) << "the extension in any case";

    // Folders with nothing to show lose their button once read.
    for (const char* name : {"alpha", "Zulu"}) {
        QTreeWidgetItem* empty = Child(data, name);
        EXPECT_EQ(empty->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator) << name;
        empty->setExpanded(true);
        EXPECT_EQ(empty->childCount(), 0) << name;
        EXPECT_EQ(empty->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless) << name;
    }
    tree->setCurrentItem(Child(lists, "one.nvl"));
    nvtest::SaveShot(*tree, "nvl_folder_tree_network");
}

TEST_F(FolderTreeNetworkTest, ComputersKeepTheirOrderAndAFailedListingKeepsTheButton) {
    QTreeWidgetItem* net = tree->NetworkNode();
    // A computer that is off (nothing listens on its port), added before the real one.
    const std::string off = "\\\\127.0.0.1:" + std::to_string(nvtest::ClosedTcpPort());
    QTreeWidgetItem* offNode = tree->AddItem(net, off, "zz-off", ui::fkFolder);
    QTreeWidgetItem* pc = AddComputer();
    EXPECT_EQ(Texts(net), (std::vector<std::string>{"zz-off", Host()})) << "not sorted under Network";

    offNode->setExpanded(true);
    EXPECT_FALSE(offNode->isExpanded()) << "the expansion is refused";
    EXPECT_EQ(offNode->childCount(), 0);
    EXPECT_EQ(offNode->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    // A later try is made again (and fails again), the real computer is not affected.
    offNode->setExpanded(true);
    EXPECT_FALSE(offNode->isExpanded());
    pc->setExpanded(true);
    EXPECT_TRUE(pc->isExpanded());
    EXPECT_EQ(Texts(pc), (std::vector<std::string>{"data", "more"}));

    // A share the user may not read: its listing fails the same way.
    ForgetNetResources();
    tree = std::make_unique<ui::TFolderTree>();
    tree->SetFolderOptions(ui::foNetworkNeighborhood | ui::foShowFiles);
    tree->SetActive(true);
    QTreeWidgetItem* denied = tree->AddItem(AddComputer(), Computer() + "\\data", "data", ui::fkFolder);
    denied->setExpanded(true);
    EXPECT_FALSE(denied->isExpanded());
    EXPECT_EQ(denied->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
}

TEST_F(FolderTreeNetworkTest, AServerThatNeverAnswersEndsInTheTimeOut) {
    // Accepts the connection and says nothing until the test ends.
    nvtest::FakeTcpServer silent([](int fd) {
        char b[256];
        while (::recv(fd, b, sizeof b, 0) > 0) {
        }
    });
    QTreeWidgetItem* mute = tree->AddItem(tree->NetworkNode(), "\\\\127.0.0.1:" + std::to_string(silent.Port()),
                                          "mute", ui::fkFolder);
    QElapsedTimer clock;
    clock.start();
    mute->setExpanded(true);
    EXPECT_FALSE(mute->isExpanded());
    EXPECT_LT(clock.elapsed(), kShareTimeoutMs + 10000) << "the share client's time-out bounds the wait";
    EXPECT_EQ(mute->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
}

TEST_F(FolderTreeNetworkTest, DoubleClickLetsANetworkNodeBeReadAgain) {
    QTreeWidgetItem* pc = AddComputer();
    pc->setExpanded(true);
    QTreeWidgetItem* more = Child(pc, "more");
    ASSERT_NE(more, nullptr);
    more->setExpanded(true);
    EXPECT_EQ(more->childCount(), 0);
    EXPECT_EQ(more->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);

    const std::string made = server_->ShareFile("more", "added.nvl", "x");
    more->setExpanded(false);
    more->setExpanded(true);
    EXPECT_EQ(more->childCount(), 0) << "not watched: nothing changes by itself";
    Q_EMIT tree->itemDoubleClicked(more, 0);
    EXPECT_EQ(more->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    more->setExpanded(false);
    more->setExpanded(true);
    EXPECT_EQ(Texts(more), (std::vector<std::string>{"added.nvl"}));

    // On a node that has children the double click only shows the button: nothing is read or dropped.
    QTreeWidgetItem* first = pc->child(0);
    Q_EMIT tree->itemDoubleClicked(pc, 0);
    EXPECT_EQ(pc->child(0), first);
    EXPECT_EQ(Texts(pc), (std::vector<std::string>{"data", "more"}));
    EXPECT_EQ(pc->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    std::filesystem::remove(made);
}

TEST_F(FolderTreeNetworkTest, FindPathNodeForNetworkPathsAsATable) {
    AddComputer();
    struct Case {
        std::string path;
        bool strict;
        std::string found;  // the node's path; "-" none
    };
    const std::string pc = Computer();
    const std::string data = pc + "\\data";
    const std::vector<Case> cases = {
        {"\\\\", true, "\\\\"},  // the lone leading backslash: the Network node
        {"\\\\\\", true, "\\\\"},
        {pc, true, pc},
        {pc + "\\", true, pc},
        // Not read yet: strict does not read on the way, the other form does.
        {data, true, "-"},
        {data + "\\lists", false, data + "\\lists"},
        {data + "\\lists\\one.nvl", true, "-"},  // the last folder on the way is not read either
        {data + "\\lists\\one.nvl", false, data + "\\lists\\one.nvl"},
        // Names are compared ignoring case, as the share compares them; the node keeps its own.
        {pc + "\\DATA\\Lists\\ONE.NVL", true, data + "\\lists\\one.nvl"},
        {data + "\\lists\\deep\\two.nvl", false, data + "\\lists\\deep\\two.NVL"},
        {data + "\\lists\\\\one.nvl", true, data + "\\lists\\one.nvl"},
        {data + "\\missing", true, "-"},
        {data + "\\missing\\more", false, data},
        {"\\\\elsewhere\\share", true, "-"},
        {"\\\\elsewhere\\share", false, "\\\\"},
    };
    for (const Case& c : cases) {
        QTreeWidgetItem* node = tree->FindPathNode(c.path, c.strict);
        EXPECT_EQ(node ? ui::TFolderTree::NodeOf(node).FullPath : "-", c.found) << c.path << " strict " << c.strict;
    }
    // Without the Network node a network path has nowhere to start: the selection is cleared.
    tree->setCurrentItem(tree->RootNode());
    tree->SetFolderOptions(ui::foShowFiles);
    EXPECT_EQ(tree->FindPathNode(pc, false), nullptr);
    EXPECT_TRUE(tree->selectedItems().isEmpty());
}

}  // namespace
}  // namespace nv::testing
