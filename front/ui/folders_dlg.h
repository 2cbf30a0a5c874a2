#pragma once
// The folder chooser "Select folder": the folder tree in the monitor palette's colours, the given
// folder selected; OK or a double click chooses.
#include <QDialog>
#include <cstdint>

class QTreeWidget;

namespace nv {
class TFoldersList;
}

namespace nv::ui {

// The settings-file section of the chooser's place.
extern const char* const kFoldersDlgSection;

class TFoldersDlg final : public QDialog {
    Q_OBJECT
public:
    TFoldersDlg(const TFoldersList& folders, int32_t folderId, const QString& caption, QWidget* parent = nullptr);
    // The selected node's folder, or -1.
    int32_t SelectedFolder() const;
    QTreeWidget& Tree() const { return *tree_; }
    // Keeps the window's place and size in the settings file ([FoldersDlg]).
    void done(int result) override;

private:
    QTreeWidget* tree_;
};

// The chosen folder's id when the dialog closed with OK and a node was selected; -1 otherwise.
int32_t SelectFolderDialog(const TFoldersList& folders, int32_t folderId, const QString& caption = {},
                           QWidget* parent = nullptr);

}  // namespace nv::ui
