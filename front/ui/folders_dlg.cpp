#include "front/ui/folders_dlg.h"

#include <QDialogButtonBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/settings/settings.h"
#include "front/ui/folder_tree_view.h"
#include "front/ui/ui_colors.h"

namespace nv::ui {

TFoldersDlg::TFoldersDlg(const TFoldersList& folders, int32_t folderId, const QString& caption, QWidget* parent)
    : QDialog(parent), tree_(new QTreeWidget(this)) {
    setObjectName("FoldersDlg");
    setWindowTitle(caption.isEmpty() ? QString("Select folder") : caption);
    tree_->setHeaderHidden(true);
    FillFolderTree(*tree_, folders);
    const TPaletteRec p = PaletteOrDefault(Settings()->Interface.DefaultMonPaletteID);
    QPalette pal = tree_->palette();
    pal.setColor(QPalette::Base, ToQColor(p.Colors[kListBackgroundElement].Background));
    pal.setColor(QPalette::Text, ToQColor(p.Colors[kListTextElement].Text));
    tree_->setPalette(pal);
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if ((*it)->data(0, kFolderIdRole).toInt() == folderId) tree_->setCurrentItem(*it);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree_);
    layout->addWidget(buttons);
    resize(300, 400);
}

int32_t TFoldersDlg::SelectedFolder() const {
    const QTreeWidgetItem* item = tree_->currentItem();
    return item && item->isSelected() ? item->data(0, kFolderIdRole).toInt() : -1;
}

int32_t SelectFolderDialog(const TFoldersList& folders, int32_t folderId, const QString& caption, QWidget* parent) {
    TFoldersDlg dlg(folders, folderId, caption, parent);
    return dlg.exec() == QDialog::Accepted ? dlg.SelectedFolder() : -1;
}

}  // namespace nv::ui
