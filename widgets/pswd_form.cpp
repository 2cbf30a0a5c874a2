/*
 * Builds the login dialog from a request and turns its controls back into an answer. The
 * constructor fills in the names, the proposed user and the mode; the caller then runs the dialog
 * and calls Answer once it was accepted. The controls themselves hold the entered values, so
 * nothing is copied when OK is pressed.
 */
#include "widgets/pswd_form.h"
#include "widgets/text_fields.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nv {

namespace {
// Must match the order in which the constructor adds the modes; both the preset and Answer rely on
// it.
constexpr int kNormalLogin = 1;  // index of "Normal login" in the mode list
}

TPswdForm::TPswdForm(const LoginRequest& request, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Access validation"));
    setObjectName(QStringLiteral("PswdForm"));

    message_ = new QLabel(QString::fromStdString(request.message), this);
    message_->setObjectName(QStringLiteral("MessageLabel"));
    QFont bold = message_->font();
    bold.setBold(true);
    message_->setFont(bold);
    auto* question = new QLabel(QStringLiteral("Would you like to login using another account?"), this);

    user_ = new QComboBox(this);
    user_->setObjectName(QStringLiteral("UserCombo"));
    SetEditableAnyLength(user_);
    // A typed name is used for this answer but not added to the list.
    user_->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& name : request.userNames) user_->addItem(QString::fromStdString(name));
    // Comes after the names are added, because the first item added to an empty combo box becomes
    // current and would otherwise show as the user. The name need not be in the list.
    user_->setEditText(QString::fromStdString(request.userName));

    password_ = AnyLength(new QLineEdit(this));
    password_->setObjectName(QStringLiteral("PasswordEdit"));
    password_->setEchoMode(QLineEdit::Password);
    // Shown as "*", whatever the style's own mask character.
    password_->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));

    mode_ = new QComboBox(this);
    mode_->setObjectName(QStringLiteral("ModeCombo"));
    mode_->addItem(QStringLiteral("Temporarily change login (to perform operation)"));
    mode_->addItem(QStringLiteral("Normal login"));
    mode_->setCurrentIndex(request.normalLogin ? kNormalLogin : 0);
    // A fixed mode stays visible but cannot be changed, so Answer returns the one requested.
    mode_->setEnabled(!request.modeFixed);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("User name:"), user_);
    form->addRow(QStringLiteral("Password:"), password_);
    form->addRow(QStringLiteral("Mode:"), mode_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK accepts whatever was entered; an empty name or password reaches the caller as an empty
    // string.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message_);
    layout->addWidget(question);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(380);
    // The name is usually right already; the password is what is missing.
    password_->setFocus();
}

// Reads the controls at the time of the call, so the dialog object must still exist, though it may
// be closed already. Texts are returned as UTF-8, untrimmed.
LoginAnswer TPswdForm::Answer() const {
    LoginAnswer a;
    a.userName = user_->currentText().toStdString();
    a.password = password_->text().toStdString();
    a.normalLogin = mode_->currentIndex() == kNormalLogin;
    return a;
}

}  // namespace nv
