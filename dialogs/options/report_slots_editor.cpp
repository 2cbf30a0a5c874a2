/*
 * Edits a TReportsRec through one row of controls per report slot. The constructor builds the
 * controls and fills the combos, Show puts a record in and Keep reads one out. A combo's id and
 * its selected entry are kept apart: the id is what Keep stores, and the entry is only looked up
 * from it. CheckSlots trims the file boxes, so a Keep after it stores trimmed names. The profile
 * editors are reached through ui::EditorSlots(), and their buttons are enabled only when an editor
 * is set there.
 */
#include "dialogs/options/report_slots_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/base/product_basics.h"
#include "core/base/strings.h"
#include "core/settings/settings_helpers.h"
#include "core/lists/report_list.h"
#include "dialogs/options/options_dialog.h"
#include "engine/actions/actions_list.h"
#include "front/ui/editor_slots.h"
#include "widgets/file_chooser.h"
#include "widgets/text_fields.h"

namespace nv {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// A combo whose property was never set gives an invalid QVariant and so reads as -1. The report
// combos start that way, and their first filling writes the -1 into the property.
int32_t ComboId(const QComboBox* combo) {
    const QVariant v = combo->property("id");
    return v.isValid() ? v.toInt() : -1;
}

// findData gives -1 for an id without an entry, which blanks the selection while the property
// still holds the id. With entries 1 and 2, id 7 shows nothing, yet ComboId returns 7. Neither
// call emits activated, so the handlers for a user's choice do not run.
void SelectComboId(QComboBox* combo, int32_t id) {
    combo->setProperty("id", id);
    combo->setCurrentIndex(combo->findData(id));
}

// Adding to an empty combo makes Qt select the first entry, so the closing SelectComboId is needed
// to restore the right one or to blank it. Without a ReportsList the combo stays empty but keeps
// its id.
void FillReportProfileCombo(QComboBox* combo) {
    const int32_t id = ComboId(combo);
    combo->clear();
    if (ReportsList)
        for (int i = 0; i < ReportsList->Count(); ++i) combo->addItem(Q(ReportsList->Item(i)->Name), ReportsList->Item(i)->ID);
    SelectComboId(combo, id);
}

// Works as FillReportProfileCombo does. An id of -1 matches no profile's entry as long as profile
// ids are not negative, so the combo then shows nothing.
void FillActionProfileCombo(QComboBox* combo) {
    const int32_t id = ComboId(combo);
    combo->clear();
    if (ActionsList)
        for (int i = 0; i < ActionsList->Count(); ++i) combo->addItem(Q(ActionsList->Item(i)->Name), ActionsList->Item(i)->Id);
    SelectComboId(combo, id);
}

// A negative index gives id 0 here, while ActionComboChosen gives -1 for it.
void ReportComboChosen(QComboBox* combo, int index) {
    combo->setProperty("id", index < 0 ? 0 : combo->itemData(index).toInt());
}

// The id is set before the warning runs, so the choice stands whatever the warning reports. Id 0
// counts as a profile; only negative ids mean none.
void ActionComboChosen(QComboBox* combo, int index) {
    const int32_t id = index < 0 ? -1 : combo->itemData(index).toInt();
    combo->setProperty("id", id);
    if (id >= 0) WarnNoScheduledAction(id);
}

// The editor takes an id but returns an index into ActionsList, which is turned back into an id
// here. Without an editor, or with an index outside the list, the combo is left as it was. On
// success only the property changes; the entry shown stays the old one until the caller refills
// the combo.
bool ChooseActionProfile(QComboBox* combo) {
    const auto& edit = ui::EditorSlots().EditActionProfilesById;
    if (!edit) return false;
    const int index = edit(ComboId(combo));
    if (index < 0 || !ActionsList || index >= ActionsList->Count()) return false;
    const int32_t id = ActionsList->Item(index)->Id;
    combo->setProperty("id", id);
    WarnNoScheduledAction(id);
    return true;
}

// Looks at the last character only: "Logs/" fails and "Logs/a.htm" passes. A name of blanks would
// pass too, so CheckSlots trims before asking.
bool HasFilePart(const std::string& name) { return !name.empty() && name.back() != '/' && name.back() != '\\'; }

// When both checks failed the action combo wins. Slot 3 alone gives "RepFile3", and no failure
// gives an empty string.
std::string TReportSlotsCheck::Focus() const {
    if (MissingAction) return "ReportActionCombo";
    return Slot ? "RepFile" + std::to_string(Slot) : std::string();
}

// The object names set here are what Control() searches for, so renaming one breaks lookups by
// that name.
TReportSlotsEditor::TReportSlotsEditor(QWidget* parent) : QWidget(parent) {
    setObjectName("ReportSlotsEditor");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* intervalPanel = new QWidget;
    intervalPanel->setObjectName("RepIntervalPanel");
    auto* intervalLay = new QHBoxLayout(intervalPanel);
    intervalLay->setContentsMargins(0, 0, 0, 0);
    autoCreate_ = new QCheckBox("Generate reports every");
    autoCreate_->setObjectName("CreateReportsChk");
    interval_ = new QSpinBox;
    interval_->setObjectName("ReportsIntervalEdit");
    // The box clamps what Show gives it: a stored interval of 0 is shown as 1, and Keep then
    // writes 1. The top value is one minute short of a day, 24 * 60 - 1.
    interval_->setRange(1, 1439);
    interval_->setSingleStep(5);
    auto* minLabel = new QLabel("min");
    minLabel->setObjectName("RepMinLabel");
    intervalLay->addWidget(autoCreate_);
    intervalLay->addWidget(interval_);
    intervalLay->addWidget(minLabel);
    intervalLay->addStretch();
    outer->addWidget(intervalPanel);

    auto* group = new QGroupBox;
    group->setObjectName("ReportsGroup");
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel("Report profile (click to open dialog)"), 0, 1, 1, 2);
    grid->addWidget(new QLabel("Generate to file"), 0, 3);
    const auto& editProfiles = ui::EditorSlots().EditReportProfiles;
    // Slots count from 1 in names and captions, the arrays from 0. The slot number is also the
    // grid row, since row 0 holds the headings.
    for (int n = 1; n <= kReportSlots; ++n) {
        const size_t i = static_cast<size_t>(n - 1);
        const std::string s = std::to_string(n);
        create_[i] = new QCheckBox(Q("Report " + s));
        create_[i]->setObjectName(Q("CreateRep" + s));
        profile_[i] = new QComboBox;
        profile_[i]->setObjectName(Q("RepCombo" + s));
        profile_[i]->setMinimumWidth(130);
        profileBtn_[i] = new QPushButton("...");
        profileBtn_[i]->setObjectName(Q("RepBtn" + s));
        profileBtn_[i]->setToolTip("Report profiles");
        profileBtn_[i]->setMaximumWidth(32);
        profileBtn_[i]->setEnabled(static_cast<bool>(editProfiles));
        file_[i] = AnyLength(new QLineEdit);
        file_[i]->setObjectName(Q("RepFile" + s));
        file_[i]->setToolTip("HTML files (*.htm;*.html)");
        grid->addWidget(create_[i], n, 0);
        grid->addWidget(profile_[i], n, 1);
        grid->addWidget(profileBtn_[i], n, 2);
        grid->addWidget(file_[i], n, 3);
        grid->addWidget(MakeFileChooserButton(file_[i], {"HTML files|*.htm;*.html|All files|*.*", "htm"},
                                              Q("RepFile" + s + "Btn")),
                        n, 4);
        grid->setColumnStretch(3, 1);
        // The lambdas below copy these pointers, because the loop's variables are gone by the time
        // a signal arrives.
        QComboBox* combo = profile_[i];
        QCheckBox* tick = create_[i];
        // activated is emitted only for a choice by the user, so filling the combos or calling
        // Show does not tick the slot.
        connect(combo, QOverload<int>::of(&QComboBox::activated), this, [combo, tick](int index) {
            ReportComboChosen(combo, index);
            tick->setChecked(true);
        });
        // This editor returns a profile id, not an index, and -1 leaves everything unchanged. The
        // id goes into the property first, so that the refill selects it; all the slots are
        // refilled because they list the same profiles.
        connect(profileBtn_[i], &QPushButton::clicked, this, [this, combo] {
            const auto& edit = ui::EditorSlots().EditReportProfiles;
            if (!edit) return;
            const int id = edit(ComboId(combo));
            if (id == -1) return;
            combo->setProperty("id", id);
            FillReportCombos();
        });
    }
    runActions_ = new QCheckBox("Execute action profile when complete");
    runActions_->setObjectName("ReportActionsChk");
    action_ = new QComboBox;
    action_->setObjectName("ReportActionCombo");
    action_->setProperty("id", -1);
    action_->setMinimumWidth(130);
    actionBtn_ = new QPushButton("...");
    actionBtn_->setObjectName("RepActBtn");
    actionBtn_->setToolTip("Action profiles");
    actionBtn_->setMaximumWidth(32);
    actionBtn_->setEnabled(static_cast<bool>(ui::EditorSlots().EditActionProfilesById));
    auto* actionRow = new QHBoxLayout;
    actionRow->addWidget(runActions_);
    actionRow->addWidget(action_);
    actionRow->addWidget(actionBtn_);
    actionRow->addStretch();
    // The action row stands below the last slot and spans all five columns of the grid.
    grid->addLayout(actionRow, kReportSlots + 1, 0, 1, 5);
    outer->addWidget(group);
    connect(action_, QOverload<int>::of(&QComboBox::activated), this, [this](int index) { ActionComboChosen(action_, index); });
    // This combo is refilled before the owner is told, so the owner has only its other action
    // combos to bring up to date.
    connect(actionBtn_, &QPushButton::clicked, this, [this] {
        if (!ChooseActionProfile(action_)) return;
        FillActionProfileCombo(action_);
        if (OnActionProfilesChanged) OnActionProfilesChanged();
    });

