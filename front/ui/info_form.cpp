#include "front/ui/info_form.h"

#include <QEvent>
#include <algorithm>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/base/prompt.h"
#include "front/local_info.h"

namespace nv::ui {

TInfoForm::TInfoForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("InfoForm");
    setWindowTitle("Local Info");
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("InfoTree");
    tree_->setColumnCount(2);
    tree_->setHeaderLabels({"Item", "Value"});
    tree_->setRootIsDecorated(false);
    auto* refresh = new QPushButton("&Refresh", this);
    refresh->setObjectName("RefreshBtn");
    auto* close = new QPushButton("&Close", this);
    close->setObjectName("CloseBtn");
    connect(refresh, &QPushButton::clicked, this, &TInfoForm::Fill);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(refresh);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree_);
    layout->addLayout(buttons);
    resize(460, 520);
}

bool TInfoForm::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) Fill();
    return QWidget::event(event);
}

void TInfoForm::Fill() {
    ++fills_;
    const TLocalInfo info = CollectLocalInfo();
    tree_->clear();
    tree_->addTopLevelItem(new QTreeWidgetItem({QString::fromStdString(info.OsVersion)}));
    // One flat list, so that printing shows every line: a section's title row, then its values.
    for (const TInfoSection& s : info.Sections) {
        auto* section = new QTreeWidgetItem({QString::fromStdString(s.Title)});
        QFont bold = section->font(0);
        bold.setBold(true);
        section->setFont(0, bold);
        tree_->addTopLevelItem(section);
        for (const TInfoLine& l : s.Lines)
            tree_->addTopLevelItem(new QTreeWidgetItem({QString::fromStdString(l.Name), QString::fromStdString(l.Value)}));
    }
    // The first line and the section titles span both columns; the names' column fits the names.
    int nameWidth = 0;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree_->topLevelItem(i);
        if (item->text(1).isEmpty()) item->setFirstColumnSpanned(true);
        else nameWidth = std::max(nameWidth, tree_->fontMetrics().horizontalAdvance(item->text(0)));
    }
    tree_->setColumnWidth(0, nameWidth + 24);
    // The system's version is one long line: the window is widened to show it whole, as far as the
    // screen allows, and the line's tip holds it in any case.
    QTreeWidgetItem* os = tree_->topLevelItem(0);
    os->setToolTip(0, os->text(0));
    const int needed = tree_->fontMetrics().horizontalAdvance(os->text(0)) + 2 * tree_->indentation() +
                       (width() - tree_->viewport()->width()) + 8;
    const int room = screen() ? screen()->availableGeometry().width() : needed;
    if (width() < needed) resize(std::min(needed, room), height());
    if (!info.SocketMessage.empty()) CurrentPrompt().ShowMessage(info.SocketMessage);
}

}  // namespace nv::ui
