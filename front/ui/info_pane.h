#pragma once
// The information pane below the test list: the details of the one selected test, or, with no single
// test selected, the list file and the counts of folders, tests and lines. Every value comes from the
// controller's test and list; labels are named as the fields they show (statTests, infoStatus, ...).
// The pane scrolls sideways when the splitters leave it narrower than its groups need.
#include <QScrollArea>

class QGroupBox;
class QLabel;

namespace nv {
class TCustomTest;
class TMainForm;
}  // namespace nv

namespace nv::ui {

// What the list shows, for the summary.
struct TListSummary {
    int TestRows = 0;
    int FolderRows = 0;
    int SelectedTests = 0;
    int SelectedFolders = 0;
};

class TInfoPane final : public QScrollArea {
    Q_OBJECT
public:
    explicit TInfoPane(TMainForm& form, QWidget* parent = nullptr);

    // As narrow as a scroll area may be, as high as its groups need (the splitter above keeps it so).
    QSize minimumSizeHint() const override;

    void ShowTest(const TCustomTest& test);
    void ShowSummary(const TListSummary& summary);
    // The summary's count of tests performed since start, from the controller.
    void ShowTestsPerformed();
    // The text of a named label ("" when there is none).
    QString Text(const QString& name) const;

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // A value label beside its caption; a cut one never asks for room (see TFit in the source).
    QLabel* Add(QGroupBox* group, const char* name, const char* caption, bool cut);
    // Whether the groups need more width than the pane has (it shows a horizontal scroll bar).
    bool Sideways() const;

    TMainForm& form_;
    QGroupBox* infoGroup_;
    QGroupBox* currStatGroup_;
    QGroupBox* replyGroup_;
    QGroupBox* statGroup_;
    QGroupBox* propertiesGroup_;
    QLabel* performed_ = nullptr;
    bool sideways_ = false;
};

}  // namespace nv::ui
