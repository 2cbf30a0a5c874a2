#pragma once
// The mail templates editor "Mail profiles": the template list (MailList.lst) edited in place, the
// selected template's body and charset beside it.
#include "dialogs/list_editor_frame.h"
#include "dialogs/profiles/mails_editor_model.h"

class QComboBox;
class QGroupBox;
class QPlainTextEdit;

namespace nv::dialogs {

class TMailsWin : public TListEditorFrame {
    Q_OBJECT
public:
    TMailsWin(TMailsEditorModel& model, QWidget* parent = nullptr);

    // Selects the template of that id (-1 the first, an unknown id none); after OK the selected
    // template's id (-1 with none), else -1.
    int Execute(int32_t templateId);

    QPlainTextEdit* BodyMemo() const { return body_; }
    QComboBox* CharsetCombo() const { return charset_; }

protected:
    bool StoreCurrent() override;
    void ShowCurrent(int index) override;

private:
    void FillCharsets();

    TMailsEditorModel& mails_;
    int shown_ = -1;
    QGroupBox* group_;
    QPlainTextEdit* body_;
    QComboBox* charset_;
};

// The entry point: right "manage mail profiles" (asked for when missing), MailList.lst in the program
// folder; the selected template's id after OK, -1 after Cancel or when refused.
int EditMailTemplates(int32_t templateId);

}  // namespace nv::dialogs
