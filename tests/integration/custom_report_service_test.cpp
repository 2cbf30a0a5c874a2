// A custom HTML report made by the running program: "norvan /service" with a test that fails and a
// "Generate reports" action whose folder (the root) takes the program's [Reports] slot of a custom HTML
// profile from RepPList.lst. html5lib reads the page and node runs its event handler: the test's name,
// which holds markup and both quotes, comes back as written.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/base/atomic_file.h"
#include "core/base/ini_file.h"
#include "core/files/test_list_file.h"
#include "core/lists/report_list.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "engine/actions/actions_list.h"
#include "engine/actions/custom_action.h"
#include "tests/integration/failing_service_list.h"
#include "tests/integration/norvan_process.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

TEST(CustomReportService, AFailedTestsActionWritesTheCustomReportOfItsFolder) {
    nvtest::TempHome home;
    std::filesystem::create_directories(home.File("Logs"));
    ::setenv("NORVANE_REGISTRY", home.File("registry.ini").c_str(), 1);

    nv::TReportsList reports;
    nv::TReportProfile custom;
    custom.Name = "Buttons";
    custom.Kind = nv::rkCustomHTML;
    custom.StatusFlags = 0x7F;
    custom.TestTypes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    custom.TemplatesSet = 1;
    custom.HeaderTemplate = "<html><body><h1>%Folder%: %TotalTests% tests, %BadTests% bad</h1>";
    custom.FolderTitleTemplate = "<h2 title=\"%FullPath%\">%Folder%</h2>";
    custom.ItemTemplates[1] =
        "<input type=button class=Bad value=\"%Reply%\" onclick=\"showinfo('%TestName%\\t%Status%\\t%Reply%')\">";
    custom.FooterTemplate = "</body></html>";
    const int32_t profileId = reports.Item(reports.Add(custom, false))->ID;
    reports.SaveToFile(home.File("RepPList.lst"));

    nv::TActionsList actions;
    const int32_t actionsId = actions.Item(actions.AddNew("Report"))->Id;
    {
        auto a = std::make_unique<nv::TReportsAction>();
        a->Name = "report";
        a->BadList = 1;
        a->StartAfter = 1;
        a->RepeatCount = 1;
        a->Rec.ContainingFolder = 1;
        a->Rec.RecursionMode = 1;
        actions.Item(0)->AddAction(std::move(a));
    }
    actions.SaveActionsFile(home.File("actions.lst"));

    const std::string list = home.File("watch.nvl");
    // A name that ends the attribute and the script string it stands in, were it not escaped.
    nvtest::SaveFailingTcpTestList(list, "web \"front\" <1> 'x'", actionsId);
    const std::string report = home.File("report.htm");
    {
        nv::TIniFile ini(home.File("norvan.ini"));
        nvtest::WriteServiceStartSettings(ini, list);
        ini.WriteInteger("Logging", "LogFailedActions", 1);
        ini.WriteInteger("Reports", "CreateReport1", 1);
        ini.WriteInteger("Reports", "ReportType1", profileId);
        ini.WriteString("Reports", "ReportFile1", report);
        ini.UpdateFile();
    }
    nvtest::NorvanProcess norvan(home);
    ASSERT_TRUE(norvan.Start(NV_NORVAN_PROGRAM, {"/service"}));
    ASSERT_TRUE(norvan.WaitForLog("HTML report created (file: " + report + ")")) << norvan.SystemLog()
                                                                                 << norvan.Output();
    EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
    ::unsetenv("NORVANE_REGISTRY");

    const std::string read = nvtest::RunPython(R"PY(
import sys, json, subprocess, html5lib
doc = html5lib.parse(open(sys.argv[1], 'rb').read(), namespaceHTMLElements=False)
print('H1', doc.find('.//h1').text)
h2 = doc.find('.//h2')
print('H2', h2.get('title'), '|', h2.text)
button = doc.find('.//input')
print('BUTTON', button.get('class'), json.dumps(button.get('value')))
js = 'function showinfo(s) { console.log(JSON.stringify(s)); }\n' + button.get('onclick')
print(subprocess.run(['node', '-e', js], capture_output=True, text=True).stdout, end='')
)PY",
                                               {report});
    EXPECT_EQ(read, "H1 Root: 1 tests, 1 bad\n"
                    "H2 Root\\ | Root\n"
                    "BUTTON Bad \"\"\n"  // a refused connection leaves no reply
                    "\"web \\\"front\\\" <1> 'x'\\tNo answer\\t\"")
        << read << nv::ReadWholeFile(report);
}
