#pragma once
// The report manager: creates, copies, renames and deletes report profiles, edits the one selected, picks
// tests for its exclusion list from the main window's test list, and makes reports. "Save" writes
// qlrep.lst; "Cancel" reads it again, dropping every change made in the window.
#include <QDialog>

#include <array>
#include <functional>

#include "analyzer/analyzer_session.h"
#include "analyzer/report_generator.h"
#include "analyzer/report_profiles.h"

class QCheckBox;
class QKeyEvent;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;

namespace nv::tessaly {

// Makes one profile's report with the progress window set to one report; on success asks whether to
// show it and opens it on Yes. True when the report was made.
bool GenerateOneReport(const TReportProfile& profile, TAnalyzerSession& session, TReportProgress& progress);
// Opens a report file in the desktop's browser; a failure is shown as "Error: " and its reason.
void OpenReportFile(const std::string& fileName);

class TRepForm : public QDialog {
    Q_OBJECT
public:
    TRepForm(TAnalyzerSession& session, TReportProgress& progress, QWidget* parent = nullptr);
    ~TRepForm() override;

    // Fills the profile list and selects the profile of that id (-1: the first one).
    void Open(int profileId);
    // The id of the profile shown, -1 when none.
    int CurrentId() const { return currentId_; }

    void NewProfile();
    void CopyProfile();
    void RenameProfile();
    void DeleteProfile();
    // Fills the picker with the test rows that are not excluded yet (once per profile).
    void FillPicker();
    // Moves the picker's selected rows into the exclusion list.
    void MovePickedTests();
    void RemoveExclusions();
    void CurrentReport();
    void SelectedReports();
    void AllReports();
    // "Save": the check boxes become the profiles' selected flags and qlrep.lst is written.
    void Save();
    // "Cancel": qlrep.lst is read again.
    void Cancel();

    QTreeWidget* ProfileList = nullptr;
    QListWidget* ColumnList = nullptr;
    QListWidget* TypeList = nullptr;
    QCheckBox* ExternalHeader = nullptr;
    QCheckBox* ExternalFooter = nullptr;
    QCheckBox* TableTemplate = nullptr;
    QLineEdit* HeaderFile = nullptr;
    QLineEdit* FooterFile = nullptr;
    QLineEdit* TableFile = nullptr;
    QTreeWidget* ExclusionList = nullptr;
    std::array<QRadioButton*, 3> ChartKinds{};
    QSpinBox* ChartWidth = nullptr;
    QSpinBox* ChartHeight = nullptr;
    QCheckBox* ThreeD = nullptr;
    QRadioButton* ToReportsFolder = nullptr;
    QRadioButton* ToParticularFile = nullptr;
    QLineEdit* TargetFile = nullptr;
    QCheckBox* OverwritePrompt = nullptr;
    QCheckBox* ResolveMacros = nullptr;
    QDialog* Picker = nullptr;
    QTreeWidget* PickerList = nullptr;
    std::array<QPushButton*, 3> ProfileButtons{};  // copy, rename, delete
    QPushButton* HelpButton = nullptr;  // also F1
    // Called after "Settings..." for the main window to apply the view settings.
    std::function<void()> OnSettingsChanged;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The shown profile's fields stored; false when a text was refused (that field keeps its stored
    // text and takes the focus). Every command that goes on with the profiles (a copy, a report, the
    // save) stops then: the stored text is no longer what the operator sees.
    bool StoreControls();
    void ShowProfile(int index);
    void SelectionChanged();
    void AddProfile(TReportProfile profile);
    void UpdateButtons();
    int CurrentIndex() const;

    TAnalyzerSession& session_;
    TReportProgress& progress_;
    int currentId_ = -1;
    int pickerFilledFor_ = -1;  // the profile id the picker was filled for
    bool showing_ = false;
    QWidget* groups_ = nullptr;
    std::array<QWidget*, 4> rightGroups_{};
    QPushButton* currentButton_ = nullptr;
    QPushButton* selectedButton_ = nullptr;
    QPushButton* allButton_ = nullptr;
};

// Shows the manager modally with that profile selected (-1: none); the id of the profile selected at
// "Save", else -1.
int ShowReportManager(int profileId, TAnalyzerSession& session, TReportProgress& progress, QWidget* parent = nullptr);

}  // namespace nv::tessaly
