#pragma once
// The window "NVL Manager" over the list manager's controller (TNVLForm): two panes each with a file
// edit, a folder tree and a test view, the file-selection panel (shell tree, recent files, toolbar)
// that covers one pane, the menus, and drag and drop between the views. The window draws and
// forwards; the panes, files and options live in the controller.
#include <QMainWindow>
#include <QTreeWidget>
#include <array>
#include <map>
#include <memory>
#include <optional>

#include "front/list_manager/nvl_form.h"

class QLineEdit;
class QMimeData;
class QSplitter;
class QStackedWidget;
class QToolButton;

namespace nv::ui {

class TFolderTree;
class TImportWindowSink;
class TNVLWindow;

// The drag format inside the window: the kind ("tests" or "folder"); the drag object stays in the window.
constexpr char kNVLDragMimeType[] = "application/x-norvane-nvl-drag";

// A pane's folder tree or test view: starts drags of its selection and takes drops.
class TNVLPaneView final : public QTreeWidget {
    Q_OBJECT
public:
    TNVLPaneView(TNVLWindow& window, int pane, bool tests, QWidget* parent = nullptr);
    int Pane() const { return pane_; }
    bool IsTestView() const { return tests_; }

protected:
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool Accepts(const QPoint& pos) const;
    TNVLWindow& window_;
    int pane_;
    bool tests_;
};

class TNVLWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit TNVLWindow(QWidget* parent = nullptr);
    ~TNVLWindow() override;

    TNVLForm& Form() { return form_; }
    // Menu commands by object name ("New1", "Save1", "SelectAll1", ...).
    QAction* Command(const QString& name) const;
    TNVLPaneView* TreeView(int pane) const { return trees_[static_cast<size_t>(pane)]; }
    TNVLPaneView* TestView(int pane) const { return views_[static_cast<size_t>(pane)]; }
    QLineEdit* FileEdit(int pane) const { return edits_[static_cast<size_t>(pane)]; }
    QToolButton* SelectFileButton(int pane) const { return selectButtons_[static_cast<size_t>(pane)]; }
    TFolderTree* ShellTree() const { return shellTree_; }
    QTreeWidget* RecentList() const { return recent_; }
    QWidget* FileSelectionPanel() const { return panel_; }
    // The splitter between a pane's tree and its test view, and the one between the two panes.
    QSplitter* PaneSplitter(int pane) const { return paneSplitters_[static_cast<size_t>(pane)]; }
    QSplitter* PanesSplitter() const { return hsplit_; }

    // The file-selection panel over the left (2) or right (1) pane, or hidden (0).
    void ShowFileSelection(int position);
    // The window's activation: the rights check, the panel and the focus. False: the window closes.
    bool Activated();

    // The drags of the views: the drag object is noted here and the mime data names its kind. A drag
    // without tests gives nullptr.
    QMimeData* BeginTestsDrag(int pane);
    QMimeData* BeginFolderDrag(int pane);
    bool AcceptDrop(const TNVLPaneView& view, const QPoint& pos) const;
    void Drop(const TNVLPaneView& view, const QPoint& pos);
    void EndDrag();

    void SetFocusedPane(int pane);
    void UpdateMenus();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    QWidget* BuildPane(int pane);
    QWidget* BuildFilePanel();
    void BuildMenus();
    void OnChanged(int pane, int what);
    void FillTree(int pane);
    void FillTestView(int pane);
    void FillRecent();
    void ApplyOptions();
    void UpdateState(int pane);
    int32_t FolderOfNode(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* FindFolderNode(int pane, int32_t folderId) const;
    void PrintFocused();
    void SortMenuAbout();

    TNVLForm form_;
    std::map<QString, QAction*> commands_;
    std::array<TNVLPaneView*, 2> trees_{};
    std::array<TNVLPaneView*, 2> views_{};
    std::array<QLineEdit*, 2> edits_{};
    std::array<QToolButton*, 2> selectButtons_{};
    std::array<QWidget*, 2> panes_{};
    std::array<QStackedWidget*, 2> sides_{};
    std::array<QSplitter*, 2> paneSplitters_{};
    QSplitter* hsplit_ = nullptr;
    QSplitter* fileSplit_ = nullptr;
    QWidget* panel_ = nullptr;
    TFolderTree* shellTree_ = nullptr;
    QTreeWidget* recent_ = nullptr;
    std::unique_ptr<TImportWindowSink> sink_;
    std::optional<TTestsDragObject> testsDrag_;
    std::optional<TFolderDragObject> folderDrag_;
    bool filling_ = false;
    bool activating_ = false;
    bool closing_ = false;
    bool shown_ = false;
    bool appWasInactive_ = false;
};

}  // namespace nv::ui
