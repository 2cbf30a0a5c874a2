/*
 * Lets the user edit report profiles in a modal window, choose the tests they leave out, and
 * generate reports from them. The window works directly on the shared list from ReportProfiles():
 * StoreControls copies the controls into the profile named by currentId_, and ShowProfile fills
 * the controls from a profile. Since the controls hold one profile at a time, they must be stored
 * before the selection moves, a copy is made or a report is generated. Save writes the list to its
 * file, while Cancel throws the edited list away and reads the file again. Tree signals arriving
 * while the code itself rebuilds or corrects the profile list are muted by showing_.
 */
#include "analyzer/ui/rep_form.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <filesystem>

#include "analyzer/analyzer_settings.h"
#include "analyzer/script_log.h"
#include "analyzer/ui/options_form.h"
#include "core/base/atomic_file.h"
#include "core/base/product_basics.h"
#include "core/base/prompt.h"
#include "core/files/keyed_string_bound.h"
#include "core/settings/settings_helpers.h"
#include "widgets/window_placement.h"
#include "widgets/display_text.h"
#include "widgets/screen_fit_scroll.h"
#include "widgets/text_fields.h"

namespace nv::tessaly {

namespace {

// The column names in column order.
const char* const kColumnOrder[] = {"Test name", "Test method", "Period", "Alive time",
                                    "Dead time", "Average reply", "Min reply", "Max reply"};

// Outlives the window: the destructor writes it and the next constructor reads it. A null point, x
// and y both 0, counts as no position yet.
QPoint lastPosition;

// A test of the picker or the exclusion list: its name and method shown cut to a display length, and
// kept whole (bytes as they are) for the profile.
constexpr int kWholeTextRole = Qt::UserRole + 1;

// The byte arrays are copies of their own, so the views passed in may point into a profile or a
// log row that changes later. Whatever is written back to a profile must come from this role,
// since the visible text may be cut.
void AddTestItem(QTreeWidget* list, std::string_view name, std::string_view method) {
    auto* item = new QTreeWidgetItem(list, {DisplayText(name), DisplayText(method)});
    item->setData(0, kWholeTextRole, QByteArray(name.data(), static_cast<qsizetype>(name.size())));
    item->setData(1, kWholeTextRole, QByteArray(method.data(), static_cast<qsizetype>(method.size())));
}

// Gives the bytes AddTestItem stored in that column, not the text shown; column 0 is the test's
// name and column 1 its method.
std::string WholeText(const QTreeWidgetItem* item, int column) {
    return item->data(column, kWholeTextRole).toByteArray().toStdString();
}

// Drops one blank of the first pair found until no pair is left: three blanks between two words
// become two, then one. A single blank at either end stays, so this does not trim.
std::string FoldBlanks(std::string text) {
    size_t pos;
    while ((pos = text.find("  ")) != std::string::npos) text.erase(pos, 1);
    return text;
}

// A template or target file as stored: without double quotes; a bare name lies in the program folder,
// a name with a folder is made absolute.
std::string NormalizeProfileFile(std::string text) {
    // Quotes go first, so that a text of nothing but quotes counts as empty and comes back empty
    // instead of turning into the program folder.
    std::erase(text, '"');
    if (text.empty()) return text;
    // The two parts are joined without a separator, so ProgramFolder() has to end with one.
    if (text.find('/') == std::string::npos) return ProgramFolder() + text;
    std::error_code ec;
    // Resolves against the current directory and does not need the file to exist. With the error
    // code it reports failure instead of throwing, and the text is then kept as typed. The normal
    // form also folds dots: "/a/b/../c.htm" becomes "/a/c.htm".
    const auto absolute = std::filesystem::absolute(text, ec);
    return ec ? text : absolute.lexically_normal().string();
}

// The function maps each item's old state to its new one, so one loop serves marking, unmarking
// and inverting.
void SetChecks(QListWidget* list, Qt::CheckState (*state)(Qt::CheckState)) {
    for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(state(list->item(i)->checkState()));
}

// Builds a titled group with an empty list and its three mark buttons and adds it to the layout.
// The caller adds the items; the group box owns the list, so the returned pointer must not be
// deleted.
QListWidget* CheckList(const QString& name, QWidget* parent, QVBoxLayout* into) {
    auto* box = new QGroupBox(name, parent);
    auto* layout = new QVBoxLayout(box);
    auto* list = new QListWidget(box);
    layout->addWidget(list);
    auto* row = new QHBoxLayout;
    struct TMark {
        const char* Caption;
        Qt::CheckState (*State)(Qt::CheckState);
    };
    // The lambdas capture nothing, which is what lets them convert to the plain function pointers
    // of the table.
    static const TMark kMarks[] = {{"Mark all", [](Qt::CheckState) { return Qt::Checked; }},
                                   {"Unmark all", [](Qt::CheckState) { return Qt::Unchecked; }},
                                   {"Invert", [](Qt::CheckState s) { return s == Qt::Checked ? Qt::Unchecked : Qt::Checked; }}};
    for (const auto& m : kMarks) {
        auto* b = new QPushButton(m.Caption, box);
        // The function pointer is captured by value because m is gone when the button is clicked.
        // With the list as context, the connection ends when the list is destroyed.
        QObject::connect(b, &QPushButton::clicked, list, [list, state = m.State] { SetChecks(list, state); });
        row->addWidget(b);
    }
    layout->addLayout(row);
    into->addWidget(box);
    return list;
}

}  // namespace

// The path is turned into a file URL first, so that characters with a meaning in URLs are taken as
// part of the name. A failure is shown to the user and not returned.
void OpenReportFile(const std::string& fileName) {
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(fileName))))
        CurrentPrompt().MessageDlg("Error: no program could open \"" + fileName + "\"", TMsgDlgType::mtError, mbOK);
}

