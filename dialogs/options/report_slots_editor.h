#pragma once
// The six report slots (create flag, report profile, file name) with the automatic-report interval and
// the action profile run after the reports. The Options dialog edits the program's reports with it, the
// folder properties dialog a folder's own reports. Profile combos hold the chosen profile's id in their
// "id" property, so an id the list does not know survives an opening unchanged.
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "core/model/folders_list.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace nv {

// The id a profile combo holds (-1 for an action combo without one).
int32_t ComboId(const QComboBox* combo);
// Makes id the combo's id and selects its entry (none when the list does not hold it).
void SelectComboId(QComboBox* combo, int32_t id);
// Refills a combo with the report profiles' (action profiles') names; the combo keeps its id.
void FillReportProfileCombo(QComboBox* combo);
void FillActionProfileCombo(QComboBox* combo);
// A profile combo whose entry the user chose: the id of that entry (an action combo also warns when the
// profile holds no scheduled action).
void ReportComboChosen(QComboBox* combo, int index);
void ActionComboChosen(QComboBox* combo, int index);
// The action profiles editor on the combo's profile; true when a profile was chosen there: it becomes the
// combo's id and the warning about scheduled actions runs. The caller refills its action combos.
bool ChooseActionProfile(QComboBox* combo);

// The failing check of the slots: none, the action profile, or a slot (1..6) without a file name.
struct TReportSlotsCheck {
    bool MissingAction = false;
    int Slot = 0;
    bool Failed() const { return MissingAction || Slot != 0; }
    // The control to focus: ReportActionCombo or RepFile<n>.
    std::string Focus() const;
};

class TReportSlotsEditor : public QWidget {
public:
    explicit TReportSlotsEditor(QWidget* parent = nullptr);

    // The controls by objectName: CreateReportsChk, ReportsIntervalEdit, CreateRep1-6, RepCombo1-6,
    // RepFile1-6 with their file choosers RepFile1Btn-6Btn, RepBtn1-6, ReportActionsChk, ReportActionCombo,
    // RepActBtn, GenReportsBtn.
    QWidget* Control(const std::string& name) const;
    QCheckBox* CreateCheck(int slot) const { return create_.at(static_cast<size_t>(slot - 1)); }
    QLineEdit* FileEdit(int slot) const { return file_.at(static_cast<size_t>(slot - 1)); }
    QComboBox* ActionCombo() const { return action_; }
    // The report profile combos filled again, each keeping its id.
    void FillReportCombos();
    void Show(const TReportsRec& rec);
    // Every control into rec; file names as typed.
    void Keep(TReportsRec& rec) const;
    // The file boxes are trimmed in place from slot 6 down to slot 1; a ticked slot whose name has no file
    // part fails (the lowest one is reported); a ticked action box without a profile fails before them.
    TReportSlotsCheck CheckSlots();
    // Enables or disables every control (the generate button stays as it is).
    void SetControlsEnabled(bool on);

    // "Generate reports now": the owner makes the reports of its folder.
    std::function<void()> OnGenerate;
    // The slots as shown, for making reports now: file names without double quotes and in full (a
    // relative name in the Logs folder), as they would be kept.
    TReportsRec SlotsForGenerating() const;

    // After the action button chose a profile: the owner refills its other action combos.
    std::function<void()> OnActionProfilesChanged;

private:
    QCheckBox* autoCreate_ = nullptr;
    QSpinBox* interval_ = nullptr;
    std::array<QCheckBox*, kReportSlots> create_{};
    std::array<QComboBox*, kReportSlots> profile_{};
    std::array<QLineEdit*, kReportSlots> file_{};
    std::array<QPushButton*, kReportSlots> profileBtn_{};
    QCheckBox* runActions_ = nullptr;
    QComboBox* action_ = nullptr;
    QPushButton* actionBtn_ = nullptr;
    QPushButton* generate_ = nullptr;
};

// A file name has a file part unless it is empty or ends in a folder separator.
bool HasFilePart(const std::string& name);

}  // namespace nv
