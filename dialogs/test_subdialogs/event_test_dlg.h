#pragma once
// "Event Log test properties": which log on which computer an event-log test reads, and which events
// count as bad (computer, event id, description and type filters), and what it reports.
#include <QComboBox>
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "core/model/test_records.h"
#include "engine/agent/agent_browse_lists.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace nv {

// A combo that asks its owner to fill it just before its list opens.
class TDropDownCombo : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    void showPopup() override {
        if (OnDropDown) OnDropDown();
        QComboBox::showPopup();
    }
};

// A list field's entries: the text's lines that are not empty after trimming (kept as they are).
std::vector<std::string> EventListEntries(const std::string& text);
// CR LF, then each non-empty entry and CR LF; an empty list is an empty text.
std::string EventListText(const std::vector<std::string>& entries);

class TEventTestDlg : public QDialog {
    Q_OBJECT
public:
    explicit TEventTestDlg(QWidget* parent = nullptr);

    bool Execute(TNTLogRec& rec);
    void LoadFrom(const TNTLogRec& rec);
    void StoreTo(TNTLogRec& rec) const;

    // The two drop-downs' reading, as opening their lists does.
    void DropLogs();
    void DropSources();

    TDropDownCombo* ComputerCombo() const { return computer_; }
    TDropDownCombo* LogCombo() const { return log_; }
    TDropDownCombo* SourceCombo() const { return source_; }
    QCheckBox* UseUser() const { return useUser_; }
    QLineEdit* UserEdit() const { return user_; }
    QLineEdit* PasswordEdit() const { return password_; }
    QButtonGroup* CompMode() const { return compMode_; }
    QButtonGroup* IdMode() const { return idMode_; }
    QButtonGroup* DescrMode() const { return descrMode_; }
    QButtonGroup* TypeMode() const { return typeMode_; }
    QButtonGroup* ReportMode() const { return reportMode_; }
    QCheckBox* TypeCheck(int i) const { return types_[i]; }
    QTableWidget* CompList() const { return compList_; }
    QTableWidget* IdList() const { return idList_; }
    QTableWidget* DescrList() const { return descrList_; }
    TEventLogBrowse& Browse() { return browse_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void LoadList(QTableWidget* grid, const std::string& text);
    static std::string ListOf(const QTableWidget* grid);
    void UpdateEnabled();

    TDropDownCombo* computer_;
    TDropDownCombo* log_;
    TDropDownCombo* source_;
    QCheckBox* useUser_;
    QLineEdit* user_;
    QLineEdit* password_;
    QButtonGroup* compMode_;
    QButtonGroup* idMode_;
    QButtonGroup* descrMode_;
    QButtonGroup* typeMode_;
    QButtonGroup* reportMode_;
    QCheckBox* types_[5];
    QTableWidget* compList_;
    QTableWidget* idList_;
    QTableWidget* descrList_;
    TEventLogBrowse browse_;
};

}  // namespace nv
