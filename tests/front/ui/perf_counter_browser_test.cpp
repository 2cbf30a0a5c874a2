// The counter chooser as the user drives it, over a real collector daemon (pmcd): the initial path is
// selected, the list narrows to what is typed, a metric with instances offers them, OK gives the path the
// counter test stores and the reader takes; Cancel changes nothing; an unreachable computer shows the
// error and another one can be listed.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cstdlib>

#include "core/settings/settings.h"
#include "front/ui/perf_counter_browser.h"
#include "tests/support/modal_driver.h"
#include "tests/support/qt_app.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/pmcd_server.h"
#include "tests/support/temp_home.h"

using namespace nv;
using namespace nvtest;

namespace {

// Runs the counter chooser as a modal dialog against a live pmcd and checks what it hands back.
// Each test skips if pcp is missing, builds a Rig, queues a step on a ModalDriver and calls
// BrowsePerfCounter, which returns once the step has closed the dialog; the path and error it
// filled in are checked last. Inside a step, Browser casts the widget to the chooser and gives
// null after recording a failure, so the step can leave early. Select and Texts work on the
// dialog's lists.
TPerfCounterBrowser* Browser(QWidget* w) {
    auto* b = dynamic_cast<TPerfCounterBrowser*>(w);
    EXPECT_NE(b, nullptr);
    return b;
}

// The text must match a whole row. ASSERT needs a void function and leaves only this helper, so
// the calling step carries on after a failure. Making the row current is what updates the
// instances and the path label.
void Select(QListWidget* list, const char* text) {
    const auto found = list->findItems(QString::fromUtf8(text), Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text;
    list->setCurrentItem(found.front());
}

// The filter hides rows and does not remove them, so count covers hidden metrics too; pass
// visibleOnly to get what the user sees.
std::vector<std::string> Texts(QListWidget* list, bool visibleOnly = false) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i)
        if (!visibleOnly || !list->item(i)->isHidden()) out.push_back(list->item(i)->text().toStdString());
    return out;
}

// The members are built before the constructor body runs, so the daemon's port is known when
// PMCD_PORT is set. Create it before opening the chooser.
struct Rig {
    TempHome home;
    PmcdServer pmcd;
    Rig() {
        QtApp();
        PublishSettings(TSettings());
        // A path without a computer asks this one on the port PMCD_PORT names.
        ::setenv("PMCD_PORT", std::to_string(pmcd.Port()).c_str(), 1);
    }
    // Builds a path with a computer: for host h and rest sample.colour(red) the result is
    // \\h\sample.colour(red), the literals being escaped.
    std::string HostPath(const std::string& rest) const { return "\\\\" + pmcd.Host() + "\\" + rest; }
};

}  // namespace

TEST(PerfCounterBrowser, ChoosesAnInstanceOfAMetric) {
    // Checked before Rig is built, since Rig starts the daemon.
    if (!PmcdServer::Available()) GTEST_SKIP() << "pcp is not installed (scripts/deps)";
    Rig rig;
    ASSERT_TRUE(rig.pmcd.Ok()) << rig.pmcd.Log();
    ModalDriver driver;
    driver.Then([&](QWidget* w) {
        TPerfCounterBrowser* b = Browser(w);
        if (!b) return;
        SaveShot(*b, "perf_counter_browser");
        EXPECT_EQ(b->windowTitle().toStdString(), "Select counter");
        EXPECT_EQ(b->HostEdit->text().toStdString(), rig.pmcd.Host());
        ASSERT_NE(b->MetricList->currentItem(), nullptr);
        EXPECT_EQ(b->MetricList->currentItem()->text().toStdString(), "sample.long.hundred");
        // This metric has no instances, so the list is disabled and the path ends without
        // parentheses.
        EXPECT_FALSE(b->InstanceList->isEnabled());
        EXPECT_EQ(b->PathLabel->text().toStdString(), rig.HostPath("sample.long.hundred"));
        EXPECT_EQ(b->ErrorLabel->text().toStdString(), "");

        // Typed in capitals on purpose: the names left over are lower case, so the filter must
        // ignore case.
        b->FilterEdit->setText(QStringLiteral("COLOUR"));
        const auto shown = Texts(b->MetricList, true);
        ASSERT_FALSE(shown.empty());
        for (const auto& name : shown) EXPECT_NE(name.find("colour"), std::string::npos) << name;
        Select(b->MetricList, "sample.colour");
        EXPECT_TRUE(b->InstanceList->isEnabled());
        EXPECT_EQ(Texts(b->InstanceList), (std::vector<std::string>{"red", "green", "blue"}));
        // Nobody has picked an instance yet; choosing the metric selects the first one, red, by
        // itself.
        EXPECT_EQ(b->PathLabel->text().toStdString(), rig.HostPath("sample.colour(red)"));
        Select(b->InstanceList, "green");
        b->Buttons->button(QDialogButtonBox::Ok)->click();
    });
    // Both start with values that differ from the expected ones, so the checks below show that
    // each was really written.
    std::string path = "unchanged", error = "old";
    BrowsePerfCounter("Select counter", nullptr, rig.HostPath("sample.long.hundred"), error, true, path);
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(driver.unexpected.empty());
    EXPECT_EQ(error, "");
    EXPECT_EQ(path, rig.HostPath("sample.colour(green)"));
    double value = 0;
    // Reads the chosen path back through the counter reader, where 0 means success. Each fetch
    // raises the value, so a range is checked and not an exact number.
    EXPECT_EQ(ReadPerfCounter(path, false, "", "", value, error, false), 0) << error;
    EXPECT_GE(value, 200) << "green counts up from 200 with every fetch";
    EXPECT_LT(value, 300);
}