    generate_ = new QPushButton("Generate reports now");
    generate_->setObjectName("GenReportsBtn");
    // OnGenerate is looked up at the click, so the owner may set it after construction; while it
    // is empty the button does nothing.
    connect(generate_, &QPushButton::clicked, this, [this] {
        if (OnGenerate) OnGenerate();
    });
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(generate_);
    outer->addLayout(bottom);
    outer->addStretch();

    // The fillings walk the combo members, so they come after all of the combos have been created.
    FillReportCombos();
    FillActionProfileCombo(action_);
}

// Searches the whole tree below the editor and returns null for an unknown name.
QWidget* TReportSlotsEditor::Control(const std::string& name) const {
    return findChild<QWidget*>(Q(name));
}

void TReportSlotsEditor::FillReportCombos() {
    for (QComboBox* c : profile_) FillReportProfileCombo(c);
}

// Needs combos that are already filled, since an entry is selected only if it is in the list.
// Ticks are set straight from the record and not derived from the chosen profiles.
void TReportSlotsEditor::Show(const TReportsRec& rec) {
    autoCreate_->setChecked(rec.AutoCreate);
    interval_->setValue(rec.Interval);
    for (size_t i = 0; i < create_.size(); ++i) {
        create_[i]->setChecked(rec.Reports[i].Enabled);
        SelectComboId(profile_[i], rec.Reports[i].ProfileId);
        file_[i]->setText(Q(rec.Reports[i].FileName));
    }
    runActions_->setChecked(rec.RunActions);
    SelectComboId(action_, rec.ActionProfileId);
}

