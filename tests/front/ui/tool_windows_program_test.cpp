// Local Info and the IP monitor opened from the Tools menu of the main window over the program's real
// start-up: Local Info names this computer's facts as Linux has them and shows the default route; the
// IP monitor titles its three charts and holds the totals in headings above them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTreeWidget>

#include <vector>

#include "core/settings/settings.h"
#include "front/app_state.h"
#include "front/monitor_program.h"
#include "front/ui/info_form.h"
#include "front/ui/ip_monitor_form.h"
#include "front/ui/main_menu.h"
#include "front/ui/main_window.h"
#include "front/ui/main_window_commands.h"
#include "widgets/monitor_chart.h"
#include "tests/support/qt_app.h"
#include "tests/support/temp_home.h"

namespace nv::testing {
namespace {

TEST(ToolWindowsProgram, LocalInfoAndIpMonitorFromTheToolsMenu) {
    nvtest::QtApp();
    nvtest::TempHome home;
    PublishSettings(TSettings());
    SetSettingsFileName("norvan.ini");
    ServiceMode = false;
    {
        TMonitorProgram program({});
        NewTestList(program.folders, program.tests);
        program.form->FCurrentFolderId = 0;
        ui::TMainWindow window(*program.form);
        window.show();

        ui::FindMenuItem(*window.menuBar(), "LocalInfo1")->trigger();
        ui::TInfoForm* info = window.MoreCommands().InfoForm();
        ASSERT_NE(info, nullptr);
        QStringList names;
        for (int i = 0; i < info->InfoTree().topLevelItemCount(); ++i) names << info->InfoTree().topLevelItem(i)->text(0);
        for (const char* n : {"Processor Model", "Architecture", "Total Swap", "Free Swap", "Commit Limit", "Committed",
                              " Sockets  ", "Socket API", " Default route  ", "Default route"})
            EXPECT_TRUE(names.contains(n)) << n;
        for (const QString& n : names) {
            EXPECT_FALSE(n.contains("WinSock")) << n.toStdString();
            EXPECT_FALSE(n.contains("Page File")) << n.toStdString();
            EXPECT_FALSE(n.contains("Virtual")) << n.toStdString();
            EXPECT_FALSE(n.contains("application Address")) << n.toStdString();
            EXPECT_FALSE(n.contains("Granularity")) << n.toStdString();
        }
        nvtest::SaveShot(*info, "local_info_from_tools_menu");

        ui::FindMenuItem(*window.menuBar(), "IPMonitor1")->trigger();
        ui::TIPMonForm* monitor = window.MoreCommands().IPMonForm();
        ASSERT_NE(monitor, nullptr);
        EXPECT_TRUE(monitor->isVisible());
        QApplication::processEvents();
        for (const char* heading : {"TcpHeading", "UdpHeading", "IcmpHeading"}) {
            auto* title = monitor->findChild<QLabel*>(QString(heading) + "Title");
            ASSERT_NE(title, nullptr) << heading;
            EXPECT_TRUE(title->isVisible()) << heading;
        }
        const QLabel& tcpIn = monitor->CounterLabel("TcpInLabel");
        const QPoint labelBottom = tcpIn.mapTo(monitor, QPoint(0, tcpIn.height()));
        EXPECT_LE(labelBottom.y(), monitor->KSMonitor1().mapTo(monitor, QPoint(0, 0)).y());
        nvtest::SaveShot(*monitor, "ip_monitor_from_tools_menu");
        // Totals of many digits at the window's first size: every heading part keeps the width its text
        // needs and none runs into another, however long the numbers grow.
        for (const char* name : {"TcpInLabel", "TcpOutLabel", "UdpInLabel", "UdpOutLabel", "UdpErrLabel", "IcmpInLabel",
                                 "IcmpOutLabel", "IcmpErrLabel"})
            const_cast<QLabel&>(monitor->CounterLabel(name)).setText("123456789");
        monitor->resize(420, 300);
        // The new widths travel up the layouts one posted request at a time.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        const TYQMonitor* charts[3] = {&monitor->KSMonitor1(), &monitor->KSMonitor2(), &monitor->KSMonitor3()};
        int chartIndex = 0;
        for (const char* heading : {"TcpHeading", "UdpHeading", "IcmpHeading"}) {
            SCOPED_TRACE(heading);
            auto* h = monitor->findChild<QWidget*>(heading);
            ASSERT_NE(h, nullptr);
            std::vector<QRect> taken;
            for (QLabel* l : h->findChildren<QLabel*>()) {
                if (!l->isVisible()) continue;
                const QRect r(l->mapTo(monitor, QPoint(0, 0)), l->size());
                EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text().remove(QRegularExpression("<[^>]*>"))))
                    << l->objectName().toStdString() << " cut: " << l->text().toStdString();
                for (const QRect& other : taken) EXPECT_FALSE(r.intersects(other)) << l->objectName().toStdString();
                taken.push_back(r);
                EXPECT_LE(r.bottom(), charts[chartIndex]->mapTo(monitor, QPoint(0, 0)).y()) << l->objectName().toStdString();
            }
            ++chartIndex;
        }
        nvtest::SaveShot(*monitor, "ip_monitor_long_totals");
        monitor->close();
        info->close();
    }
    PublishSettings(TSettings());
}

}  // namespace
}  // namespace nv::testing
