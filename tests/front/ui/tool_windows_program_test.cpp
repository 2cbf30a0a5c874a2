// Local Info and the IP monitor opened from the Tools menu of the main window over the program's real
// start-up: Local Info names this computer's facts as Linux has them and shows the default route; the
// IP monitor titles its three charts and holds the totals in headings above them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QTreeWidget>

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
        for (const char* n : {"Processor Model", "Architecture", "Total Swap", "Free Swap", " Sockets  ", "Socket API",
                              " Default route  ", "Default route"})
            EXPECT_TRUE(names.contains(n)) << n;
        for (const QString& n : names) {
            EXPECT_FALSE(n.contains("WinSock")) << n.toStdString();
            EXPECT_FALSE(n.contains("Page File")) << n.toStdString();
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
        monitor->close();
        info->close();
    }
    PublishSettings(TSettings());
}

}  // namespace
}  // namespace nv::testing