// Ids come from the property and not from the current entry, so a profile missing from the list is
// written back with its id. Only the fields assigned here change in rec.
void TReportSlotsEditor::Keep(TReportsRec& rec) const {
    rec.AutoCreate = autoCreate_->isChecked();
    rec.Interval = interval_->value();
    for (size_t i = 0; i < create_.size(); ++i) {
        rec.Reports[i].Enabled = create_[i]->isChecked();
        rec.Reports[i].ProfileId = ComboId(profile_[i]);
        rec.Reports[i].FileName = file_[i]->text().toStdString();
    }
    rec.RunActions = runActions_->isChecked();
    rec.ActionProfileId = ComboId(action_);
}

// Works on a fresh record, so the boxes keep the text as typed. The quotes are removed before the
// path is resolved, so they do not become part of the full name.
TReportsRec TReportSlotsEditor::SlotsForGenerating() const {
    TReportsRec rec;
    Keep(rec);
    for (TReportSlot& slot : rec.Reports) slot.FileName = ResolveDataFilePath(RemoveAll(slot.FileName, "\""), "Logs");
    return rec;
}

// Counting down lets the last failure written be the lowest slot: if 5 and 2 both fail, Slot is 5
// and then 2. The loop does not stop at a failure, because every box has to be trimmed. A slot
// that is not ticked may have an empty name.
TReportSlotsCheck TReportSlotsEditor::CheckSlots() {
    TReportSlotsCheck result;
    for (int n = kReportSlots; n >= 1; --n) {
        QLineEdit* e = FileEdit(n);
        const std::string name = Trim(e->text().toStdString());
        e->setText(Q(name));
        if (CreateCheck(n)->isChecked() && !HasFilePart(name)) result.Slot = n;
    }
    if (runActions_->isChecked() && ComboId(action_) < 0) result.MissingAction = true;
    return result;
}

// Only the children are switched, not the editor itself, because a disabled parent would disable
// the generate button too. The loop also enables the profile buttons, so they are set again
// afterwards and stay off where no editor exists.
void TReportSlotsEditor::SetControlsEnabled(bool on) {
    for (QWidget* w : findChildren<QWidget*>())
        if (w != generate_) w->setEnabled(on);
    for (QPushButton* b : profileBtn_) b->setEnabled(on && ui::EditorSlots().EditReportProfiles);
    actionBtn_->setEnabled(on && ui::EditorSlots().EditActionProfilesById);
}

}  // namespace nv
