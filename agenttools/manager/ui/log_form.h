#pragma once
// The operation log window (`TLogForm`): the progress of an operation on several agents. Closing only
// hides it.
#include <QDialog>

#include "agenttools/manager/operation_log.h"

class QPlainTextEdit;
class QProgressBar;

namespace nv::mgr {

class TLogForm : public QDialog, public TOperationLog {
    Q_OBJECT
public:
    explicit TLogForm(QWidget* parent = nullptr);

    void Open(const std::string& caption, int64_t progressMax) override;
    void AddLine(const std::string& text) override;
    void AppendToLastLine(const std::string& text) override;
    void SetProgress(int64_t position) override;

    QPlainTextEdit* Memo() const { return memo_; }
    QProgressBar* Progress() const { return progress_; }
    QStringList Lines() const;

private:
    QPlainTextEdit* memo_;
    QProgressBar* progress_;
    int shift_ = 0;  // a bar over more than 2^31 steps shows position >> shift_
};

}  // namespace nv::mgr
