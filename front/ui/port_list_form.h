#pragma once
// The port picker of the test and action dialogs ("Port List"): a modal list of the well-known ports
// read from services.lst in the program folder; also gives a port's description for the labels beside
// port fields. One window serves the whole run: it reads the file when it is first needed, and writes it
// from the system's services file first when the program folder has none.
#include <QDialog>
#include <string>
#include <vector>

class QTreeWidget;

namespace nv {

class TPortListForm : public QDialog {
    Q_OBJECT
public:
    // Shows the list modally with the line of currentPort selected; the chosen line's port, or
    // currentPort when cancelled or nothing usable is selected.
    static int SelectPort(int currentPort, QWidget* parent = nullptr);
    // The description (from character position 35, at most 200 characters, trimmed) of the first line
    // of that port; empty when there is none.
    static std::string GetPortDescription(int port);

    // The window of the run, made (and services.lst read) on first use.
    static TPortListForm& Instance();
    // Frees that window: the next use reads services.lst again.
    static void Discard();

    // The first line whose text before the slash (trimmed) is port; -1 when none. Header and comment
    // lines (no number there) are passed over.
    int IndexOfPort(int port) const;
    // The parts of line index: the number before the slash (false when it is none), whether the three
    // characters after the slash are "tcp" in any case, and the rest after the first blank, trimmed.
    bool ParseLine(int index, int& port, bool& isTcp, std::string& name) const;

    const std::vector<std::string>& Lines() const { return lines_; }
    QTreeWidget* PortListBox() const { return list_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit TPortListForm(QWidget* parent = nullptr);
    void Load();
    void Fill();
    int Choose(int currentPort);

    std::vector<std::string> lines_;
    QTreeWidget* list_;
};

}  // namespace nv
