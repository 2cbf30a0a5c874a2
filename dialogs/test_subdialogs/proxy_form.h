#pragma once
// "Proxies List": the proxy profiles of the URL and HTTP tests, edited in place; OK writes proxies.lst,
// Cancel reads it back, so the window is all-or-nothing for the file.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "core/lists/proxy_list.h"

class QComboBox;
class QKeyEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace nv {

// Asks for one line of text (caption, prompt, value in and out); false when cancelled.
using TInputQuery = std::function<bool(const std::string& caption, const std::string& prompt, std::string& value)>;
// The program's prompt asks it.
bool PromptInputQuery(const std::string& caption, const std::string& prompt, std::string& value);

// The authorization list of the proxy and HTTP dialogs. The third entry shows a record whose mode is an
// authorization string, which the two-entry list could neither show nor keep.
QStringList AuthorizationModeNames();

class TProxyForm : public QDialog {
    Q_OBJECT
public:
    explicit TProxyForm(QWidget* parent = nullptr);

    TInputQuery InputQuery = PromptInputQuery;
    // The list file (proxies.lst in the program folder unless set).
    std::string FileName;

    // Shows the list with the profile at index selected; the index chosen after OK, -2 after Cancel.
    int Execute(int index);
    // Execute in parts: Begin fills and selects, Finish(true) follows OK (which wrote the file before
    // the window closed), Finish(false) is Cancel.
    void Begin(int index);
    int Finish(bool ok);
    // OK: stores the shown record and writes the file; a file that cannot be written is said and the
    // window stays open.
    void accept() override;

    void NewRecord();
    void RenameRecord();
    void DeleteRecord();
    void Select(int index);

    QListWidget* List() const { return list_; }
    QLineEdit* Address() const { return address_; }
    QSpinBox* Port() const { return port_; }
    QComboBox* AuthMode() const { return auth_; }
    QLineEdit* User() const { return user_; }
    QLineEdit* Password() const { return password_; }
    QLineEdit* AuthString() const { return authString_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool Save();
    // The shown fields into their record; false, with the bound named, when a text is too long to be stored.
    bool StoreShown();
    void ShowRecord();
    void UpdateEnabled();

    TProxyRec* shown_ = nullptr;
    std::vector<TProxyRec> opened_;  // the proxies when the window opened
    int32_t openedLastID_ = 0;
    bool loading_ = false;
    QListWidget* list_;
    QGroupBox* params_;
    QLineEdit* address_;
    QSpinBox* port_;
    QComboBox* auth_;
    QLineEdit* user_;
    QLineEdit* password_;
    QLineEdit* authString_;
    QPushButton* help_;
    QPushButton* rename_;
    QPushButton* delete_;
};

}  // namespace nv
