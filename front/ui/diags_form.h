#pragma once
// The "Import" notice window: the lines an interactive import reports, in the monitor's list colours.
// Its Close button stays disabled until the import has ended. The program with a window installs
// TImportWindowSink, which creates the window on the first line and forgets it when it closes.
#include <QPointer>
#include <QWidget>

#include "front/main_form/import_messages.h"

class QPlainTextEdit;
class QPushButton;

namespace nv::ui {

class TDiagsForm final : public QWidget {
    Q_OBJECT
public:
    explicit TDiagsForm(QWidget* parent = nullptr);
    // Adds a line; its index.
    int AddLine(const QString& text);
    QPlainTextEdit* Memo() const { return memo_; }
    QPushButton* CloseButton() const { return close_; }

private:
    QPlainTextEdit* memo_ = nullptr;
    QPushButton* close_ = nullptr;
    int lines_ = 0;
};

class TImportWindowSink final : public TImportMessageSink {
public:
    explicit TImportWindowSink(QWidget* owner) : owner_(owner) {}
    int AddLine(const std::string& text) override;
    void ImportFinished() override;
    // The window while it is open, else none.
    TDiagsForm* Window() const { return form_; }

private:
    QWidget* owner_;
    QPointer<TDiagsForm> form_;
};

}  // namespace nv::ui
