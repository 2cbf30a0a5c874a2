// The folder size, file availability and file integrity pages.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFrame>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QSpinBox>
#include <algorithm>
#include <cstdlib>

#include "core/model/test_record_fields.h"
#include "widgets/folder_browser.h"
#include "dialogs/test_properties/page_groups.h"
#include "dialogs/test_properties/pages_file_and_disk.h"
#include "dialogs/test_properties/test_page_binder.h"
#include "dialogs/test_properties/page_control_helpers.h"
#include "dialogs/test_subdialogs/background_request.h"
#include "core/base/prompt.h"
#include "engine/agent/agent_browse_lists.h"
#include "widgets/busy_cursor.h"
#include "widgets/file_dialog_types.h"

namespace nv::dialogs::file_pages {

namespace {

// Describes three test pages as tables of rows bound to record fields, with checks, proposed texts
// and callbacks. Rows without a field, such as a size unit or the CRC, are moved by the page's own
// load and store functions, while the change callbacks refresh whatever depends on other controls.
// The choosers write a picked path into a line edit. The CRC calculation takes one of two paths:
// an agent's answer is delivered later to fields that may be gone, and a local file is read at
// once under a progress bar.
std::string Unquoted(std::string t) {
    // Two characters are the least that can be a pair: a lone quote is both first and last, and
    // would make the length passed to substr wrap around. A five-character "a b" in quotes gives
    // substr(1, 3), which is a b.
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
    return t;
}

// The folder chooser of a folder field: this computer's folders, starting at the field's folder.
void ChooseFolder(TPageBinder& b, const char* edit) {
    auto* line = Line(b, edit);
    TBrowseForFolder browser(b.Page());
    browser.FolderName = line->text().trimmed().toStdString();
    // A cancelled browser leaves the field as typed.
    if (browser.Execute()) line->setText(QString::fromStdString(browser.FolderName));
}

// The file chooser of a file field: any file, starting at the field's file.
void ChooseFile(TPageBinder& b, const char* edit, const char* caption) {
    auto* line = Line(b, edit);
    QFileDialog dialog(b.Page(), caption);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The field may hold a quoted path. The quotes are no part of the file's name, so they come
    // off before the dialog starts there.
    StartFileDialogAt(dialog, QString::fromStdString(Unquoted(line->text().trimmed().toStdString())));
    // Only one existing file can be picked here, so on the availability page a folder's name has
    // to be typed.
    dialog.setFileMode(QFileDialog::ExistingFile);
    SetFileDialogTypes(dialog, "All files|*", 1);
    if (const QString name = ExecForFile(dialog); !name.isEmpty()) line->setText(name);
}

}  // namespace

// ---------------------------------------------------------------- folder/file size

TPageDesc FolderSizePage() {
    TPageDesc p;
    p.Method = 4;
    p.Sheet = "Folder/File Size";
    p.HelpAnchor = "#dirsize";
    // MaxSize is spread over two controls, a number and a unit. The unit row has no field of its
    // own, so LoadFields and StoreFields below move the pair together. The starting values, 64 and
    // item 1, read as 64 Kb. The browse button picks folders; a single file's path is typed.
    p.Rows = {
        {.Field = "File", .Control = "DirectoryEdit1", .Label = "Folder/File", .Kind = TRowControl::Line, .Trim = true},
        {.Field = nullptr, .Control = "DirectoryEdit1Btn", .Label = "...", .Kind = TRowControl::Button,
         .Clicked = [](TPageBinder& b) { ChooseFolder(b, "DirectoryEdit1"); }, .Beside = true},
        {.Field = "SubFolders", .Control = "SubFoldersChk", .Label = "Include sub-folders", .Kind = TRowControl::Check},
        {.Field = "UseMacros", .Control = "fsUseMacrosChk", .Label = "Translate macros", .Kind = TRowControl::Check},
        {.Field = "MaxSize", .Control = "FolderMaxSize", .Label = "Alert when size greater than ",
         .Kind = TRowControl::Spin, .Min = 0, .Max = 65536, .Step = 16, .Initial = 64,
         .ToControl = [](int64_t v) { return InBestUnit(TSizeBase::Bytes, v); }},
        {.Field = nullptr, .Control = "FolderSizeUnits", .Label = "", .Kind = TRowControl::List, .Initial = 1,
         .Items = {"b", "Kb", "Mb", "Gb"}, .Beside = true},
    };
    // The function returns true when the input is missing; the message and the name of the control
    // concerned follow it.
    p.Checks = {{[](const TPageValues& v) { return Empty(v.Text("DirectoryEdit1")); },
                 "Please, specify a folder (file) name", "DirectoryEdit1"}};
    p.ProposeTitle = [](const TPageValues& v) { return LastNameOfPath(v.Text("DirectoryEdit1")); };
    p.ProposeComment = [](const TPageValues& v) { return v.Text("DirectoryEdit1"); };
    p.KeyControls = {"DirectoryEdit1"};
    p.Setup = [](TPageBinder& b) {
        SizeControls(b);
        b.Control("fsUseMacrosChk")->setToolTip("Translate %DD%, %MM%, %YY%, etc. as macros");
    };
    p.LoadFields = [](TPageBinder& b, const TRecordView& r) {
        // Number and unit are set in one call, since neither means anything alone. The 65536
        // repeats the row's Max, so keep the two equal.
        ShowSize(Spin(b, "FolderMaxSize"), Combo(b, "FolderSizeUnits"), TSizeBase::Bytes, r.GetInt(Field(r, "MaxSize")),
                 65536);
    };
    p.StoreFields = [](const TPageBinder& b, TRecordView& r) {
        // TSizeBase::Bytes must be the same base as in LoadFields, or a saved size would come back
        // in another scale.
        r.SetInt(Field(r, "MaxSize"), ShownSize(Spin(b, "FolderMaxSize"), Combo(b, "FolderSizeUnits"), TSizeBase::Bytes));
    };
    return p;
}

// ---------------------------------------------------------------- folder/file availability

namespace {

// The two age limits exclude each other; the panel between them says how they join the mode.
void CoupleAges(TPageBinder& b) {
    // Checking one box clears the other. The clearing fires toggled(false), which the other
    // handler ignores, so the two don't chase each other, and both may be off. The page is the
    // context object, so the connections end with it.
    auto* older = Check(b, "feMaxAgeChk");
    auto* newer = Check(b, "feMinAgeChk");
    QObject::connect(older, &QCheckBox::toggled, b.Page(), [newer](bool on) {
        if (on) newer->setChecked(false);
    });
    QObject::connect(newer, &QCheckBox::toggled, b.Page(), [older](bool on) {
        if (on) older->setChecked(false);
    });
    // The panel: a line of its own between the two boxes.
    auto* panel = new QLabel("or");
    // The page's Changed finds the panel by this name.
    panel->setObjectName("feAgePanel");
    panel->setFrameShape(QFrame::Panel);
    auto* form = static_cast<QFormLayout*>(b.Page()->layout());
    int row = 0;
    QFormLayout::ItemRole role;
    // The form layout holds the row's container, not the box inside it, so the parent is looked
    // up. Inserting at that row pushes the box down: if it was in row 5, the panel takes row 5 and
    // the box moves to row 6.
    form->getWidgetPosition(newer->parentWidget(), &row, &role);
    form->insertRow(row, panel);
}

}  // namespace

TPageDesc FileExistsPage() {
    TPageDesc p;
    p.Method = 5;
    p.Sheet = "Folder/File Availability";
    p.HelpAnchor = "#fileexsts";
    p.UnknownIsBadEnabled = false;
    // Each age spin follows its own check box through EnabledBy. Ages are in minutes, one step is
    // an hour, and 2147483647 is the largest value an int spin box can hold.
    p.Rows = {
        {.Field = "File", .Control = "FilenameEdit1", .Label = "File or Folder Name", .Kind = TRowControl::Line,
         .Trim = true, .TextToField = Unquoted},
        {.Field = nullptr, .Control = "FilenameEdit1Btn", .Label = "...", .Kind = TRowControl::Button,
         .Clicked = [](TPageBinder& b) { ChooseFile(b, "FilenameEdit1", "File or Folder Name"); }, .Beside = true},
        // Item 0 (alert when the file is missing) means the test is good while it exists.
        {.Field = "OkIfExists", .Control = "FileTestModeRadio", .Label = " Alert when : ", .Kind = TRowControl::Radio,
         .Items = {"file doesn't exist", "file exists"}, .Values = {1, 0},
         .ObjectNames = {"FileTestModeRadio0", "FileTestModeRadio1"}},
        {.Field = "UseMacros", .Control = "feUseMacrosChk", .Label = "Translate macros", .Kind = TRowControl::Check},
        {.Field = "UseMaxAge", .Control = "feMaxAgeChk", .Label = "older than", .Kind = TRowControl::Check},
        {.Field = "MaxAge", .Control = "feMaxAgeEdit", .Label = "", .Kind = TRowControl::Spin, .Min = 1,
         .Max = 2147483647, .Step = 60, .Initial = 60, .Suffix = "min", .EnabledBy = "feMaxAgeChk", .Beside = true},
        {.Field = "UseMinAge", .Control = "feMinAgeChk", .Label = "newer than", .Kind = TRowControl::Check},
        {.Field = "MinAge", .Control = "feMinAgeEdit", .Label = "", .Kind = TRowControl::Spin, .Min = 1,
         .Max = 2147483647, .Step = 60, .Initial = 60, .Suffix = "min", .EnabledBy = "feMinAgeChk", .Beside = true},
    };
    p.Checks = {{[](const TPageValues& v) { return Empty(v.Text("FilenameEdit1")); },
                 "Please, specify a file (folder) name", "FilenameEdit1"}};
    p.ProposeTitle = [](const TPageValues& v) { return LastNameOfPath(v.Text("FilenameEdit1")); };
    p.ProposeComment = [](const TPageValues& v) { return v.Text("FilenameEdit1"); };
    p.KeyControls = {"FilenameEdit1"};
    p.Setup = [](TPageBinder& b) {
        SizeControls(b);
        // The page starts with "file exists" chosen, which stands for OkIfExists 0.
        b.Control("FileTestModeRadio1")->setProperty("checked", true);
        CoupleAges(b);
    };
    // A record with both limits shows the older-than one only (the boxes exclude each other).
    p.LoadFields = [](TPageBinder& b, const TRecordView& r) {
        // If the newer-than box has switched this one off during loading, checking it again fires
        // the toggle that clears the newer-than box. If it is still checked, nothing changes and
        // no signal is sent.
        if (r.GetInt(Field(r, "UseMaxAge")) != 0) Check(b, "feMaxAgeChk")->setChecked(true);
    };
    p.Changed = [](TPageBinder& b) {
        const bool any = b.Number("feMaxAgeChk") || b.Number("feMinAgeChk");
        if (auto* panel = b.Page()->findChild<QLabel*>("feAgePanel")) {
            // With either limit on, the panel looks pressed in and is enabled; with neither, it is
            // raised and grayed, as there is no limit to join to the mode.
            panel->setFrameShadow(any ? QFrame::Sunken : QFrame::Raised);
            panel->setEnabled(any);
            panel->setText(b.Number("FileTestModeRadio") == 0 ? "and" : "or");
        }
        // The hints are made from the current values, so they have to be rebuilt on each change.
        for (const char* age : {"feMaxAgeEdit", "feMinAgeEdit"})
            b.Control(age)->setToolTip(QString::fromStdString(AgeHint(Spin(b, age)->value())));
    };
    return p;
}

// ---------------------------------------------------------------- file integrity

namespace {

// Computes the CRC of the named file into the read-only field. With an agent selected it returns
// at once and the result comes by delivery; otherwise it returns when the file has been read.
void CalculateCrc(TPageBinder& b) {
    if (PageRequestBusy(b)) return RunPageRequest(b, "GetFileCRCBtn", nullptr);  // stops it
    // These pointers turn null when their widgets are destroyed, which can happen while an agent's
    // request is still under way.
    QPointer<QLineEdit> file = Line(b, "FilenameEdit2");
    QPointer<QLineEdit> crc = Line(b, "FileCRCEdit");
    std::string name = file->text().toStdString();
    std::string value = crc->text().toStdString();
    if (const TOXARec* agent = SelectedAgentOf(b)) {
        // The agent's answer is waited for beside the window, on copies.
        const QString asked = file->text();
        // The work gets its own copies of the agent, name and value and touches no widget.
        // Messages are collected there and shown by the delivery it returns, which also fills the
        // fields. The lambda is mutable because the call changes name and value.
        RunPageRequest(b, "GetFileCRCBtn",
                       [agent = *agent, name, value, file, crc, asked](const TBackgroundRequest::TStopped& stopped) mutable {
                           std::vector<std::string> messages;
                           const bool ok = GetFileCrcValue(&agent, name, value, {}, &messages, stopped);
                           return TBackgroundRequest::TDelivery([messages, ok, name, value, file, crc, asked] {
                               for (const std::string& m : messages) CurrentPrompt().ShowMessage(m);
                               // The name without its quotes, unless the operator typed another one meanwhile.
                               if (file && file->text() == asked) file->setText(QString::fromStdString(name));
                               // After a failure the CRC shown before stays.
                               if (ok && crc) crc->setText(QString::fromStdString(value));
                           });
                       });
        return;
    }
    // This computer reads the file under the bar, the window's events turning at each step of it.
    const TBusyCursor busy;
    auto* bar = b.Page()->findChild<QProgressBar*>("CRCProgressBar1");
    bar->setRange(0, 1000);
    bar->setValue(0);
    bar->show();
    // The bar counts in thousandths: 3000 bytes read of 12000 give 3000 * 1000 / 12000 = 250.
    // Multiplying first keeps the fraction that integer division would drop, and an empty file
    // shows 0 instead of dividing by zero.
    const bool ok = GetFileCrcValue(nullptr, name, value, [bar](int64_t position, int64_t size) {
        bar->setValue(size > 0 ? static_cast<int>(position * 1000 / size) : 0);
        // The window keeps repainting, but clicks and keys are held back, so the button can't
        // start a second calculation inside this one.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    bar->hide();
    // The name is written back whatever the result. No comparison with the asked text is needed
    // here, as typing was held back during the read.
    file->setText(QString::fromStdString(name));
    if (ok) crc->setText(QString::fromStdString(value));
}

}  // namespace

TPageDesc FileCrcPage() {
    TPageDesc p;
    p.Method = 8;
    p.Sheet = "File Integrity";
    p.HelpAnchor = "#filecrc";
    p.Rows = {
        {.Field = "File", .Control = "FilenameEdit2", .Label = "File", .Kind = TRowControl::Line, .Trim = true,
         .TextToField =
             [](const std::string& t) {
                 std::string s = t;
                 s.erase(std::remove(s.begin(), s.end(), '"'), s.end());
                 return s;
             }},
        {.Field = nullptr, .Control = "FilenameEdit2Btn", .Label = "...", .Kind = TRowControl::Button,
         .Clicked = [](TPageBinder& b) { ChooseFile(b, "FilenameEdit2", "File"); }, .Beside = true},
        // The CRC is only ever computed; the field shows it as a signed decimal.
        {.Field = nullptr, .Control = "FileCRCEdit", .Label = "CRC", .Kind = TRowControl::Line},
        {.Field = nullptr, .Control = "GetFileCRCBtn", .Label = "Calculate CRC", .Kind = TRowControl::Button,
         .Clicked = CalculateCrc, .Beside = true},
    };
    p.Checks = {
        {[](const TPageValues& v) { return Empty(v.Text("FilenameEdit2")); }, "Please, specify a file name",
         "FilenameEdit2"},
        {[](const TPageValues& v) { return Empty(v.Text("FileCRCEdit")); },
         "File CRC not specified\r\nTo retrieve CRC value click the \"Calculate CRC\" button", "GetFileCRCBtn"},
    };
    p.ProposeTitle = [](const TPageValues& v) { return LastNameOfPath(v.Text("FilenameEdit2")); };
    p.ProposeComment = [](const TPageValues& v) { return v.Text("FilenameEdit2"); };
    p.KeyControls = {"FilenameEdit2", "FileCRCEdit"};
    // CRC has no row bound to it; the load and store functions below move it.
    p.OtherFields = {"CRC"};
    p.Setup = [](TPageBinder& b) {
        SizeControls(b);
        // Nobody can type a value here, while setText from the calculation and from loading still
        // works.
        Line(b, "FileCRCEdit")->setReadOnly(true);
        auto* bar = new QProgressBar;
        bar->setObjectName("CRCProgressBar1");
        bar->hide();
        auto* line = static_cast<QHBoxLayout*>(b.Control("GetFileCRCBtn")->parentWidget()->layout());
        // The bar goes in before the row's last item: with three items it gets index 2 and the
        // last one moves to 3. The layout's widget becomes its owner.
        line->insertWidget(line->count() - 1, bar);
    };
    p.LoadFields = [](TPageBinder& b, const TRecordView& r) {
        // The cast picks one overload of QString::number, whatever type int64_t is on the
        // platform.
        Line(b, "FileCRCEdit")->setText(QString::number(static_cast<qlonglong>(r.GetInt(Field(r, "CRC")))));
    };
    p.StoreFields = [](const TPageBinder& b, TRecordView& r) {
        // Reads the signed decimal that LoadFields writes, so negative values survive the round
        // trip. An empty text would give 0, but the check above reports it.
        r.SetInt(Field(r, "CRC"), std::strtoll(Line(b, "FileCRCEdit")->text().trimmed().toUtf8().constData(), nullptr, 10));
    };
    // A request under way keeps its button: it is the way to stop it.
    p.Changed = [](TPageBinder& b) {
        b.Control("GetFileCRCBtn")->setEnabled(!Empty(b.Text("FilenameEdit2")) || PageRequestBusy(b));
    };
    return p;
}

}  // namespace nv::dialogs::file_pages
