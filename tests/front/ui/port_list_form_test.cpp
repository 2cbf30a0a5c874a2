// The port picker over a services.lst written from a services file by the program's own writer (held
// against an independent one in Python), as the program folder holds it, or written by the picker
// itself when the folder has none.
#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "core/base/atomic_file.h"
#include "core/base/exceptions.h"
#include "core/lists/services_lines.h"
#include "core/base/prompt.h"
#include "front/ui/port_list_form.h"
#include "tests/support/modal_driver.h"
#include "tests/support/qt_app.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"
#include "tests/support/unopened_fifos.h"

using namespace nv;
using namespace nvtest;

namespace {

const char kServices[] =
    "# Network services, Internet style\n"
    "echo\t\t7/tcp\n"
    "ssh\t\t22/tcp\t\t\t\t# SSH Remote Login Protocol\n"
    "domain\t\t53/udp\t\t\t\t# Domain Name Server\n"
    "http\t\t80/tcp\t\twww\t\t# WorldWideWeb HTTP\n"
    "http\t\t80/udp\n"
    "kerberos\t88/tcp\t\tkerberos5 krb5 kerberos-sec\t# Kerberos v5\n";

class PortList : public ::testing::Test {
protected:
    void SetUp() override {
        QtApp();
        SetPrompt(&prompt);
        TPortListForm::Discard();
    }
    void TearDown() override {
        TPortListForm::Discard();
        SetPrompt(nullptr);
    }
    // services.lst of the program folder, made by the program's writer from the services text.
    void Generate(const std::string& services) {
        WriteFileAtomic(home.File("services.lst"), ServicesListText(ServicesListFromSystem(services)));
    }
    // What the independent writer makes of a services file.
    std::string Oracle(const std::string& servicesFile) const {
        const std::string out = home.File("oracle.lst");
        RunTool("python3 " NV_SOURCE_DIR "/tests/support/services_lst_oracle.py '" + servicesFile + "' '" + out + "'");
        return ReadWholeFile(out);
    }
    void Write(const std::string& lines) { std::ofstream(home.File("services.lst")) << lines; }

    TempHome home;
    ScriptedPrompt prompt;
};

std::string Row(const QTreeWidgetItem* item, int column) { return item ? item->text(column).toStdString() : "(none)"; }

}  // namespace

