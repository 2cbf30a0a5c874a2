// The drive free-space and UNC pages: a size with its unit, the drive list of the computer that runs
// the test, and the share chosen in the network browser.
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <cctype>

#include "core/base/prompt.h"
#include "core/model/test_record_fields.h"
#include "widgets/folder_browser.h"
#include "dialogs/test_properties/combo_text_bytes.h"
#include "dialogs/test_properties/page_control_helpers.h"
#include "dialogs/test_properties/page_groups.h"
#include "dialogs/test_properties/pages_file_and_disk.h"
#include "dialogs/test_properties/test_page_binder.h"
#include "engine/agent/agent_browse_lists.h"
#include "widgets/text_fields.h"

namespace nv::dialogs::file_pages {

namespace {

// ---------------------------------------------------------------- drive free space

// Shows the drive list read (or the items already there when it could not be read: its message was
// shown) with the drive of current selected.
void ShowDrives(TPageBinder& b, bool read, std::vector<std::string> items, int selected, const std::string& current) {
    if (!read) selected = SelectDriveLetter(items, DriveLetterOf(current));
    auto* combo = Combo(b, "DriveCombo");
    SetComboItemBytes(combo, items);
    combo->setCurrentIndex(selected);
}

// Reads the drive list again (from the agent, or this computer's drives) and selects the drive the
// combo showed. This computer's drives come at once; an agent's are read beside the window, and a new
// read (another agent chosen, the page shown again) or leaving the page drops the one under way. A
// letter loaded from a test (onlyIfIdle) waits for the read under way, which selects it.
void RefreshDrives(TPageBinder& b, bool onlyIfIdle = false) {
    if (onlyIfIdle && PageListReadBusy(b)) return;
    auto* combo = Combo(b, "DriveCombo");
    const std::string current = ComboTextBytes(combo);
    std::vector<std::string> items = ComboItemBytes(combo);
    const TOXARec* agent = SelectedAgentOf(b);
    if (!agent) {
        StopPageListRead(b);
        int selected = -1;
        const bool read = RefreshDriveList(nullptr, current, items, selected);
        ShowDrives(b, read, std::move(items), selected, current);
        return;
    }
    // The agent as it is now: the agents list may change while its drives are read.
    ReadPageListBeside(b, {}, [&b, agent = *agent, current, items](const std::function<bool()>& stopped) mutable {
        int selected = -1;
        std::vector<std::string> messages;
        const bool read = RefreshDriveList(&agent, current, items, selected, &messages, stopped);
        return std::function<void()>([&b, read, items = std::move(items), selected, current, messages] {
            for (const std::string& m : messages) CurrentPrompt().ShowMessage(m);
            ShowDrives(b, read, items, selected, current);
        });
    });
}

// Reads the drive list when the page is shown (queued, so the dialog's own method change is done
// first) and, from the first showing on, whenever the dialog's agent changes.
class TDriveListWatcher : public QObject {
public:
    TDriveListWatcher(TPageBinder& b) : QObject(b.Page()), b_(b) { b.Page()->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::Show) return false;
        if (!agentHooked_)
            if (auto* agent = qobject_cast<QComboBox*>(DialogControl(b_, "AgentCombo"))) {
                agentHooked_ = true;
                connect(agent, &QComboBox::currentIndexChanged, this, [this] {
                    if (b_.Page()->isVisible()) RefreshDrives(b_);
                });
            }
        QTimer::singleShot(0, this, [this] { RefreshDrives(b_); });
        return false;
    }

private:
    TPageBinder& b_;
    bool agentHooked_ = false;
};

std::string DriveTitle(const TPageValues& v) {
    std::string letter = DriveLetterOf(v.Text("DriveCombo"));
    letter[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
    return letter + ":\\";
}

}  // namespace

TPageDesc DriveSpacePage() {
    TPageDesc p;
    p.Method = 3;
    p.Sheet = "Drive Free Space";
    p.HelpAnchor = "#diskspace";
    p.Rows = {
        // The drive list only offers items; a loaded letter is shown as it is until the list is read.
        {.Field = "Drive", .Control = "DriveCombo", .Label = "Drive", .Kind = TRowControl::Combo,
         .TextToField = [](const std::string& t) { return DriveLetterOf(t); }},
        {.Field = "MinFreeSpace", .Control = "DriveMinSpaceEdit", .Label = "alert if free space less than ",
         .Kind = TRowControl::Spin, .Min = 1, .Max = 65535, .Step = 16, .Initial = 64,
         .ToControl = [](int64_t v) { return InBestUnit(TSizeBase::Kb, v); }},
        {.Field = nullptr, .Control = "DriveSpaceUnits", .Label = "", .Kind = TRowControl::List,
         .Initial = 1, .Items = {"Kb", "Mb", "Gb"}, .Beside = true},
    };
    // The combo always shows some drive, chosen or not: only a user who went through the page gets
    // its drive as the title.
    p.ProposeTitle = DriveTitle;
    p.TitleOnlyOnPageExit = true;
    p.AfterAdd = FocusAfterAdd("DriveCombo");
    p.Setup = [](TPageBinder& b) {
        SizeControls(b);
        auto* combo = Combo(b, "DriveCombo");
        combo->lineEdit()->setReadOnly(true);
        new TDriveListWatcher(b);
    };
    p.LoadFields = [](TPageBinder& b, const TRecordView& r) {
        ShowSize(Spin(b, "DriveMinSpaceEdit"), Combo(b, "DriveSpaceUnits"), TSizeBase::Kb,
                 r.GetInt(Field(r, "MinFreeSpace")));
    };
    p.StoreFields = [](const TPageBinder& b, TRecordView& r) {
        r.SetInt(Field(r, "MinFreeSpace"), ShownSize(Spin(b, "DriveMinSpaceEdit"), Combo(b, "DriveSpaceUnits"), TSizeBase::Kb));
    };
    p.Changed = [](TPageBinder& b) {
        Spin(b, "DriveMinSpaceEdit")->setMaximum(KbSpinMaximum(Combo(b, "DriveSpaceUnits")->currentIndex()));
        // A letter loaded from a test (no item shows it yet): select its drive in a freshly read list.
        // A page not shown yet waits for its showing, which reads the list: an opening of the editor
        // asks the agent once, and a refusal gives one message.
        auto* combo = Combo(b, "DriveCombo");
        if (combo->currentText() != combo->itemText(combo->currentIndex()) && b.Page()->isVisible())
            RefreshDrives(b, true);
    };
    return p;
}

// ---------------------------------------------------------------- UNC

namespace {

constexpr int kPercentUnit = 3;

void BrowseUnc(TPageBinder& b) {
    auto* combo = Combo(b, "UNCcombo");
    TBrowseForFolder browser(b.Page());
    browser.Caption = "Select Folder";
    browser.StatusText = "Plase select folder";
    browser.Flags = bf_ReturnOnlyFSDIRS;
    browser.Root = bl_NETWORK;
    browser.FolderName = combo->currentText().trimmed().toStdString();
    if (browser.Execute()) combo->setEditText(QString::fromStdString(browser.FolderName));
}

// A share path typed without its closing backslash gets it; other texts stay as typed.
std::string UncToField(const std::string& t) {
    if (!t.empty() && t.front() == '\\' && t.back() != '\\') return t + "\\";
    return t;
}

}  // namespace

TPageDesc UncPage() {
    TPageDesc p;
    p.Method = 10;
    p.Sheet = "UNC (availability/free space)";
    p.HelpAnchor = "#chkunc";
    p.Rows = {
        {.Field = "UNC", .Control = "UNCcombo", .Label = "UNC", .Kind = TRowControl::Combo, .Trim = true,
         .TextToField = UncToField},
        {.Field = nullptr, .Control = "UNCBrowseBtn", .Label = "...", .Kind = TRowControl::Button,
         .Clicked = BrowseUnc, .Beside = true},
        {.Field = "TestMode", .Control = "uncTestCombo", .Label = "Alert when", .Kind = TRowControl::List,
         .Initial = 2,
         .Items = {"resource is unavailable", "free space (for caller) less than", "total free space less than"}},
        {.Field = "MinFreeSpace", .Control = "uncFreeEdit", .Label = "", .Kind = TRowControl::Spin, .Min = 1,
         .Max = 65535, .Step = 16, .Initial = 64},
        {.Field = nullptr, .Control = "uncUnitsCombo", .Label = "", .Kind = TRowControl::List, .Initial = 1,
         .Items = {"Kb", "Mb", "Gb", " %"}, .Beside = true},
        {.Field = "UseUser", .Control = "uncConnectChk", .Label = "Connect as :", .Kind = TRowControl::Check},
        {.Field = "Username", .Control = "uncUserEdit", .Label = "", .Kind = TRowControl::Combo,
         .EnabledBy = "uncConnectChk"},
        {.Field = "Password", .Control = "uncPswdEdit", .Label = "", .Kind = TRowControl::Line,
         .EnabledBy = "uncConnectChk", .Beside = true},
    };
    p.Checks = {{[](const TPageValues& v) { return Empty(v.Text("UNCcombo")); }, "Please, provide UNC", "UNCcombo"}};
    p.ProposeTitle = [](const TPageValues& v) { return LastNameOfPath(v.Text("UNCcombo")); };
    p.ProposeComment = [](const TPageValues& v) { return v.Text("UNCcombo"); };
    p.History = {{"UNC", {"UNCcombo"}}, {"Username", {"uncUserEdit"}}};
    p.KeyControls = {"UNCcombo"};
    p.OtherFields = {"InPercent"};
    p.Setup = [](TPageBinder& b) {
        SizeControls(b);
        b.Control("uncUserEdit")->setToolTip("UserName");
        auto* pswd = qobject_cast<QLineEdit*>(b.Control("uncPswdEdit"));
        pswd->setToolTip("Password");
        LimitLength(pswd, 63);
        pswd->setEchoMode(QLineEdit::Password);
        // "Treat Unknown status as Bad" follows the mode once the dialog's method change is done.
        b.Page()->installEventFilter(new TShowRefresher(b));
    };
    p.LoadFields = [](TPageBinder& b, const TRecordView& r) {
        auto* spin = Spin(b, "uncFreeEdit");
        auto* units = Combo(b, "uncUnitsCombo");
        const int64_t v = r.GetInt(Field(r, "MinFreeSpace"));
        if (r.GetInt(Field(r, "InPercent")) != 0) {
            units->setCurrentIndex(kPercentUnit);
            spin->setMaximum(99);
            spin->setValue(static_cast<int>(v));
        } else {
            ShowSize(spin, units, TSizeBase::Kb, v);
        }
    };
    p.StoreFields = [](const TPageBinder& b, TRecordView& r) {
        auto* spin = Spin(b, "uncFreeEdit");
        auto* units = Combo(b, "uncUnitsCombo");
        const bool percent = units->currentIndex() == kPercentUnit;
        r.SetInt(Field(r, "InPercent"), percent ? 1 : 0);
        r.SetInt(Field(r, "MinFreeSpace"), percent ? spin->value() : ShownSize(spin, units, TSizeBase::Kb));
    };
    p.Changed = [](TPageBinder& b) {
        auto* spin = Spin(b, "uncFreeEdit");
        const int unit = Combo(b, "uncUnitsCombo")->currentIndex();
        spin->setMaximum(unit == kPercentUnit ? 99 : KbSpinMaximum(unit));
        spin->setSingleStep(unit == kPercentUnit ? 5 : 16);
        const int mode = b.Number("uncTestCombo");
        const bool space = mode == 1 || mode == 2;
        ShowRow(b, "uncFreeEdit", space);
        if (auto* unknown = DialogControl(b, "UnknownBadChk"); unknown && b.Page()->isVisible()) unknown->setEnabled(space);
    };
    return p;
}

}  // namespace nv::dialogs::file_pages
