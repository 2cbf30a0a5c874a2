#pragma once
// The quick log below the test list: the status history of the selected test (newest first), or the 50
// newest history entries of all tests in the list.
#include <QTreeWidget>
#include <vector>

namespace nv {
class TCustomTest;
class TMainForm;
}  // namespace nv

namespace nv::ui {

constexpr int kQuickLogRows = 50;

class TQuickLogView final : public QTreeWidget {
    Q_OBJECT
public:
    explicit TQuickLogView(TMainForm& form, QWidget* parent = nullptr);
    void ShowTest(const TCustomTest& test);
    void ShowTests(const std::vector<const TCustomTest*>& tests);

private:
    void AddRow(double time, const QString& title, int status, const std::string& reply, const QString& method);
    TMainForm& form_;
};

}  // namespace nv::ui