TEST_F(PortList, GeneratedFileHoldsPortNamesAndDescriptionFromColumn35) {
    Generate(kServices);
    std::ifstream in(home.File("services.lst"));
    std::string first, line;
    std::getline(in, first);
    EXPECT_EQ(first, "7/tcp      echo");
    while (std::getline(in, line))
        if (line.rfind("80/tcp", 0) == 0) break;
    ASSERT_GT(line.size(), 34u);
    EXPECT_EQ(line.substr(34), "WorldWideWeb HTTP");
    EXPECT_EQ(line.substr(33, 1), " ");

    EXPECT_EQ(TPortListForm::GetPortDescription(80), "WorldWideWeb HTTP");
    EXPECT_EQ(TPortListForm::GetPortDescription(88), "Kerberos v5");
    EXPECT_EQ(TPortListForm::GetPortDescription(7), "");
    EXPECT_EQ(TPortListForm::GetPortDescription(9999), "");
    TPortListForm& form = TPortListForm::Instance();
    EXPECT_EQ(form.windowTitle(), "Port List");
    ASSERT_EQ(form.PortListBox()->topLevelItemCount(), 6);
    const QTreeWidgetItem* kerberos = form.PortListBox()->topLevelItem(5);
    EXPECT_EQ(Row(kerberos, 1), "88/tcp");
    // Aliases that would reach the description column are left out.
    EXPECT_EQ(Row(kerberos, 2), "kerberos kerberos5");
    EXPECT_EQ(Row(kerberos, 3), "Kerberos v5");
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(PortList, EnterDoubleClickEscAndTheCloseBox) {
    Generate(kServices);
    struct Case {
        const char* what;
        int current;
        int pickRow;  // -1: keep the line selected at opening
        enum { Enter, DoubleClick, Esc, CloseBox } how;
        const char* selectedAtOpening;
        int expected;
    } cases[] = {
        {"Enter on the current port's line", 80, -1, Case::Enter, "80/tcp", 80},
        {"Enter on another line", 80, 1, Case::Enter, "80/tcp", 22},
        {"double click", 22, 2, Case::DoubleClick, "22/tcp", 53},
        {"Esc after moving keeps the caller's port", 80, 1, Case::Esc, "80/tcp", 80},
        {"the close box chooses", 7, 5, Case::CloseBox, "7/tcp", 88},
        {"a port not in the list opens with no selection; Enter keeps it", 1234, -1, Case::Enter, "(none)", 1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string atOpening;
        ModalDriver driver;
        driver.Then([&](QWidget* w) {
            auto* form = qobject_cast<TPortListForm*>(w);
            ASSERT_TRUE(form);
            QTreeWidget* list = form->PortListBox();
            const QTreeWidgetItem* cur = list->currentItem();
            atOpening = cur && cur->isSelected() ? Row(cur, 1) : "(none)";
            if (c.pickRow >= 0) list->setCurrentItem(list->topLevelItem(c.pickRow));
            switch (c.how) {
            case Case::Enter: QTest::keyClick(list, Qt::Key_Return); break;
            case Case::DoubleClick: {
                list->scrollToItem(list->currentItem());
                QTest::qWait(20);  // laid out before the click finds its row
                const QRect r = list->visualItemRect(list->currentItem());
                EXPECT_FALSE(r.isEmpty());
                // A double click is a press on the row, then the second click.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
                break;
            }
            case Case::Esc: QTest::keyClick(list, Qt::Key_Escape); break;
            case Case::CloseBox: form->close(); break;
            }
        });
        EXPECT_EQ(TPortListForm::SelectPort(c.current), c.expected);
        EXPECT_EQ(atOpening, c.selectedAtOpening);
        EXPECT_TRUE(driver.Done());
        EXPECT_TRUE(driver.unexpected.empty());
    }
}

TEST_F(PortList, LinesWithoutANumberArePassedOver) {
    Write("# Network services, ports and descriptions\n"
          "22/tcp     ssh                    SSH Remote Login Protocol\n"
          "# a comment line\n"
          "\n"
          "80/tcp     http www               WorldWideWeb HTTP\n");
    TPortListForm& form = TPortListForm::Instance();
    EXPECT_EQ(form.IndexOfPort(22), 1);
    EXPECT_EQ(form.IndexOfPort(80), 4);
    EXPECT_EQ(form.IndexOfPort(443), -1);
    EXPECT_EQ(TPortListForm::GetPortDescription(22), "SSH Remote Login Protocol");
    EXPECT_EQ(TPortListForm::GetPortDescription(80), "WorldWideWeb HTTP");

    // The picker opens on the port's line; choosing a line without a number keeps the port.
    const struct {
        int row, expected;
    } picks[] = {{4, 80}, {1, 22}, {2, 80}};
    for (const auto& pick : picks) {
        ModalDriver driver;
        driver.Then([&](QWidget* w) {
            QTreeWidget* list = qobject_cast<TPortListForm*>(w)->PortListBox();
            EXPECT_EQ(list->currentItem(), list->topLevelItem(4));
            list->setCurrentItem(list->topLevelItem(pick.row));
            QTest::keyClick(list, Qt::Key_Return);
        });
        EXPECT_EQ(TPortListForm::SelectPort(80), pick.expected) << pick.row;
        EXPECT_TRUE(driver.Done());
    }
}

TEST_F(PortList, ParseLine) {
    Write("  8080/TCP  http-alt webcache     WWW caching service\n"
          "53/udp     domain\n"
          "x/tcp      nothing\n"
          "123\n");
    const TPortListForm& form = TPortListForm::Instance();
    struct Case {
        int index;
        bool ok;
        int port;
        bool tcp;
        const char* name;
    } cases[] = {
        {0, true, 8080, true, "http-alt webcache     WWW caching service"},
        {1, true, 53, false, "domain"},
        {2, false, 0, true, "nothing"},
        {3, true, 123, false, ""},
        {4, false, 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        int port = -1;
        bool tcp = false;
        std::string name = "x";
        EXPECT_EQ(form.ParseLine(c.index, port, tcp, name), c.ok);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(tcp, c.tcp);
        EXPECT_EQ(name, c.name);
    }
    EXPECT_EQ(form.IndexOfPort(8080), 0);
    EXPECT_EQ(Row(form.PortListBox()->topLevelItem(0), 2), "http-alt webcache");
}

TEST_F(PortList, TheWriterMakesWhatTheIndependentOneMakes) {
    const std::string in = home.File("services");
    // Aliases up to the description's column, a name alone too long, CRLF ends, a port that is no number,
    // a line without a port, blanks in the comment, the last line without an end.
    std::ofstream(in) << kServices
                      << "a-very-long-service-name-indeed\t9999/tcp\tx y\t# cut\r\n"
                      << "odd\tx1/tcp\n"
                      << "lonely\n"
                      << "  spaced  12345/udp   al1 al2 al3 al4 al5 al6 al7  #  many   blanks   here  \n"
                      << "last\t7777/sctp";
    EXPECT_EQ(ServicesListText(ServicesListFromSystem(ReadWholeFile(in))), Oracle(in));
    EXPECT_EQ(ServicesListText(ServicesListFromSystem(ReadWholeFile(kSystemServicesFile))), Oracle(kSystemServicesFile));
    EXPECT_EQ(ServicesListText({}), "\n");
}

// A program folder without services.lst: the picker writes it from the system's services file, once,
// with no warning; the next opening reads what was written.
TEST_F(PortList, AMissingFileIsWrittenFromTheSystemsServicesFile) {
    EXPECT_EQ(TPortListForm::GetPortDescription(22), "SSH Remote Login Protocol");
    EXPECT_TRUE(prompt.asked.empty());
    ASSERT_TRUE(std::filesystem::exists(home.File("services.lst")));
    EXPECT_EQ(ReadWholeFile(home.File("services.lst")), Oracle(kSystemServicesFile));
    const int count = TPortListForm::Instance().PortListBox()->topLevelItemCount();
    EXPECT_GT(count, 100);
    TPortListForm::Discard();
    std::ofstream(home.File("services.lst"), std::ios::app) << "40000/tcp  own                    Added by hand\n";
    EXPECT_EQ(TPortListForm::GetPortDescription(40000), "Added by hand");
    EXPECT_EQ(TPortListForm::Instance().PortListBox()->topLevelItemCount(), count + 1);
    EXPECT_TRUE(prompt.asked.empty());
    SaveShot(TPortListForm::Instance(), "port_list_written");
}

TEST_F(PortList, AnUnreadableFileWarnsAndKeepsTheBuiltInLines) {
    std::filesystem::create_directory(home.File("services.lst"));  // there, but no file to read
    EXPECT_EQ(TPortListForm::GetPortDescription(80), "WorldWideWeb HTTP");
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, "Warning: Cannot load file \"services.lst\"");
    EXPECT_GT(TPortListForm::Instance().PortListBox()->topLevelItemCount(), 5);
    EXPECT_EQ(prompt.asked.size(), 1u) << "warned once, when the window is made";
    SaveShot(TPortListForm::Instance(), "port_list");
    // A FIFO that no writer opens and a link to /dev/zero are refused unread, with the same warning.
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link to /dev/zero");
        TPortListForm::Discard();
        prompt.asked.clear();
        std::filesystem::remove_all(home.File("services.lst"));
        const std::optional<UnopenedFifos> pipe = NoRegularFileAt(home.File("services.lst"), fifo);
        if (fifo) {
            ASSERT_TRUE(pipe->Ok());
        }
        EXPECT_EQ(TPortListForm::GetPortDescription(80), "WorldWideWeb HTTP");
        ASSERT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(prompt.asked[0].text, "Warning: Cannot load file \"services.lst\"");
    }
}

TEST_F(PortList, TheWindowOutlivesTheDialogThatOpenedIt) {
    Generate(kServices);
    for (int round = 0; round < 2; ++round) {
        auto caller = std::make_unique<QWidget>();
        ModalDriver driver;
        driver.Then([](QWidget* w) { QTest::keyClick(qobject_cast<TPortListForm*>(w)->PortListBox(), Qt::Key_Return); });
        EXPECT_EQ(TPortListForm::SelectPort(53, caller.get()), 53);
        EXPECT_TRUE(driver.Done());
        caller.reset();  // the caller's children go with it; the port list must not be one of them
        EXPECT_EQ(TPortListForm::GetPortDescription(53), "Domain Name Server");
    }
}