// Runs one report from progress window to the offer to open it. The result tells whether the
// report was made, whatever the user answers to the question.
bool GenerateOneReport(const TReportProfile& profile, TAnalyzerSession& session, TReportProgress& progress) {
    // Callers pass a reference into the shared list, and the progress window processes events
    // while it is up. The copy keeps the profile the same for the whole run.
    const TReportProfile copy = profile;
    // Set before the window appears, so that its first picture is right: with a count of 1 the
    // total bar of TProgressForm follows the rows of the report.
    progress.SetReportCount(1);
    progress.SetReportNumber(1);
    progress.Show();
    std::string destination;
    const TReportContext context{session.Store, session.TestList.Rows, false, AnalyzerSettings(), progress};
    const bool made = CreateReport(copy, context, destination);
    // The progress window is modal, so it goes away before the question is asked.
    progress.Hide();
    if (made &&
        CurrentPrompt().MessageDlg("1 report generated\r\nDestination file: " + destination + "\r\n\r\n" + "Show report?",
                                   TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes)
        OpenReportFile(destination);
    return made;
}

// Builds all controls and connections but shows no profile; Open must follow to fill the list and
// the controls.
TRepForm::TRepForm(TAnalyzerSession& session, TReportProgress& progress, QWidget* parent)
    : QDialog(parent), session_(session), progress_(progress) {
    setWindowTitle("Report Manager");
    auto* top = new QHBoxLayout(this);

    // Profiles and their commands
    auto* left = new QVBoxLayout;
    ProfileList = new QTreeWidget(this);
    ProfileList->setObjectName("ProfileList");
    ProfileList->setHeaderLabels({"Profile", "Destination"});
    ProfileList->setRootIsDecorated(false);
    left->addWidget(ProfileList);
    auto* commands = new QGridLayout;
    auto* newButton = new QPushButton("&New", this);
    ProfileButtons = {new QPushButton("&Copy", this), new QPushButton("&Rename", this), new QPushButton("&Delete", this)};
    commands->addWidget(newButton, 0, 0);
    // New has cell (0, 0), so the other three start one cell later: i = 0 gives row 0, column 1
    // for Copy; i = 1 gives row 1, column 0 for Rename; i = 2 gives row 1, column 1 for Delete.
    for (int i = 0; i < 3; ++i) commands->addWidget(ProfileButtons[static_cast<size_t>(i)], (i + 1) / 2, (i + 1) % 2);
    left->addLayout(commands);
    auto* make = new QGroupBox("Create reports", this);
    auto* makeLayout = new QVBoxLayout(make);
    currentButton_ = new QPushButton("Current profile", make);
    selectedButton_ = new QPushButton("Selected profiles", make);
    allButton_ = new QPushButton("All profiles", make);
    for (QPushButton* b : {currentButton_, selectedButton_, allButton_}) makeLayout->addWidget(b);
    left->addWidget(make);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    // The texts are the window's own, whatever the desktop's theme would give (mnemonics, other words).
    buttons->button(QDialogButtonBox::Save)->setText("Save");
    buttons->button(QDialogButtonBox::Cancel)->setText("Cancel");
    buttons->button(QDialogButtonBox::Help)->setText("Help");
    auto* settings = buttons->addButton("Settings...", QDialogButtonBox::ActionRole);
    left->addWidget(buttons);
    top->addLayout(left, 2);

    // The profile's settings
    groups_ = new QWidget(this);
    auto* middle = new QVBoxLayout(groups_);
    middle->setContentsMargins(0, 0, 0, 0);
    ColumnList = CheckList("Display following fields", groups_, middle);
    // The row number is the bit number in the profile's Columns, so the order of the names must
    // not change without converting stored profiles.
    for (const char* c : kColumnOrder) ColumnList->addItem(c);
    TypeList = CheckList("Include following tests", groups_, middle);
    // Here too the row number is the stored bit, this time in TestTypes.
    for (const char* t : TestMethodNames) TypeList->addItem(t);
    // A list item shows a check box once a check state has been set on it, so each one gets a
    // state here, before any profile is shown.
    for (QListWidget* l : {ColumnList, TypeList})
        for (int i = 0; i < l->count(); ++i) l->item(i)->setCheckState(Qt::Unchecked);
    // The right column's groups in a panel of their own, so that it can scroll on a small screen.
    auto* rightPanel = new QWidget(this);
    auto* right = new QVBoxLayout(rightPanel);
    right->setContentsMargins(0, 0, 0, 0);
    auto* templates = new QGroupBox("Templates", rightPanel);
    auto* tForm = new QFormLayout(templates);
    ExternalHeader = new QCheckBox("Header", templates);
    ExternalFooter = new QCheckBox("Footer", templates);
    TableTemplate = new QCheckBox("Table", templates);
    HeaderFile = AnyLength(new QLineEdit(templates));
    FooterFile = AnyLength(new QLineEdit(templates));
    TableFile = AnyLength(new QLineEdit(templates));
    tForm->addRow(ExternalHeader, HeaderFile);
    tForm->addRow(ExternalFooter, FooterFile);
    tForm->addRow(TableTemplate, TableFile);
    right->addWidget(templates);
    auto* exclusion = new QGroupBox("Exclude tests", rightPanel);
    auto* eLayout = new QVBoxLayout(exclusion);
    ExclusionList = new QTreeWidget(exclusion);
    ExclusionList->setHeaderLabels({"Test name", "Test method"});
    ExclusionList->setRootIsDecorated(false);
    ExclusionList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    eLayout->addWidget(ExclusionList);
    auto* eButtons = new QHBoxLayout;
    auto* addExcl = new QPushButton("Add", exclusion);
    auto* removeExcl = new QPushButton("Remove", exclusion);
    eButtons->addWidget(addExcl);
    eButtons->addWidget(removeExcl);
    eLayout->addLayout(eButtons);
    right->addWidget(exclusion);
    auto* charts = new QGroupBox("Charts", rightPanel);
    auto* cLayout = new QFormLayout(charts);
    // The index in this array is the value kept in the profile's ChartKind: 0 no charts, 1 links,
    // 2 images.
    ChartKinds = {new QRadioButton("Do not create charts", charts),
                  new QRadioButton("Create charts, add links to the report", charts),
                  new QRadioButton("Create charts, insert images into the report", charts)};
    // Radio buttons exclude each other among the children of one parent. These three belong to the
    // Charts group and the two of Destination to theirs, so the choices do not disturb each other.
    for (QRadioButton* r : ChartKinds) cLayout->addRow(r);
    ChartWidth = new QSpinBox(charts);
    ChartHeight = new QSpinBox(charts);
    // A spin box pulls a value outside its range to the nearest limit, so these limits also apply
    // to sizes that come from a stored profile.
    ChartWidth->setRange(kMinChartSide, kMaxChartWidth);
    ChartHeight->setRange(kMinChartSide, kMaxChartHeight);
    ThreeD = new QCheckBox("3D", charts);
    cLayout->addRow("Width", ChartWidth);
    cLayout->addRow("Height", ChartHeight);
    cLayout->addRow(ThreeD);
    right->addWidget(charts);
    auto* dest = new QGroupBox("Destination", rightPanel);
    auto* dLayout = new QFormLayout(dest);
    ToReportsFolder = new QRadioButton("Put report into \"Reports\" directory", dest);
    ToParticularFile = new QRadioButton("Put report into particular file", dest);
    TargetFile = AnyLength(new QLineEdit(dest));
    OverwritePrompt = new QCheckBox("Overwrite prompt", dest);
    ResolveMacros = new QCheckBox("Resolve macros", dest);
    for (QWidget* w : std::initializer_list<QWidget*>{ToReportsFolder, ToParticularFile, TargetFile, OverwritePrompt, ResolveMacros})
        dLayout->addRow(w);
    right->addWidget(dest);
    // On a screen too small for the window the two columns of the profile's settings scroll; the
    // profiles, their commands and Save, Cancel and Help beside them stay.
    auto* body = new QHBoxLayout;
    body->addWidget(new TScreenFitScroll(groups_, this), 1);
    top->addLayout(body, 2);
    top->addWidget(new TScreenFitScroll(rightPanel, this), 3);
    // UpdateButtons enables and disables these groups one by one, so a group added to the right
    // column has to be listed here too.
    rightGroups_ = {templates, exclusion, charts, dest};

    // The picker of tests to exclude
    Picker = new QDialog(this);
    // The picker is made once and kept hidden between uses, so its list survives from one opening
    // to the next and tests can move back and forth between it and the exclusion list.
    Picker->setWindowTitle("Select the tests");
    auto* pLayout = new QVBoxLayout(Picker);
    PickerList = new QTreeWidget(Picker);
    PickerList->setHeaderLabels({"Test name", "Test method"});
    PickerList->setRootIsDecorated(false);
    PickerList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    pLayout->addWidget(PickerList);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Cancel, Picker);
    pButtons->addButton("Add", QDialogButtonBox::AcceptRole);
    connect(pButtons, &QDialogButtonBox::accepted, Picker, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, Picker, &QDialog::reject);
    pLayout->addWidget(pButtons);

    // This also fires when code changes the current row, not just on a click; SelectionChanged
    // tells the cases apart by showing_.
    connect(ProfileList, &QTreeWidget::currentItemChanged, this, [this] { SelectionChanged(); });
    connect(newButton, &QPushButton::clicked, this, [this] { NewProfile(); });
    connect(ProfileButtons[0], &QPushButton::clicked, this, [this] { CopyProfile(); });
    connect(ProfileButtons[1], &QPushButton::clicked, this, [this] { RenameProfile(); });
    connect(ProfileButtons[2], &QPushButton::clicked, this, [this] { DeleteProfile(); });
    // Accepting merely closes the picker. The selected tests are moved afterwards, so Cancel
    // leaves both lists as they were.
    connect(addExcl, &QPushButton::clicked, this, [this] {
        FillPicker();
        if (Picker->exec() == QDialog::Accepted) MovePickedTests();
    });
    connect(removeExcl, &QPushButton::clicked, this, [this] { RemoveExclusions(); });
    connect(currentButton_, &QPushButton::clicked, this, [this] { CurrentReport(); });
    connect(selectedButton_, &QPushButton::clicked, this, [this] { SelectedReports(); });
    connect(allButton_, &QPushButton::clicked, this, [this] { AllReports(); });
    // Opens the options on page 2, Reports. The callback runs after the dialog closes, whichever
    // way it was closed.
    connect(settings, &QPushButton::clicked, this, [this] {
        ShowOptions(2, this);
        if (OnSettingsChanged) OnSettingsChanged();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // A refused text keeps the window open with what was typed, the focus in its field.
        if (!StoreControls()) return;
        // Save stores the controls once more and adds the ticks of the profile list; the check
        // before it is what decides whether the window may close.
        Save();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] {
        const std::string error = ShowHelpTopic(HelpFile() + "::/HTML/ql/index.htm#RepMan");
        if (!error.empty()) CurrentPrompt().MessageDlg(error, TMsgDlgType::mtError, mbOK);
    });
    HelpButton = buttons->button(QDialogButtonBox::Help);
    // The Cancel button, Esc and the close box all end in reject(), so this one signal undoes the
    // edits for all of them.
    connect(this, &QDialog::rejected, this, [this] { Cancel(); });
    resize(1000, 640);
    // Comes after resize, so the placing works with the window's real size.
    PlaceKeptForRun(this, lastPosition.isNull() ? std::nullopt : std::optional<QPoint>(lastPosition));
}

