#pragma once
// The two attribute dialogs of a report profile: the compact HTML report's items ("HTML report
// attributes") and the custom HTML report's templates ("HTML report template").
#include "core/lists/report_list.h"
#include "dialogs/editor_dialog.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;

namespace nv::dialogs {

class ThtmlRepWin : public TEditorDialog {
    Q_OBJECT
public:
    explicit ThtmlRepWin(QWidget* parent = nullptr);

    // Shows the profile's attributes (the defaults when its item size is not set), runs the window;
    // OK writes the six values back. True after OK.
    bool Execute(TReportProfile& profile);

    QComboBox* StyleCombo() const { return style_; }
    QComboBox* FieldCombo() const { return field_; }
    QSpinBox* HeightEdit() const { return height_; }
    QSpinBox* WidthEdit() const { return width_; }
    QCheckBox* RefreshCheck() const { return refresh_; }
    QSpinBox* SecondsEdit() const { return seconds_; }

private:
    QComboBox* style_;
    QComboBox* field_;
    QSpinBox* height_;
    QSpinBox* width_;
    QCheckBox* refresh_;
    QSpinBox* seconds_;
};

class Thtml3RepWin : public TEditorDialog {
    Q_OBJECT
public:
    explicit Thtml3RepWin(QWidget* parent = nullptr);
    // Removes the report the Test button wrote.
    ~Thtml3RepWin() override;

    // Loads the profile's templates (the default ones when none are set), runs the window; OK writes
    // them into the profile and marks them set. True after OK.
    bool Execute(TReportProfile& profile);

    QTabWidget* Pages() const { return pages_; }
    QListWidget* ClassList() const { return classes_; }
    QPlainTextEdit* HeaderMemo() const { return header_; }
    QPlainTextEdit* FolderTitleMemo() const { return folderTitle_; }
    QPlainTextEdit* ItemMemo() const { return item_; }
    QPlainTextEdit* SummaryMemo() const { return summary_; }
    QPlainTextEdit* GapMemo() const { return gap_; }
    QPlainTextEdit* FooterMemo() const { return footer_; }
    // Writes a custom HTML report of the whole list with the templates as they stand (a scratch copy
    // of the profile named "test report") into TryFileName() and opens it in the desktop's viewer.
    QPushButton* TestButton() const { return test_; }
    static std::string TryFileName();

protected:
    bool OnOk() override;

private:
    void ShowClass(int row);
    // The memo shown stored into its class's template, then every template into p, marked set.
    void StoreTemplates(TReportProfile& p);
    void TryTemplates();

    QTabWidget* pages_;
    QListWidget* classes_;
    QPlainTextEdit* header_;
    QPlainTextEdit* folderTitle_;
    QPlainTextEdit* item_;
    QPlainTextEdit* summary_;
    QPlainTextEdit* gap_;
    QPlainTextEdit* footer_;
    QPushButton* test_;
    std::array<std::string, kReportStatusGroups> items_;
    int shownClass_ = -1;
    TReportProfile shown_;    // the profile the window was opened on
    std::string triedFile_;  // the report Test wrote, removed with the window
};

}  // namespace nv::dialogs
