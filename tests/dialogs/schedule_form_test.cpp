// The schedules editor driven on the offscreen platform: the grid commands over the cases that
// matter (a cut hour, a widened half hour, the day's ends, half-covered hours left alone by Invert),
// checked against the file as Python reads it and against a Python model of intervals-to-grid; the
// right asked before a new schedule's name; Cancel leaving the file as it was.
#include "dialogs/schedules/schedule_form.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <fstream>

#include "core/base/file_helpers.h"
#include "core/lists/schedule_list.h"
#include "tests/dialogs/dialogs_fixture.h"

using namespace nv;
using namespace nv::dialogs;
using nvtest::ModalDriver;

namespace {

// Python's own view of a schedule file: the intervals and the 192 cells they give.
const char* kGridModel = R"(
def to_grid(intervals):
    g = ["0"] * 192
    for day, start, end in intervals:
        if start == 1500:
            continue
        for h in range(start // 60, end // 60 + 1):
            g[h * 8 + day - 1] = "1"
        if start % 60:
            g[(start // 60) * 8 + day - 1] = "2"
        if end % 60 != 59:
            g[(end // 60) * 8 + day - 1] = "3"
    return "".join(g)
f = read_schedules(sys.argv[1])
print(json.dumps({s["name"]: {"intervals": s["intervals"], "grid": to_grid(s["intervals"])} for s in f["schedules"]}))
)";

// Every test starts from the same four schedules, in list order Mon 0, Tue 1, All 2, Half 3, held
// both in SchedulesList and in schedule.lst. The expected indexes and counts below rest on that
// order, so another schedule added here changes them.
class ScheduleFormTest : public nvtest::DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        // Times are minutes from midnight and the end minute is included: 17 * 60 + 59 = 1079
        // makes hour 17 a whole hour, where 17 * 60 would take in only its first minute.
        Add("Mon", {{1, 8 * 60, 17 * 60 + 59}});
        Add("Tue", {{2, 12 * 60 + 30, 13 * 60 + 59}});
        Add("All", {});
        Add("Half", {{3, 9 * 60 + 15, 11 * 60 + 40}});
        // The file has to exist before an editor opens, because Cancel restores the list from it.
        SchedulesList->SaveToFile(File("schedule.lst"));
    }
    // With no intervals given, the schedule keeps what AddNew put in it, which is the whole week.
    // Otherwise those defaults are cleared first, or the given intervals would be lost among them.
    static void Add(const std::string& name, const std::vector<TInterval>& intervals) {
        const int i = SchedulesList->AddNew(name);
        if (intervals.empty()) return;
        SchedulesList->Item(i)->Clear();
        for (const TInterval& v : intervals) SchedulesList->Item(i)->AddInterval(v);
    }
    // EditSchedules blocks while its window is open, so the step is queued on the driver
    // beforehand and runs from inside that call. A step may close the window itself with OK or
    // Cancel. If it leaves it open, the window is rejected here so that the call can return.
    int Run(int index, const std::function<void(TScheduleForm&)>& step) {
        ModalDriver driver;
        driver.Then([&](QWidget* w) {
            auto* form = qobject_cast<TScheduleForm*>(w);
            EXPECT_NE(form, nullptr);
            if (form) step(*form);
            if (w->isVisible()) qobject_cast<QDialog*>(w)->reject();
        });
        const int r = EditSchedules(index);
        EXPECT_TRUE(driver.unexpected.empty());
        return r;
    }
    // Selects schedule name, then the cells of one day from hour `from` to `to`, and runs command.
    static void Edit(TScheduleForm& f, const char* name, int day, int from, int to, QPushButton* command) {
        // The schedule is selected first because the grid shows the current one. Old cells are
        // then deselected, since setRangeSelected adds to a selection. Row 0 and column 0 hold
        // headings, so a day is its own row number but hour 10 is column 11.
        f.List()->setCurrentRow(SchedulesList->IndexOfName(name));
        f.Grid()->clearSelection();
        f.Grid()->setRangeSelected(QTableWidgetSelectionRange(day, from + 1, day, to + 1), true);
        QTest::mouseClick(command, Qt::LeftButton);
    }
    // One character for each hour, both ends included: 0 is off, 1 a whole hour, 2 an hour whose
    // interval starts after its first minute, 3 one whose interval ends before its last.
    static QString Cells(const TScheduleForm& f, int day, int from, int to) {
        QString out;
        for (int h = from; h <= to; ++h) out += f.CellText(day, h);
        return out;
    }
    // Binary mode keeps line ends as they are, so equal strings mean equal files.
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(ScheduleFormTest, GridEditsFollowTheIntervalsAndTheFileReadsBackTheSame) {
    std::map<std::string, QString> shown;  // each schedule's cells, redrawn after the edits
    // An index of -1 asks for no particular schedule, and the editor opens on the first.
    const int result = Run(-1, [&](TScheduleForm& f) {
        EXPECT_EQ(f.windowTitle(), "Schedules");
        EXPECT_EQ(f.HelpTopic(), HelpFile() + "::/HTML/mframe.htm#profiles.htm#Schedules");
        EXPECT_EQ(f.SelectedIndex(), 0);
        EXPECT_EQ(f.Grid()->item(0, 0)->text(), "Days\\Hours");
        EXPECT_EQ(f.Grid()->item(3, 0)->text(), "Wednsday");
        EXPECT_EQ(f.Grid()->item(8, 0)->text(), "Holydays");
        EXPECT_FALSE(f.CopyButton()->isVisible());

        // Cutting the middle splits the interval: 480-1079 becomes 480-599 and 660-1079.
        Edit(f, "Mon", 1, 10, 10, f.UncheckButton());  // hour 10 cut out of 08:00-17:59
        EXPECT_EQ(Cells(f, 1, 7, 11), "01101");
        Edit(f, "Tue", 2, 12, 12, f.CheckButton());    // 12:30-13:59 widened to 12:00
        Edit(f, "Tue", 2, 15, 15, f.CheckButton());    // an untouched hour: a new full hour
        // 720-839, 840-899 and 900-959 touch once this hour is set, so they are stored as the
        // single interval 720-959.
        Edit(f, "Tue", 2, 14, 14, f.CheckButton());    // the gap between them: one interval
        Edit(f, "All", 1, 23, 23, f.UncheckButton());  // the day's last hour
        Edit(f, "All", 2, 0, 0, f.UncheckButton());    // the day's first hour
        Edit(f, "Half", 3, 8, 12, f.InvertButton());   // "0","2","1","3","0": the half hours stay
        EXPECT_EQ(Cells(f, 3, 8, 12), "12031");        // set directly, not read back
        nvtest::SaveShot(f, "schedules");
        for (const char* name : {"Mon", "Tue", "All", "Half"}) {
            f.List()->setCurrentRow(SchedulesList->IndexOfName(name));
            // Hours run outside and days inside, the order of the model's index h * 8 + day - 1,
            // so the two strings can be compared whole.
            QString cells;
            for (int h = 0; h < 24; ++h)
                for (int d = 1; d <= 8; ++d) cells += f.CellText(d, h);
            shown[name] = cells;
        }
        // The row current at OK is what EditSchedules returns, hence the result of 1 below.
        f.List()->setCurrentRow(1);
        QTest::mouseClick(f.OkButton(), Qt::LeftButton);
    });
    EXPECT_EQ(result, 1);

    const QJsonObject file = QJsonDocument::fromJson(QByteArray::fromStdString(nvtest::RunPython(
        std::string(nvtest::kListFilePrelude) + nvtest::kListFileReaders + kGridModel, {File("schedule.lst")}))).object();
    const auto intervals = [&](const char* name) { return file[name].toObject()["intervals"].toArray(); };
    const auto iv = [](int d, int s, int e) { return QJsonArray({d, s, e}); };
    EXPECT_EQ(intervals("Mon"), QJsonArray({iv(1, 480, 599), iv(1, 660, 1079)}));
    EXPECT_EQ(intervals("Tue"), QJsonArray({iv(2, 720, 959)}));
    QJsonArray all;
    all.append(iv(1, 0, 1379));
    all.append(iv(2, 60, 1439));
    for (int d = 3; d <= 8; ++d) all.append(iv(d, 0, 1439));
    EXPECT_EQ(intervals("All"), all);
    // Hours 8 and 12 were switched on and hour 10 off, which leaves 9:15-9:59 (555-599) and
    // 11:00-11:40 (660-700) of the old interval. 480-539 and 555-599 stay apart because minutes
    // 540-554 are still off.
    EXPECT_EQ(intervals("Half"), QJsonArray({iv(3, 480, 539), iv(3, 555, 599), iv(3, 660, 700), iv(3, 720, 779)}));
    for (const auto& [name, cells] : shown)
        EXPECT_EQ(cells, file[QString::fromStdString(name)].toObject()["grid"].toString()) << name;
}

TEST_F(ScheduleFormTest, NamesAreUniqueAndANewScheduleIsActiveAllTheTime) {
    Run(-1, [&](TScheduleForm& f) {
        // The answers are used in order, the first by Rename and the second by New. The blanks
        // around Night are there to be trimmed.
        prompt.inputAnswers = {std::string("MON"), std::string("  Night ")};
        f.List()->setCurrentRow(0);
        QTest::mouseClick(f.RenameButton(), Qt::LeftButton);  // a change of case only
        QTest::mouseClick(f.NewButton(), Qt::LeftButton);
        // The checks below index both requests, so a missing one has to end the step here.
        ASSERT_EQ(prompt.inputRequests.size(), 2u);
        EXPECT_EQ(prompt.inputRequests[0].title, "Rename Schedule");
        EXPECT_EQ(prompt.inputRequests[1].title, "New Schedule");
        EXPECT_EQ(prompt.inputRequests[1].prompt, "Schedule name");
        // Names are compared without regard to case, and the schedule being renamed counts as a
        // holder of its own name.
        EXPECT_EQ(nvtest::Messages(prompt), (std::vector<std::string>{"Schedule \"MON\" already exists"}));
        EXPECT_EQ(f.ScheduleName()->text(), "Night");
        EXPECT_EQ(Cells(f, 8, 0, 23), QString(24, '1'));
        // The intervals window and the calendar are not in this program yet.
        EXPECT_FALSE(f.EditIntervalsButton()->isEnabled());
        EXPECT_FALSE(f.TuneButton()->isEnabled());
        EXPECT_FALSE(f.HolidaysButton()->isEnabled());
        EXPECT_TRUE(f.CheckButton()->isEnabled());
    });
    EXPECT_EQ(SchedulesList->Item(0)->Name, "Mon");
}

TEST_F(ScheduleFormTest, ExecuteNewAsksTheRightBeforeTheName) {
    // Refused: no question, no schedule left behind.
    CurrentUserID = UsersList->FindByName("op1")->ID;
    EXPECT_EQ(ScheduleForm().ExecuteNew(), -1);
    EXPECT_TRUE(prompt.inputRequests.empty());
    // The refusal comes by way of one login request, which this test leaves without a successful
    // login.
    EXPECT_EQ(prompt.loginRequests.size(), 1u);
    EXPECT_EQ(SchedulesList->Count(), 4);

    // Allowed: the name, then the editor on the new schedule.
    CurrentUserID = -1;
    prompt.inputAnswers = {std::string("Night")};
    QString name;
    ModalDriver driver;
    driver.Then([&](QWidget* w) {
        auto* f = qobject_cast<TScheduleForm*>(w);
        name = f->ScheduleName()->text();
        QTest::mouseClick(f->OkButton(), Qt::LeftButton);
    });
    // The new schedule goes to the end of the list, after indexes 0 to 3.
    EXPECT_EQ(ScheduleForm().ExecuteNew(), 4);
    EXPECT_EQ(name, "Night");
    EXPECT_EQ(ReadBack("read_schedules", File("schedule.lst"))["schedules"].toArray().size(), 5);
}

TEST_F(ScheduleFormTest, CancelLeavesTheFileAndReadsItBack) {
    const std::string before = Bytes(File("schedule.lst"));
    prompt.answers = {mrYes};
    Run(2, [&](TScheduleForm& f) {
        EXPECT_EQ(f.ScheduleName()->text(), "All");
        Edit(f, "Mon", 1, 0, 23, f.CheckButton());
        f.List()->setCurrentRow(3);
        QTest::mouseClick(f.DeleteButton(), Qt::LeftButton);
        QTest::mouseClick(f.CancelButton(), Qt::LeftButton);
    });
    EXPECT_EQ(Bytes(File("schedule.lst")), before);
    // An assertion, since Item(3) is read next. The deleted Half being there again shows that the
    // list was reloaded.
    ASSERT_EQ(SchedulesList->Count(), 4);
    EXPECT_EQ(SchedulesList->Item(3)->Name, "Half");
    EXPECT_EQ(SchedulesList->Item(0)->Count(), 1);
}

TEST_F(ScheduleFormTest, AFailedReloadKeepsTheEditedListAndSaysSoInTheSystemLog) {
    TSettings s;
    // The system log gets its own file, so that the message can be looked for there.
    s.Logging.SysLogSameFile = false;
    s.Logging.SysLogFileName = File("system.txt");
    PublishSettings(s);
    prompt.inputAnswers = {std::string("Night")};
    Run(0, [&](TScheduleForm& f) {
        QTest::mouseClick(f.NewButton(), Qt::LeftButton);
        // The temporary stream is closed at the end of this statement, so the damaged content is
        // on disk before Cancel tries to read it.
        std::ofstream(File("schedule.lst"), std::ios::binary | std::ios::trunc) << "damaged";
        QTest::mouseClick(f.CancelButton(), Qt::LeftButton);
    });
    // The four schedules of SetUp plus Night: a reload that fails must not empty or shorten the
    // list in memory.
    EXPECT_EQ(SchedulesList->Count(), 5);
    EXPECT_NE(SchedulesList->IndexOfName("Night"), -1);
    EXPECT_NE(Bytes(File("system.txt")).find("Schedules were not read back"), std::string::npos);
}

}  // namespace