// Runs for Save and Cancel alike, since ShowReportManager keeps the form on the stack; the
// position is read while the widget still exists.
TRepForm::~TRepForm() { lastPosition = pos(); }

void TRepForm::keyPressEvent(QKeyEvent* event) {
    // F1 from any control of the window that does not take it itself.
    if (event->key() == Qt::Key_F1 && !event->isAutoRepeat()) {
        HelpButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The index is looked up from the id at each call, because positions in the list shift when a
// profile is deleted while the id stays with its profile. -1 means that no profile is shown.
int TRepForm::CurrentIndex() const { return currentId_ < 0 ? -1 : ReportProfiles().FindByID(currentId_); }

// Rebuilds the profile list and shows the profile with this id. A negative id takes the first
// profile and puts the focus on the list; otherwise the focus goes to the columns.
void TRepForm::Open(int profileId) {
    showing_ = true;
    ProfileList->clear();
    TReportsList& list = ReportProfiles();
    QTreeWidgetItem* chosen = nullptr;
    for (int i = 0; i < list.Count(); ++i) {
        const TReportProfile& p = list.Item(i);
        auto* item = new QTreeWidgetItem(ProfileList, {QString::fromStdString(p.Name),
                                                       QString::fromStdString(p.ParticularFile ? p.TargetFile : "Reports")});
        // The id ties the row to its profile; the other methods find the profile through it and
        // not through the row number.
        item->setData(0, Qt::UserRole, p.Id);
        item->setCheckState(0, p.Selected ? Qt::Checked : Qt::Unchecked);
        // A matching id is taken wherever it stands. With a negative id the first pass sets
        // chosen, and the test for null keeps later rows from replacing it.
        if (p.Id == profileId || (!chosen && profileId < 0)) chosen = item;
    }
    // Reached when the id asked for is not in the list.
    if (!chosen && ProfileList->topLevelItemCount() > 0) chosen = ProfileList->topLevelItem(0);
    // With no current id, StoreControls has nothing to write to, so what the controls happen to
    // hold cannot land in a profile.
    currentId_ = -1;
    showing_ = false;
    ProfileList->setCurrentItem(chosen);
    // Setting the current item emits no signal when the current row does not change, as with an
    // empty list. The direct call makes sure the controls and buttons are brought up to date then
    // too.
    SelectionChanged();
    (profileId < 0 ? static_cast<QWidget*>(ProfileList) : ColumnList)->setFocus();
}

// Order matters here: the controls still belong to the profile being left, and currentId_ still
// names it. They are stored first, then the id changes, then the new profile is shown.
void TRepForm::SelectionChanged() {
    if (showing_) return;
    // While the selection is set back, showing_ stops the signal from entering this method again
    // and asking about the same text twice.
    if (!StoreControls()) {
        // The profile with the refused text stays shown as typed: the selection goes back to it.
        showing_ = true;
        for (int i = 0; i < ProfileList->topLevelItemCount(); ++i)
            if (ProfileList->topLevelItem(i)->data(0, Qt::UserRole).toInt() == currentId_)
                ProfileList->setCurrentItem(ProfileList->topLevelItem(i));
        showing_ = false;
        return;
    }
    QTreeWidgetItem* item = ProfileList->currentItem();
    currentId_ = item ? item->data(0, Qt::UserRole).toInt() : -1;
    ShowProfile(CurrentIndex());
}

// Writes the controls into the current profile in memory, not to the file. Returns true when there
// is no current profile, and false when a text was refused; the fields that were accepted are
// stored even then.
bool TRepForm::StoreControls() {
    const int index = CurrentIndex();
    if (index < 0) return true;
    TReportProfile& p = ReportProfiles().Item(index);
    p.ExternalHeader = ExternalHeader->isChecked();
    p.ExternalFooter = ExternalFooter->isChecked();
    p.TableTemplate = TableTemplate->isChecked();
    // A text longer than the profile file stores is refused, the bound named, and the stored one stays;
    // the first refused field takes the focus.
    QWidget* refused = nullptr;
    // RefuseLongText returns true for a text that is too long. The remaining fields are still
    // checked and stored after a refusal, and refused keeps the first widget, not the last.
    const auto store = [&refused](std::string& field, const std::string& what, const std::string& text, QWidget* w) {
        if (!RefuseLongText({{what, &text}})) field = text;
        else if (!refused) refused = w;
    };
    store(p.HeaderFile, "The header file name", NormalizeProfileFile(HeaderFile->text().toStdString()), HeaderFile);
    store(p.FooterFile, "The footer file name", NormalizeProfileFile(FooterFile->text().toStdString()), FooterFile);
    store(p.TableFile, "The table template file name", NormalizeProfileFile(TableFile->text().toStdString()),
          TableFile);
    // Rebuilt from zero, one bit per row: ticking rows 0 and 2 gives 1 + 4 = 5. The eight column
    // names just fill the 8 bits; a ninth would be lost in the cast.
    p.Columns = 0;
    for (int j = 0; j < ColumnList->count(); ++j)
        if (ColumnList->item(j)->checkState() == Qt::Checked) p.Columns |= static_cast<uint8_t>(1u << j);
    // Clears the bits of the known test methods alone, so higher bits in a profile survive
    // editing. Ticking rows 0 and 3 then adds 1 + 8 = 9. The shift requires kTestMethodCount to
    // stay below 64.
    p.TestTypes &= ~((uint64_t{1} << kTestMethodCount) - 1);
    for (int k = 0; k < TypeList->count(); ++k)
        if (TypeList->item(k)->checkState() == Qt::Checked) p.TestTypes |= uint64_t{1} << k;
    // Each test takes two lines, name and method, each ended by a line break. ShowProfile and
    // FillPicker read exactly this form, so the three must change together.
    std::string exclusions;
    for (int i = 0; i < ExclusionList->topLevelItemCount(); ++i)
        exclusions += WholeText(ExclusionList->topLevelItem(i), 0) + "\n" + WholeText(ExclusionList->topLevelItem(i), 1) + "\n";
    store(p.ExclusionList, "The list of excluded tests", exclusions, ExclusionList);
    for (uint8_t k = 0; k < 3; ++k)
        if (ChartKinds[k]->isChecked()) p.ChartKind = k;
    p.ChartWidth = ChartWidth->value();
    p.ChartHeight = ChartHeight->value();
    p.ThreeD = ThreeD->isChecked();
    p.ParticularFile = ToParticularFile->isChecked();
    store(p.TargetFile, "The destination file name", NormalizeProfileFile(TargetFile->text().toStdString()),
          TargetFile);
    p.OverwritePrompt = OverwritePrompt->isChecked();
    p.ResolveMacros = ResolveMacros->isChecked();
    // Moved last, after all messages have been answered, so that the focus stays in the field to
    // correct.
    if (refused) refused->setFocus();
    return !refused;
}

// Fills all controls from the profile at this index. A negative index shows a default profile, and
// UpdateButtons then disables the controls.
void TRepForm::ShowProfile(int index) {
    const TReportProfile empty;
    const TReportProfile& p = index >= 0 ? ReportProfiles().Item(index) : empty;
    ExternalHeader->setChecked(p.ExternalHeader);
    ExternalFooter->setChecked(p.ExternalFooter);
    TableTemplate->setChecked(p.TableTemplate);
    HeaderFile->setText(QString::fromStdString(p.HeaderFile));
    FooterFile->setText(QString::fromStdString(p.FooterFile));
    TableFile->setText(QString::fromStdString(p.TableFile));
    for (int j = 0; j < ColumnList->count(); ++j) ColumnList->item(j)->setCheckState(p.ShowsColumn(j) ? Qt::Checked : Qt::Unchecked);
    for (int k = 0; k < TypeList->count(); ++k) TypeList->item(k)->setCheckState(p.IncludesType(k) ? Qt::Checked : Qt::Unchecked);
    ExclusionList->clear();
    size_t pos = 0;
    // Reads the pairs of lines StoreControls writes. For "a\nb\nc\nd\n" the breaks at 1 and 3 give
    // a with b, pos becomes 4, the breaks at 5 and 7 give c with d, and pos 8 ends the loop. A
    // last pair that lacks a line break is left out.
    while (pos < p.ExclusionList.size()) {
        const size_t nameEnd = p.ExclusionList.find('\n', pos);
        if (nameEnd == std::string::npos) break;
        const size_t methodEnd = p.ExclusionList.find('\n', nameEnd + 1);
        if (methodEnd == std::string::npos) break;
        const std::string_view all(p.ExclusionList);
        AddTestItem(ExclusionList, all.substr(pos, nameEnd - pos), all.substr(nameEnd + 1, methodEnd - nameEnd - 1));
        pos = methodEnd + 1;
    }
    // The kind is used as an array index, so a larger number is held to the last button: 7 selects
    // button 2.
    ChartKinds[std::min<size_t>(p.ChartKind, 2)]->setChecked(true);
    ChartWidth->setValue(p.ChartWidth);
    ChartHeight->setValue(p.ChartHeight);
    ThreeD->setChecked(p.ThreeD);
    (p.ParticularFile ? ToParticularFile : ToReportsFolder)->setChecked(true);
    TargetFile->setText(QString::fromStdString(p.TargetFile));
    OverwritePrompt->setChecked(p.OverwritePrompt);
    ResolveMacros->setChecked(p.ResolveMacros);
    PickerList->clear();
    // The picker's content depends on the profile's exclusions, so it is marked as not filled and
    // the next "Add" builds it again.
    pickerFilledFor_ = -1;
    UpdateButtons();
}

// Editing and "Current profile" need a profile shown; the other two commands need a list that is
// not empty. "Selected profiles" does not depend on the ticks, so SelectedReports answers the case
// of none itself.
void TRepForm::UpdateButtons() {
    const bool current = CurrentIndex() >= 0;
    for (QPushButton* b : ProfileButtons) b->setEnabled(current);
    currentButton_->setEnabled(current);
    groups_->setEnabled(current);
    for (QWidget* w : rightGroups_) w->setEnabled(current);
    selectedButton_->setEnabled(ReportProfiles().Count() > 0);
    allButton_->setEnabled(ReportProfiles().Count() > 0);
}

// Takes the profile by value, because it clears the tick before adding. Names must be unique in
// the list; a name already there is reported and nothing is added.
void TRepForm::AddProfile(TReportProfile profile) {
    if (ReportProfiles().IndexOfName(profile.Name) >= 0) {
        CurrentPrompt().MessageDlg("Report profile \"" + profile.Name + "\" already exists", TMsgDlgType::mtError, mbOK);
        return;
    }
    profile.Selected = false;
    const int index = ReportProfiles().Add(profile, false);
    if (index < 0) return;
    // The row is built from the entry in the list, not from the argument, so that it carries the
    // id under which the list holds the profile.
    const TReportProfile& p = ReportProfiles().Item(index);
    auto* item = new QTreeWidgetItem(ProfileList, {QString::fromStdString(p.Name),
                                                   QString::fromStdString(p.ParticularFile ? p.TargetFile : "Reports")});
    item->setData(0, Qt::UserRole, p.Id);
    item->setCheckState(0, Qt::Unchecked);
    // Making the row current runs SelectionChanged, which stores the profile shown before and then
    // shows the new one.
    ProfileList->setCurrentItem(item);
}

void TRepForm::NewProfile() {
    std::string name;
    if (!CurrentPrompt().InputQuery("New report profile", "Profile name", name)) return;
    name = FoldBlanks(name);
    // Checked after folding, so the length and later the uniqueness are judged on the name as it
    // will be stored.
    if (name.empty() || RefuseLongText({{"Profile name", &name}})) return;
    AddProfile(TReportProfile::NewProfile(name));
}

void TRepForm::CopyProfile() {
    // Stored first, so that the copy includes what has been typed but not yet written to the
    // profile.
    if (!StoreControls()) return;
    const int index = CurrentIndex();
    if (index < 0) return;
    std::string name;
    if (!CurrentPrompt().InputQuery("Copy report profile", "New profile`s name", name)) return;
    name = FoldBlanks(name);
    if (name.empty() || RefuseLongText({{"Profile name", &name}})) return;
    // A full copy and not a reference, since its name changes and the original must keep its own.
    TReportProfile copy = ReportProfiles().Item(index);
    copy.Name = name;
    AddProfile(copy);
}

void TRepForm::RenameProfile() {
    const int index = CurrentIndex();
    if (index < 0) return;
    TReportProfile& p = ReportProfiles().Item(index);
    std::string name = p.Name;
    if (!CurrentPrompt().InputQuery("Rename report profile", "Rename to", name)) return;
    name = FoldBlanks(name);
    // An unchanged name ends here; otherwise the search below would find this very profile and
    // report it as a duplicate.
    if (name.empty() || name == p.Name || RefuseLongText({{"Profile name", &name}})) return;
    const int other = ReportProfiles().IndexOfName(name);
    if (other >= 0) {  // another profile's name, or this one's in other letters
        CurrentPrompt().MessageDlg("Report profile \"" + name + "\" already exists", TMsgDlgType::mtError, mbOK);
        return;
    }
    p.Name = name;
    ProfileList->currentItem()->setText(0, QString::fromStdString(name));
}

// Removes the profile from the list in memory without asking; the file keeps it until Save.
void TRepForm::DeleteProfile() {
    const int index = CurrentIndex();
    if (index < 0) return;
    QTreeWidgetItem* item = ProfileList->currentItem();
    const int row = ProfileList->indexOfTopLevelItem(item);
    ReportProfiles().Delete(index);
    // Cleared so that the SelectionChanged below stores nothing: the controls still show the
    // deleted profile.
    currentId_ = -1;
    // Deleting the current row makes the tree choose another and emit its signal, which must wait
    // until the row to show is settled below.
    showing_ = true;
    delete item;
    showing_ = false;
    const int count = ProfileList->topLevelItemCount();
    // Selects the row that moved into the gap, or the new last one. Of three rows, deleting row 1
    // selects row 1 again, the former row 2; deleting row 2 gives min(2, 1) = 1.
    ProfileList->setCurrentItem(count > 0 ? ProfileList->topLevelItem(std::min(row, count - 1)) : nullptr);
    // Called directly because the tree may already stand on that row, in which case no signal
    // comes.
    SelectionChanged();
}

void TRepForm::FillPicker() {
    // A picker already filled for this profile is kept, so that tests moved since then do not
    // appear a second time.
    if (pickerFilledFor_ == currentId_ || currentId_ < 0) return;
    pickerFilledFor_ = currentId_;
    PickerList->clear();
    const std::string& excluded = ReportProfiles().Item(CurrentIndex()).ExclusionList;
    for (const TTestRow& row : session_.TestList.Rows) {
        if (row.Caption().empty() || row.SubItem(0).empty()) continue;
        const std::string entry = std::string(row.Caption()) + "\n" + std::string(row.SubItem(0)) + "\n";
        bool listed = false;
        // Compares at the start of each pair instead of searching the whole text. In
        // "a\nb\nc\nd\n" a plain search would find the test b with method c, which is really the
        // end of one pair and the start of the next; here the starts are 0 and 4.
        for (size_t pos = 0; !listed && pos < excluded.size();) {
            listed = excluded.compare(pos, entry.size(), entry) == 0;
            const size_t a = excluded.find('\n', pos);
            const size_t b = a == std::string::npos ? a : excluded.find('\n', a + 1);
            if (b == std::string::npos) break;
            pos = b + 1;
        }
        if (!listed) AddTestItem(PickerList, row.Caption(), row.SubItem(0));
    }
}

void TRepForm::MovePickedTests() {
    // Runs backwards because taking a row out shifts the ones after it, which have been handled by
    // then.
    for (int i = PickerList->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* item = PickerList->topLevelItem(i);
        if (!item->isSelected()) continue;
        // Taking an item out hands its ownership to this code until the other tree receives it.
        // The item brings its whole texts along, and the profile learns of it at the next
        // StoreControls.
        PickerList->takeTopLevelItem(i);
        item->setSelected(false);
        ExclusionList->addTopLevelItem(item);
    }
}

void TRepForm::RemoveExclusions() {
    for (int i = ExclusionList->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* item = ExclusionList->topLevelItem(i);
        if (!item->isSelected()) continue;
        ExclusionList->takeTopLevelItem(i);
        // If the picker was filled for this profile, the test goes back there and can be chosen
        // again. Otherwise no tree owns the item any more, so it is deleted.
        if (pickerFilledFor_ == currentId_) {
            item->setSelected(false);
            PickerList->addTopLevelItem(item);
        } else {
            delete item;
        }
    }
}

void TRepForm::CurrentReport() {
    // The report is made from the stored profile, so the controls are stored first, and a refused
    // text stops the command.
    if (!StoreControls()) return;
    const int index = CurrentIndex();
    if (index >= 0) GenerateOneReport(ReportProfiles().Item(index), session_, progress_);
}

void TRepForm::SelectedReports() {
    if (!StoreControls()) return;
    int checked = 0;
    for (int i = 0; i < ProfileList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ProfileList->topLevelItem(i);
        const int index = ReportProfiles().FindByID(item->data(0, Qt::UserRole).toInt());
        if (index < 0) continue;
        // The ticks live in the tree until now; CreateSelectedReports is given the profile list
        // and knows nothing of the tree.
        ReportProfiles().Item(index).Selected = item->checkState(0) == Qt::Checked;
        checked += ReportProfiles().Item(index).Selected ? 1 : 0;
    }
    if (checked == 0) {
        CurrentPrompt().MessageDlg("No reports selected", TMsgDlgType::mtInformation, mbOK);
        return;
    }
    std::string files;
    const TReportContext context{session_.Store, session_.TestList.Rows, false, AnalyzerSettings(), progress_};
    const int made = CreateSelectedReports(ReportProfiles(), context, files);
    // The list of the files made is the program's own: every one of them is named, however many.
    CurrentPrompt().MessageDlgWhole(made == 0 ? std::string("No reports created")
                                              : std::to_string(made) + " report(s) generated\r\nDestination file(s): " + files,
                                    TMsgDlgType::mtInformation, mbOK);
}

void TRepForm::AllReports() {
    if (!StoreControls()) return;
    // The button is disabled for an empty list, so this answers a call that does not come from the
    // button.
    if (ReportProfiles().Count() == 0) {
        CurrentPrompt().MessageDlg("No reports profiles created", TMsgDlgType::mtInformation, mbOK);
        return;
    }
    std::string files;
    const TReportContext context{session_.Store, session_.TestList.Rows, false, AnalyzerSettings(), progress_};
    const int made = CreateAllReports(ReportProfiles(), context, files);
    // The list of the files made is the program's own: every one of them is named, however many.
    CurrentPrompt().MessageDlgWhole(made == 0 ? std::string("No reports created")
                                              : std::to_string(made) + " report(s) generated\r\nDestination file(s): " + files,
                                    TMsgDlgType::mtInformation, mbOK);
}

// Brings the controls and ticks of the window into the list and writes the whole list to the
// profile file. An error while writing goes to the script log and does not reach the caller.
void TRepForm::Save() {
    if (!StoreControls()) return;
    for (int i = 0; i < ProfileList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ProfileList->topLevelItem(i);
        const int index = ReportProfiles().FindByID(item->data(0, Qt::UserRole).toInt());
        if (index >= 0) ReportProfiles().Item(index).Selected = item->checkState(0) == Qt::Checked;
    }
    try {
        ReportProfiles().SaveToFile(ReportProfilesPath());
    } catch (const std::exception& e) {
        WriteScriptLog(e.what());
    }
}

// The edits were made in the shared list itself, so they are undone by emptying it and loading the
// file again. Without a file the list stays empty, and a load error goes to the script log.
void TRepForm::Cancel() {
    ReportProfiles().Clear();
    ReportProfiles().LastID = 0;
    try {
        if (FileExists(ReportProfilesPath())) ReportProfiles().LoadFromFile(ReportProfilesPath());
    } catch (const std::exception& e) {
        WriteScriptLog(e.what());
    }
}

// Returns the id of the profile shown when the window was closed with Save, or -1 after Cancel or
// when no profile was shown.
int ShowReportManager(int profileId, TAnalyzerSession& session, TReportProgress& progress, QWidget* parent) {
    TRepForm form(session, progress, parent);
    form.Open(profileId);
    return form.exec() == QDialog::Accepted ? form.CurrentId() : -1;
}

}  // namespace nv::tessaly
