#pragma once
// The folder properties dialog "Folder properties": a folder's five groups of settings (columns, colours,
// reports, statistics reset, comment), each inherited from the parent or the folder's own. It edits a
// working copy of the folder record and writes it back into the folder list on "OK" only.
//
// One rule runs over every group, on a click of its radio group, at activation and (with "OK" as sender)
// on "OK": keep the controls in the own settings while they show them, start never-set-up own settings,
// set the inherit flag, show the effective settings. So own settings survive a spell of inheriting.
#include <QDialog>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/model/folders_list.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace nv {

class TColumnEditor;
class TReportSlotsEditor;

enum TFolderGroup { fgColumns = 0, fgColors = 1, fgReports = 2, fgStatistics = 3, fgComment = 4 };
constexpr int kFolderGroups = 5;

class TFolderWin : public QDialog {
public:
    // folder: the record whose copy is edited; folders: the list it belongs to.
    TFolderWin(TFoldersList& folders, const TFolderRec& folder, QWidget* parent = nullptr);

    // Fills the pages from the working copy; runs once, at the first showing.
    void Activate();
    // The group's rule; ok: the "OK" sender (keep only).
    void RunRule(TFolderGroup group, bool ok);
    // The checks of "OK": report slots, then empty comment lines at the end (which may be asked about).
    bool ValidateFields();
    // "OK": checks, then the working copy into the folder list and closes. False when it stays open.
    bool OKBtnClick();

    const TFolderRec& WorkingCopy() const { return folder_; }
    QTabWidget* Pages() const { return pages_; }
    QButtonGroup* HeritageGroup(TFolderGroup group) const { return heritage_[group]; }
    // Chooses an item of a group's radio group as a click does.
    void ChooseItem(TFolderGroup group, int item);
    QWidget* Control(const std::string& name) const;
    TColumnEditor* ColumnEditor() const { return columns_; }
    QTableWidget* CommentGrid() const { return grid_; }
    // The second column of rows 1 to the last, joined with CR LF.
    std::string GetCommentText() const;
    // The grid's keys: Insert, Down on the last row, Ctrl+Delete.
    void InsertCommentRow();
    void AppendCommentRow();
    void DeleteCommentRow();
    void ShowPalettesClick();

protected:
    void showEvent(QShowEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* BuildColumnsPage();
    QWidget* BuildColorsPage();
    QWidget* BuildReportsPage();
    QWidget* BuildStatisticsPage();
    QWidget* BuildCommentPage();
    QButtonGroup* AddHeritageGroup(QWidget* page, TFolderGroup group, const char* name, const char* own);
    bool& InheritFlag(TFolderGroup group);
    void Keep(TFolderGroup group);
    void Start(TFolderGroup group);
    void EnableGroup(TFolderGroup group, bool own);
    void ShowGroup(TFolderGroup group);
    void StatRadioRule();
    int StatMode() const;
    void FillActionCombos();
    void ShowComment(const std::string& comment);
    void CommentChanged();
    void RenumberCommentRows();
    // The second column of rows 1 to the last.
    std::vector<std::string> CommentGridLines() const;

    TFoldersList& folders_;
    TFolderRec folder_;
    bool activated_ = false;
    QLineEdit* path_ = nullptr;
    QTabWidget* pages_ = nullptr;
    std::array<QButtonGroup*, kFolderGroups> heritage_{};
    std::array<QWidget*, kFolderGroups> heritageBox_{};
    TColumnEditor* columns_ = nullptr;
    QLineEdit* paletteName_ = nullptr;
    QPushButton* palettesBtn_ = nullptr;
    QFrame* colorsPanel_ = nullptr;
    QWidget* colorsGroup_ = nullptr;
    TReportSlotsEditor* reports_ = nullptr;
    QWidget* statGroup_ = nullptr;
    QButtonGroup* statRadio_ = nullptr;
    std::array<QLineEdit*, 4> statTime_{};      // daily, weekly, monthly, quarterly
    std::array<QComboBox*, 4> statDay_{};       // none, week day, month day, quarter day
    std::array<std::vector<QWidget*>, 4> statLabels_{};
    QCheckBox* resetActionChk_ = nullptr;
    QComboBox* resetActionCombo_ = nullptr;
    QPushButton* resetActBtn_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QLabel* commentLbl_ = nullptr;
    QLineEdit* commentEdit_ = nullptr;
    bool fillingGrid_ = false;
};

// Opens the dialog on the folder of that id in folders (the program's folder list when none is given).
// Needs the operator right to configure tests and folders. True when it was closed with "OK" and the
// folder's record was replaced; false when refused, cancelled, or the id names no folder (at the start
// or any more at "OK").
bool EditFolderProperties(int32_t folderId, TFoldersList* folders = nullptr);

}  // namespace nv
