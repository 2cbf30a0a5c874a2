#pragma once
// The "Access validation" dialog: who is to act and with which password. It only asks; the rights
// checks decide what the answer means. The password is masked and is never written anywhere.
#include <QDialog>

#include "core/base/prompt.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace nv {

class TPswdForm : public QDialog {
    Q_OBJECT
public:
    explicit TPswdForm(const LoginRequest& request, QWidget* parent = nullptr);

    // What was entered; meaningful after OK.
    LoginAnswer Answer() const;

    QLabel* MessageLabel() const { return message_; }
    QComboBox* UserCombo() const { return user_; }
    QLineEdit* PasswordEdit() const { return password_; }
    QComboBox* ModeCombo() const { return mode_; }

private:
    QLabel* message_;
    QComboBox* user_;
    QLineEdit* password_;
    QComboBox* mode_;
};

}  // namespace nv
