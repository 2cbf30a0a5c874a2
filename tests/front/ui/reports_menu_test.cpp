// The Reports menu of the main window: one item per report profile above the fixed items, filled each
// time the menu opens; an item asks for a file and writes that report of the current folder, read back
// by html5lib.
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <cstdlib>

#include "core/base/atomic_file.h"
#include "core/lists/report_list.h"
#include "front/ui/main_menu.h"
#include "front/ui/reports_menu.h"
#include "tests/front/ui/main_window_fixture.h"
#include "tests/support/run_tool.h"

namespace nv::testing {
namespace {

// Points the global ReportsList at a list owned by the fixture, so the menu under test sees just
// the profiles a case adds.
class ReportsMenuTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ReportsList = &reports_;
    }
    void TearDown() override {
        // The global is cleared while reports_ still exists, since the member dies with the
        // fixture and the pointer would otherwise dangle.
        ReportsList = nullptr;
        MainWindowTest::TearDown();
    }
    TReportsList reports_;
};

TEST_F(ReportsMenuTest, EachProfileMakesItsReportOfTheCurrentFolder) {
    TReportProfile html;
    html.Name = "Status page";
    html.Kind = rkHTML;
    html.StatusFlags = 0x7F;
    html.TestTypes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // The one column switched on here, which is why the parsed table below has a single heading
    // and one cell per test.
    html.Columns[0].Include = 1;
    reports_.Add(html, false);
    // Copied before the custom fields are set, so both profiles share the same status flags and
    // test types.
    TReportProfile table = html;
    table.Name = "Buttons";
    table.Kind = rkCustomHTML;
    table.TemplatesSet = 1;
    table.FolderTitleTemplate = "<h2>%Folder%</h2>";
    // With the same text in every item template, the expected paragraph does not depend on which
    // one is used.
    table.ItemTemplates.fill("<p>%TestName%</p>");
    reports_.Add(table, false);
    const int32_t lan = AddFolder("LAN", 0);
    // The markup characters check escaping: a raw <switch> would be parsed as a tag and vanish
    // from the cell's text. The second test sits outside LAN and must not appear in either report.
    AddTest("router & <switch>", lan);
    AddTest("elsewhere", 0);
    form->FCurrentFolderId = lan;
    ui::TMainWindow& w = OpenWindow();
    QMenu* menu = ui::FindMenuItem(*w.menuBar(), "Reports1")->menu();
    ASSERT_NE(menu, nullptr);
    for (int round = 0; round < 2; ++round) {  // filled afresh each time, not added to
        // Emitting the signal by hand runs the filling code without popping up the menu.
        Q_EMIT menu->aboutToShow();
        QStringList captions;
        for (QAction* a : menu->actions()) captions << (a->isSeparator() ? "-" : a->text());
        EXPECT_EQ(captions, QStringList({"Status page...", "Buttons...", "-", "Report manager...",
                                         "Autogenerate options..."}));
    }
    // Each item shows the picture of its report kind; the kinds' pictures differ.
    const QImage htmlPicture = menu->actions().at(0)->icon().pixmap(16, 16).toImage();
    // Compared as rendered images because QIcon has no equality operator.
    const QImage customPicture = menu->actions().at(1)->icon().pixmap(16, 16).toImage();
    EXPECT_FALSE(htmlPicture.isNull());
    EXPECT_EQ(htmlPicture, ui::ReportKindIcon(rkHTML).pixmap(16, 16).toImage());
    EXPECT_EQ(customPicture, ui::ReportKindIcon(rkCustomHTML).pixmap(16, 16).toImage());
    for (int kind = 0; kind < 6; ++kind)
        for (int other = kind + 1; other < 6; ++other)
            EXPECT_NE(ui::ReportKindIcon(kind).pixmap(16, 16).toImage(), ui::ReportKindIcon(other).pixmap(16, 16).toImage())
                << kind << " " << other;
    if (const char* shots = std::getenv("NORVANE_UI_SHOTS")) {
        QImage strip(6 * 20, 20, QImage::Format_ARGB32);
        strip.fill(Qt::white);
        QPainter p(&strip);
        // Each 16-pixel picture sits in a 20-pixel cell with a margin of 2: kind 3 starts at x = 2
        // + 3 * 20 = 62 and ends inside the cell from 60 to 80.
        for (int kind = 0; kind < 6; ++kind) p.drawPixmap(2 + kind * 20, 2, ui::ReportKindIcon(kind).pixmap(16, 16));
        p.end();
        strip.scaled(strip.size() * 4).save(QString(shots) + "/report_kind_pictures.png");
    }
    const std::string file = home_->File("lan.htm");
    // The file name is queued before the trigger, because the item asks for it while the trigger
    // runs.
    prompt.saveAnswers.push_back(file);
    menu->actions().at(0)->trigger();
    ASSERT_EQ(prompt.saveRequests.size(), 1u);
    EXPECT_EQ(prompt.saveRequests[0].filter, "HTML files|*.htm*|All files|*.*");
    EXPECT_EQ(prompt.saveRequests[0].defaultExt, "htm");
    const std::string out = nvtest::RunTool(
        "/usr/bin/python3 -c \"import html5lib,sys; d=html5lib.parse(open(sys.argv[1],'rb').read(), "
        "namespaceHTMLElements=False); print([''.join(t.itertext()).replace(chr(160),'').strip() for t in "
        "d.iter('td')])\" " + file);
    EXPECT_EQ(out, "['Test name', 'Folder: Root\\\\LAN\\\\', 'router & <switch>']\n");
    // The custom kind, from its templates.
    const std::string custom = home_->File("b.htm");
    prompt.saveAnswers.push_back(custom);
    menu->actions().at(1)->trigger();
    EXPECT_EQ(nvtest::RunTool("/usr/bin/python3 -c \"import html5lib,sys; d=html5lib.parse(open(sys.argv[1],'rb').read(), "
                              "namespaceHTMLElements=False); print([e.text for e in d.iter() if e.tag in ('h2', 'p')])\" " +
                              custom),
              "['LAN', 'router & <switch>']\n");
}

}  // namespace
}  // namespace nv::testing
