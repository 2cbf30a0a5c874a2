#pragma once
// The main window's File menu: its commands (bound to the headless handlers of
// front/main_form/file_commands.h), the "Recent list" sub-menu rebuilt each time the menu opens, the
// Export sub-menu's states, and the "Import" notice window of the text import.
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

#include "front/ui/main_menu.h"

class QMenuBar;

namespace nv {
class TCustomTest;
class TMainForm;
}  // namespace nv

namespace nv::ui {

class TImportWindowSink;

using TSelectedTests = std::function<std::vector<TCustomTest*>()>;

// Adds the File menu's commands to the map.
void AddFileMenuCommands(TMenuCommands& commands, TMainForm& form, const TSelectedTests& selected);

class TFileMenu final : public QObject {
    Q_OBJECT
public:
    // Gives the bar's "Recent list" item its sub-menu, follows the File and Export menus' opening and
    // installs the import notice window for the program.
    TFileMenu(QMenuBar& bar, TMainForm& form, TSelectedTests selected, QWidget* window);
    ~TFileMenu() override;
    // What opening the File menu does: the "Recent list" item and its entries.
    void File1Click();
    // What opening the Export sub-menu does: its items' states.
    void Export1Click();
    TImportWindowSink& ImportWindow() const { return *sink_; }

private:
    QMenuBar& bar_;
    TMainForm& form_;
    TSelectedTests selected_;
    std::unique_ptr<TImportWindowSink> sink_;
};

}  // namespace nv::ui
