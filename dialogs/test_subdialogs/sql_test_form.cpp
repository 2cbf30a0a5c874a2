/*
 * The form edits the settings of one ODBC query test and can try them out before they are saved.
 * LoadFrom fills the controls and remembers both the record and the numbers as shown; StoreTo
 * compares against those, so it relies on an earlier LoadFrom. A try copies the controls into a
 * background request, which goes through the agent or the local ODBC driver and comes back as a
 * single message for the main thread. OK and the try share one rule, TryAccept, which refuses a
 * blank query.
 */
#include "dialogs/test_subdialogs/sql_test_form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/base/prompt.h"
#include "core/base/strings.h"
#include "core/settings/settings.h"
#include "dialogs/test_subdialogs/background_request.h"
#include "engine/agent/agent_request.h"
#include "engine/agent/agent_protocol.h"
#include "engine/db/odbc_client.h"
#include "widgets/text_fields.h"

namespace nv {

TSQLTestForm::TSQLTestForm(QWidget* parent) : QDialog(parent), request_(std::make_unique<TBackgroundRequest>(this)) {
    setWindowTitle("ODBC SQL test");
    auto* layout = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    dataSource_ = new TDropDownCombo(this);
    SetEditableAnyLength(dataSource_);
    g->addWidget(new QLabel("Data source", this), 0, 0);
    g->addWidget(dataSource_, 0, 1, 1, 3);
    login_ = new QComboBox(this);
    SetEditableAnyLength(login_);
    g->addWidget(new QLabel("Login", this), 1, 0);
    g->addWidget(login_, 1, 1);
    password_ = AnyLength(new QLineEdit(this));
    password_->setEchoMode(QLineEdit::Password);
    g->addWidget(new QLabel("Password", this), 1, 2);
    g->addWidget(password_, 1, 3);
    timeout_ = new QSpinBox(this);
    // The spin box clamps what it is given: a stored time-out of 600 shows as 300 and 0 shows as
    // 1. LoadFrom and StoreTo allow for that.
    timeout_->setRange(1, 300);
    timeout_->setValue(10);
    timeout_->setSuffix(" sec");
    g->addWidget(new QLabel("Timeout", this), 2, 0);
    g->addWidget(timeout_, 2, 1);
    connectionOnly_ = new QRadioButton("Check connection only", this);
    executeQuery_ = new QRadioButton("Execute SQL query", this);
    // The group makes the two modes exclusive and gives one signal to listen to for both.
    auto* modes = new QButtonGroup(this);
    modes->addButton(connectionOnly_, 0);
    modes->addButton(executeQuery_, 1);
    g->addWidget(connectionOnly_, 3, 0, 1, 2);
    g->addWidget(executeQuery_, 3, 2, 1, 2);
    layout->addLayout(g);
    query_ = new QPlainTextEdit(this);
    layout->addWidget(query_);
    auto* f = new QGridLayout;
    checkField_ = new QCheckBox("Alert when field in ", this);
    row_ = new QSpinBox(this);
    row_->setRange(1, 65535);
    col_ = new QSpinBox(this);
    col_->setRange(1, 65535);
    f->addWidget(checkField_, 0, 0);
    f->addWidget(new QLabel("row", this), 0, 1);
    f->addWidget(row_, 0, 2);
    f->addWidget(new QLabel("col", this), 0, 3);
    f->addWidget(col_, 0, 4);
    condition_ = new QComboBox(this);
    // The position in this list is the number stored in the record's Condition (0 to 5), so the
    // order must stay and new entries belong at the end, with the bounds in LoadFrom and StoreTo
    // raised to match.
    condition_->addItems({"is < then", "is > then", "is = to", "is <> from", "contains", "does not contain"});
    sample_ = AnyLength(new QLineEdit(this));
    f->addWidget(condition_, 1, 0);
    f->addWidget(sample_, 1, 1, 1, 4);
    emptyLabel_ = new QLabel("If field is unavailable, set status:", this);
    emptyStatus_ = new QComboBox(this);
    // Here too the position is the stored value: 0, 1 or 2 in EmptyStatus.
    emptyStatus_->addItems({"Unknown", "Bad", "Ok"});
    f->addWidget(emptyLabel_, 2, 0);
    f->addWidget(emptyStatus_, 2, 1, 1, 4);
    layout->addLayout(f);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    // A button with the action role neither accepts nor rejects the dialog, so the window stays
    // open during a try.
    test_ = buttons->addButton("Test", QDialogButtonBox::ActionRole);
    buttons->button(QDialogButtonBox::Help)->setEnabled(false);  // the ODBC dialog has no help topic
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // OK ends a try under way first, as in the other editors: its message would come too late.
        StopTest();
        if (TryAccept()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(test_, &QPushButton::clicked, this, [this] {
        if (Testing()) StopTest();
        else RunTest();
    });
    layout->addWidget(buttons);
    // A change of mode toggles both buttons and so calls this twice; UpdateEnabled only reads the
    // current state, so the repeat does no harm.
    connect(modes, &QButtonGroup::idToggled, this, [this] { UpdateEnabled(); });
    connect(checkField_, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    // The list is read while it is still empty, so later openings reuse it. A read that failed
    // leaves it empty and is tried again at the next opening.
    dataSource_->OnDropDown = [this] {
        if (dataSource_->count() == 0) FillDataSources();
    };
    executeQuery_->setChecked(true);
    UpdateEnabled();
}

// Defined here, where TBackgroundRequest is a complete type; the header only declares it, and the
// unique_ptr could not delete it there.
TSQLTestForm::~TSQLTestForm() = default;

void TSQLTestForm::UpdateEnabled() {
    const bool query = executeQuery_->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{query_, checkField_, condition_, sample_, row_, col_})
        w->setEnabled(query);
    // The status for an unavailable field matters only when a field is checked at all. A ticked
    // box in connection-only mode keeps its tick but counts as off.
    const bool field = query && checkField_->isChecked();
    emptyLabel_->setEnabled(field);
    emptyStatus_->setEnabled(field);
}

void TSQLTestForm::FillDataSources() {
    std::vector<std::string> names;
    if (!GetOdbcDataSources(names, ServiceMode || Settings()->Misc.ODBC_UseSystemDSN)) return;
    // Clearing the list also clears the edit text, and the first name added would become the
    // current one, so what the user typed is saved here and put back last.
    const QString text = dataSource_->currentText();
    dataSource_->clear();
    for (const auto& n : names) dataSource_->addItem(QString::fromStdString(n));
    dataSource_->setEditText(text);
}

void TSQLTestForm::LoadFrom(const TODBCRec& rec) {
    loaded_ = rec;
    dataSource_->setEditText(QString::fromStdString(rec.Datasource));
    login_->setEditText(QString::fromStdString(rec.Login));
    password_->setText(QString::fromStdString(rec.Password));
    timeout_->setValue(rec.Timeout);
    (rec.ExecuteQuery == 0 ? connectionOnly_ : executeQuery_)->setChecked(true);
    query_->setPlainText(QString::fromStdString(rec.SQLQuery));
    checkField_->setChecked(rec.CheckField != 0);
    row_->setValue(rec.FieldRow);
    col_->setValue(rec.FieldCol);
    // A condition outside 0 to 5 is shown as the first entry; StoreTo uses loaded_ to tell this
    // from a real 0.
    condition_->setCurrentIndex(rec.Condition >= 0 && rec.Condition < 6 ? rec.Condition : 0);
    sample_->setText(QString::fromStdString(rec.Value));
    // A status of 3 or more has no entry, so nothing is selected.
    emptyStatus_->setCurrentIndex(rec.EmptyStatus < 3 ? rec.EmptyStatus : -1);
    // Read back from the controls after they were set, so these hold the clamped numbers and not
    // the record's.
    shownTimeout_ = timeout_->value(), shownRow_ = row_->value(), shownCol_ = col_->value();
    query_->setFocus();
    UpdateEnabled();
}

// Fields left untouched are not written, so rec should already hold the record given to LoadFrom.
// With a time-out of 600 shown as 300, rec keeps 600 until the user picks another number, say 20.
void TSQLTestForm::StoreTo(TODBCRec& rec) const {
    rec.Datasource = dataSource_->currentText().toStdString();
    rec.Login = login_->currentText().toStdString();
    rec.Password = password_->text().toStdString();
    rec.SQLQuery = query_->toPlainText().toStdString();
    rec.Value = sample_->text().toStdString();
    // Numbers the controls could not show (out of their range) are kept while their control is untouched.
    if (timeout_->value() != shownTimeout_) rec.Timeout = timeout_->value();
    // Compared as yes or no, so a stored flag of 5 stays 5 while the choice is unchanged, instead
    // of becoming 1.
    if (executeQuery_->isChecked() != (loaded_.ExecuteQuery != 0)) rec.ExecuteQuery = executeQuery_->isChecked() ? 1 : 0;
    if (checkField_->isChecked() != (loaded_.CheckField != 0)) rec.CheckField = checkField_->isChecked() ? 1 : 0;
    if (row_->value() != shownRow_) rec.FieldRow = row_->value();
    if (col_->value() != shownCol_) rec.FieldCol = col_->value();
    const bool conditionShown = loaded_.Condition >= 0 && loaded_.Condition < 6;
    // With a stored condition of 9 the list shows entry 0: left there, 9 is kept; moved to entry
    // 3, 3 is stored.
    if (conditionShown || condition_->currentIndex() != 0) rec.Condition = condition_->currentIndex();
    if (emptyStatus_->currentIndex() >= 0) rec.EmptyStatus = static_cast<uint16_t>(emptyStatus_->currentIndex());
}

// Joins the query into one line for the blank check and the try: "SELECT a" and "FROM t" on two
// lines become "SELECT a FROM t". StoreTo keeps the line breaks.
std::string TSQLTestForm::QueryText() const {
    return ReplaceAll("\n", " ", query_->toPlainText().toStdString(), true);
}

bool TSQLTestForm::TryAccept() {
    // A query of nothing but spaces and line breaks is trimmed to empty and refused;
    // connection-only mode passes whatever the memo holds.
    if (executeQuery_->isChecked() && Trim(QueryText()).empty()) {
        CurrentPrompt().MessageDlg("Please, provide an SQL query or select the \"Check connection only\" option",
                                   TMsgDlgType::mtWarning, mbOK);
        return false;
    }
    return true;
}

bool TSQLTestForm::Execute(TODBCRec& rec) {
    LoadFrom(rec);
    // Cancel leaves rec as it was.
    if (exec() != QDialog::Accepted) return false;
    StoreTo(rec);
    return true;
}

bool TSQLTestForm::Testing() const { return request_->Busy(); }

void TSQLTestForm::StopTest() { request_->Stop(); }

void TSQLTestForm::RunTest() {
    if (Testing() || !TryAccept()) return;
    // The try works on copies of the controls and settings: the dialog may change or close meanwhile.
    const std::string query = executeQuery_->isChecked() ? QueryText() : std::string();
    // From here on an empty query means connection only: TryAccept has already refused a blank one
    // in query mode. No field is asked for then, even if its box is ticked.
    const bool field = !query.empty() && checkField_->isChecked();
    const std::string dsn = dataSource_->currentText().toStdString();
    const std::string login = login_->currentText().toStdString();
    const std::string password = password_->text().toStdString();
    const int timeout = timeout_->value();
    const int row = row_->value();
    const int col = col_->value();
    const bool useAgent = UseAgent;
    const TOXARec agent = Agent;
    const bool noFetchAbsolute = Settings()->Misc.DoNotUse_SqlFetchAbsolute;
    // The work uses only the local copies above and no member of the form, so it does not touch
    // widgets from outside the main thread.
    request_->Start(test_, [=](const TBackgroundRequest::TStopped& stopped) {
        std::string message;
        try {
            if (useAgent) {
                // One value per line, in fixed order. The query's own line breaks are escaped so
                // that they cannot shift the lines after it, and -1 for both row and column says
                // that no field value is wanted.
                const std::string request = "TEST-ODBC\n" + dsn + "\n" + login + "\n" + password + "\n" +
                                            std::to_string(timeout) + "\n" + AgentEscapeCrLf(query) + "\n" +
                                            (field ? std::to_string(row) : "-1") + "\n" +
                                            (field ? std::to_string(col) : "-1") + "\n\r";
                // A stop (the button, OK, closing the dialog) ends the wait for the agent soon, as the editors'
                // other requests to an agent do; what this computer's driver waits for runs to its time-out.
                const OxaResult r =
                    OxaRequest(agent.Address, agent.Port, agent.Timeout, agent.Password, request, stopped);
                // The reply is parsed only if the exchange itself succeeded; otherwise the code
                // stays 0. Codes 200 to 299 count as success, and anything else shows the error
                // text or, lacking one, the whole reply.
                const int code = r.ErrorText.empty() ? AgentReplyCode(r.ReplyText) : 0;
                if (!r.ErrorText.empty() || code < 200 || code > 299)
                    message = "OXA: " + (r.ErrorText.empty() ? r.ReplyText : r.ErrorText);
                else if (field)
                    message = "OXA: Query executed, value in the field specified: " +
                              AgentUnescapeCrLf(AgentReplyLine(r.ReplyText, 3, true));
                else
                    message = query.empty() ? "OXA: ODBC connection established" : "OXA: Query executed";
            } else {
                LoadOdbc();
                std::string diagnostics;
                if (field) {
                    TOdbcValue value;
                    int16_t sqlType = 0;
                    // The column goes before the row here, the reverse of the agent's request;
                    // both are integers, so a swap would compile unnoticed.
                    const int16_t rc = OdbcQueryValue(dsn, login, password, query, timeout, col, row, value,
                                                      diagnostics, sqlType, noFetchAbsolute);
                    message = rc != 0 ? "Error " + std::to_string(rc) + ": " + diagnostics
                                      : "Query executed, value in the field specified: " + value.AsString();
                } else {
                    const int16_t rc = OdbcExecute(dsn, login, password, query, timeout, diagnostics);
                    message = rc != 0 ? "Error " + std::to_string(rc) + ": " + diagnostics
                                      : (query.empty() ? "ODBC connection established" : "Query executed");
                }
            }
        } catch (const std::exception& e) {
            // A failure thrown on either path becomes the message, so the user sees it like any
            // other outcome.
            message = e.what();
        }
        // In the main thread, while the dialog is open and the try was not stopped.
        return TBackgroundRequest::TDelivery([message] { CurrentPrompt().ShowMessage(message); });
    });
}

}  // namespace nv
