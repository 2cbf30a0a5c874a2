#pragma once
// "Local Info": this computer's system, processors, memory, sockets and Internet connection as a
// tree of named values, filled anew whenever the window becomes active and by "&Refresh".
#include <QWidget>

class QTreeWidget;

namespace nv::ui {

class TInfoForm final : public QWidget {
    Q_OBJECT
public:
    explicit TInfoForm(QWidget* parent = nullptr);
    void Fill();
    QTreeWidget& InfoTree() const { return *tree_; }
    int FillCount() const { return fills_; }

protected:
    bool event(QEvent* event) override;

private:
    QTreeWidget* tree_;
    int fills_ = 0;
};

}  // namespace nv::ui