TEST(PerfCounterBrowser, CancelKeepsThePath) {
    if (!PmcdServer::Available()) GTEST_SKIP() << "pcp is not installed (scripts/deps)";
    Rig rig;
    ASSERT_TRUE(rig.pmcd.Ok()) << rig.pmcd.Log();
    ModalDriver driver;
    driver.Then([&](QWidget* w) {
        TPerfCounterBrowser* b = Browser(w);
        if (!b) return;
        // The initial path names no computer, so the field stays empty and the daemon is found
        // through PMCD_PORT.
        EXPECT_EQ(b->HostEdit->text().toStdString(), "");
        ASSERT_NE(b->MetricList->currentItem(), nullptr);
        EXPECT_EQ(b->MetricList->currentItem()->text().toStdString(), "sample.colour");
        ASSERT_NE(b->InstanceList->currentItem(), nullptr);
        // The initial path sample.colour(blue) is split into metric and instance, and both are
        // preselected.
        EXPECT_EQ(b->InstanceList->currentItem()->text().toStdString(), "blue");
        // Moves the selection away first, so that Cancel has a change to discard.
        Select(b->MetricList, "sample.long.hundred");
        b->Buttons->button(QDialogButtonBox::Cancel)->click();
    });
    std::string path, error = "old";
    BrowsePerfCounter("Select counter", nullptr, "sample.colour(blue)", error, true, path);
    EXPECT_TRUE(driver.Done());
    // path went in empty, so Cancel does write to it: it hands back the initial path.
    EXPECT_EQ(path, "sample.colour(blue)");
    EXPECT_EQ(error, "");
}

TEST(PerfCounterBrowser, UnreachableComputerThenAnother) {
    if (!PmcdServer::Available()) GTEST_SKIP() << "pcp is not installed (scripts/deps)";
    Rig rig;
    ASSERT_TRUE(rig.pmcd.Ok()) << rig.pmcd.Log();
    // A port with no listener, so the first listing must fail.
    const std::string closed = "localhost:" + std::to_string(ClosedTcpPort());
    ModalDriver driver;
    driver.Then([&](QWidget* w) {
        TPerfCounterBrowser* b = Browser(w);
        if (!b) return;
        EXPECT_EQ(b->MetricList->count(), 0);
        // Only the seven characters of the prefix are compared, as the rest depends on the
        // failure.
        EXPECT_EQ(b->ErrorLabel->text().left(7).toStdString(), "Error: ");
        EXPECT_FALSE(b->Buttons->button(QDialogButtonBox::Ok)->isEnabled());
        b->HostEdit->setText(QString::fromStdString(rig.pmcd.Host()));
        // The new computer is listed on this click, and the list is already filled when click
        // returns, so the checks can follow at once.
        b->ListButton->click();
        EXPECT_EQ(b->ErrorLabel->text().toStdString(), "");
        EXPECT_GT(b->MetricList->count(), 100);
        Select(b->MetricList, "sample.long.hundred");
        EXPECT_TRUE(b->Buttons->button(QDialogButtonBox::Ok)->isEnabled());
        b->Buttons->button(QDialogButtonBox::Ok)->click();
    });
    std::string path, error;
    BrowsePerfCounter("Select counter", nullptr, "\\\\" + closed + "\\sample.long.hundred", error, true, path);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(error, "");
    // The result carries the computer typed in the dialog, not the closed one from the initial
    // path.
    EXPECT_EQ(path, rig.HostPath("sample.long.hundred"));
}
