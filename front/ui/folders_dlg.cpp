/*
 * Shows the folders as a tree in a modal dialog and returns the id of the one picked. The
 * constructor fills the tree with the shared FillFolderTree, colours it, selects the given folder
 * and then restores the window's place. Closing runs through done, which stores that place, and
 * SelectFolderDialog wraps the whole sequence in one call.
 */
#include "front/ui/folders_dlg.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/base/ini_file.h"
#include "core/base/prompt.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "front/ui/folder_tree_view.h"
#include "front/ui/ui_colors.h"
#include "widgets/form_placement.h"
#include "widgets/window_placement.h"

namespace nv::ui {

const char* const kFoldersDlgSection = "FoldersDlg";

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
    // This relies on the nodes already being there with their ids. An id that matches none selects
    // nothing.
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if ((*it)->data(0, kFolderIdRole).toInt() == folderId) tree_->setCurrentItem(*it);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] {
        const std::string error = ShowHelpTopic(HelpFile() + "::/HTML/mframe.htm#testlist.htm#FolderTree");
        if (!error.empty()) CurrentPrompt().ShowMessage(error);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree_);
    layout->addWidget(buttons);
    // The default size comes first, so that a stored placement can replace it.
    resize(300, 400);
    // Where the chooser was last closed, from the settings file (fitted to the screen).
    RestoreFormPlacement(*this, kFoldersDlgSection);
}

// Accepting and rejecting both end here, so the place is kept after Cancel too; it is stored
// before the base class hides the window.
void TFoldersDlg::done(int result) {
    StoreFormPlacement(*this, kFoldersDlgSection);
    QDialog::done(result);
}

int32_t TFoldersDlg::SelectedFolder() const {
    const QTreeWidgetItem* item = tree_->currentItem();
    // In Qt an item can be current without being selected, so both are checked.
    return item && item->isSelected() ? item->data(0, kFolderIdRole).toInt() : -1;
}

int32_t SelectFolderDialog(const TFoldersList& folders, int32_t folderId, const QString& caption, QWidget* parent) {
    TFoldersDlg dlg(folders, folderId, caption, parent);
    // The dialog is only hidden once exec returns, so its tree can still be asked for the
    // selection.
    return dlg.exec() == QDialog::Accepted ? dlg.SelectedFolder() : -1;
}

}  // namespace nv::ui
