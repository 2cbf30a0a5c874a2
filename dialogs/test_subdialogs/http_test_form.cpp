/*
 * Edits an HTTP test's record in a modal dialog and can run the test from there before it is
 * saved. Execute calls LoadFrom, shows the dialog, and calls StoreTo after TryAccept has passed
 * the input. RunTest and GetCrc check a scratch copy of the record in the background through
 * fetch_, one at a time, and their results come back as a delivery to the dialog. UpdateEnabled
 * derives the controls' state from the choices made and from the fetch, so it runs after a change
 * to either. loaded_ keeps the record as it came in, for values the controls cannot show.
 */
#include "dialogs/test_subdialogs/http_test_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <optional>

#include "dialogs/test_subdialogs/subdialog_help.h"
#include "core/base/product_basics.h"
#include "core/base/prompt.h"
#include "core/base/strings.h"
#include "core/lists/proxy_list.h"
#include "core/text/expressions.h"
#include "dialogs/test_subdialogs/background_request.h"
#include "engine/net/http_transfer.h"
#include "dialogs/test_subdialogs/proxy_form.h"
#include "engine/agent/agent_protocol.h"
#include "engine/probes/http_check.h"
#include "widgets/text_fields.h"

namespace nv {

namespace {

// Turns the exception that the conversion throws on bad text into false. In that case value keeps
// what it held before.
bool ReadInt64(const std::string& text, int64_t& value) {
    try {
        value = AgentTextInt64(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The index is the stored HeaderMode or ContentsMode. Index 2 has its text parsed as an expression
// in TryAccept, so the order must stay.
QComboBox* Modes(QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->addItems({"should contain", "shouldn't contain", "use expression"});
    return c;
}

}  // namespace

ThttpTestForm::ThttpTestForm(QWidget* parent)
    : QDialog(parent), fetch_(std::make_unique<TBackgroundRequest>(this)) {
    setWindowTitle("HTTP test properties");
    // When a fetch ends, both buttons have to be judged anew.
    fetch_->OnIdle = [this] { UpdateEnabled(); };
    auto* layout = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    // The grid row being filled: r++ stands at the last widget of a row, so rows can be added or
    // moved without renumbering the others.
    int r = 0;
    url_ = AnyLength(new QLineEdit(this));
    g->addWidget(new QLabel("URL", this), r, 0);
    g->addWidget(url_, r++, 1, 1, 3);
    proxy_ = new QComboBox(this);
    auto* proxyButton = new QPushButton("...", this);
    g->addWidget(new QLabel("Proxy", this), r, 0);
    g->addWidget(proxy_, r, 1, 1, 2);
    g->addWidget(proxyButton, r++, 3);
    request_ = new QComboBox(this);
    // The index is stored as Request, and UpdateEnabled tests it by number: 2 opens the post data,
    // 1 and 2 the contents checks.
    request_->addItems({"HEADER", "GET", "POST"});
    redirect_ = new QCheckBox("Follow redirect", this);
    g->addWidget(new QLabel("Request", this), r, 0);
    g->addWidget(request_, r, 1);
    g->addWidget(redirect_, r++, 2);
    postLabel_ = new QLabel("Post data", this);
    post_ = new QComboBox(this);
    SetEditableAnyLength(post_);
    g->addWidget(postLabel_, r, 0);
    g->addWidget(post_, r++, 1, 1, 3);
    agent_ = new QComboBox(this);
    SetEditableAnyLength(agent_);
    agent_->addItems({"YQNorvane:/1.0", "Mozilla/3.01 (compatible;)", "Mozilla/4.0 (compatible; MSIE 4.01)",
                      "Mozilla/4.0 (compatible; MSIE 5.01)", "Mozilla/4.0 (compatible; MSIE 6.0)",
                      "Mozilla/5.0 Netscape6/6.01", "MSProxy/2.0", "Download Manager/3.5 (www.downloadmanager.example)",
                      "FlashGet", "Opera/5.12", "Teleport Pro/1.29"});
    g->addWidget(new QLabel("Agent", this), r, 0);
    g->addWidget(agent_, r++, 1, 1, 3);
    timeout_ = new QSpinBox(this);
    timeout_->setRange(0, 600);
    timeout_->setSuffix(" sec");
    g->addWidget(new QLabel("Timeout", this), r, 0);
    g->addWidget(timeout_, r++, 1);
    useCheckTime_ = new QCheckBox("Set \"Bad\" status when total download time is longer than ", this);
    checkTime_ = new QSpinBox(this);
    // StoreTo clamps the loaded value to these same limits to learn what the spin showed, so the
    // two ranges must be changed together.
    checkTime_->setRange(0, 3600000);
    checkTime_->setValue(5000);
    checkTime_->setSuffix(" msec");
    g->addWidget(useCheckTime_, r, 0, 1, 2);
    g->addWidget(checkTime_, r++, 2);
    cookies_ = new QCheckBox("Allow per-session cookies", this);
    g->addWidget(cookies_, r++, 0, 1, 2);
    headers_ = new QPlainTextEdit(this);
    headers_->setMaximumHeight(70);
    g->addWidget(new QLabel("Optional headers", this), r, 0);
    g->addWidget(headers_, r++, 1, 1, 3);
    auth_ = new QComboBox(this);
    auth_->addItems(AuthorizationModeNames());
    g->addWidget(new QLabel("Authorization", this), r, 0);
    g->addWidget(auth_, r++, 1);
    userLabel_ = new QLabel("User name", this);
    user_ = AnyLength(new QLineEdit(this));
    LimitLength(user_, 40);
    passwordLabel_ = new QLabel("Password", this);
    password_ = AnyLength(new QLineEdit(this));
    LimitLength(password_, 40);
    password_->setEchoMode(QLineEdit::Password);
    g->addWidget(userLabel_, r, 0);
    g->addWidget(user_, r, 1);
    g->addWidget(passwordLabel_, r, 2);
    g->addWidget(password_, r++, 3);
    authStringLabel_ = new QLabel("Authorization string", this);
    authString_ = AnyLength(new QLineEdit(this));
    // The HTTP test's record holds no authorization string: the field is shown, not editable.
    authString_->setEnabled(false);
    g->addWidget(authStringLabel_, r, 0);
    g->addWidget(authString_, r++, 1, 1, 3);
    layout->addLayout(g);

    auto* checks = new QGridLayout;
    checkHeader_ = new QCheckBox("Check header", this);
    headerMode_ = Modes(this);
    headerText_ = AnyLength(new QLineEdit(this));
    LimitLength(headerText_, 127);
    headerCase_ = new QCheckBox("Case sensitive", this);
    headerWhole_ = new QCheckBox("Whole words only", this);
    checks->addWidget(checkHeader_, 0, 0);
    checks->addWidget(headerMode_, 0, 1);
    checks->addWidget(headerText_, 0, 2);
    checks->addWidget(headerCase_, 0, 3);
    checks->addWidget(headerWhole_, 0, 4);
    layout->addLayout(checks);
    // The box is the parent of the contents and CRC controls, so disabling it disables them as
    // one.
    auto* contents = new QGroupBox(this);
    contentsGroup_ = contents;
    auto* cg = new QGridLayout(contents);
    checkContents_ = new QCheckBox("Check contents", contents);
    contentsMode_ = Modes(contents);
    contentsText_ = AnyLength(new QLineEdit(contents));
    LimitLength(contentsText_, 127);
    contentsCase_ = new QCheckBox("Case sensitive", contents);
    contentsWhole_ = new QCheckBox("Whole words only", contents);
    dateMacros_ = new QCheckBox("Translate date macro variables", contents);
    cg->addWidget(checkContents_, 0, 0);
    cg->addWidget(contentsMode_, 0, 1);
    cg->addWidget(contentsText_, 0, 2);
    cg->addWidget(contentsCase_, 1, 0);
    cg->addWidget(contentsWhole_, 1, 1);
    cg->addWidget(dateMacros_, 1, 2);
    frames_ = new QCheckBox("Download nested frames", contents);
    images_ = new QCheckBox("Download images", contents);
    cg->addWidget(frames_, 2, 0);
    cg->addWidget(images_, 2, 1);
    checkCrc_ = new QCheckBox("Check CRC", contents);
    crc_ = AnyLength(new QLineEdit(contents));
    getCrc_ = new QPushButton("Get CRC", contents);
    resetCrc_ = new QCheckBox("Recalculate CRC when page content changes detected", contents);
    cg->addWidget(checkCrc_, 3, 0);
    cg->addWidget(crc_, 3, 1);
    cg->addWidget(getCrc_, 3, 2);
    cg->addWidget(resetCrc_, 4, 0, 1, 3);
    layout->addWidget(contents);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    test_ = buttons->addButton("Test", QDialogButtonBox::ActionRole);
    ConnectHelpPage(buttons->button(QDialogButtonBox::Help), "::/HTML/mframe.htm#tests.htm#http");
    // OK does not close the dialog directly: TryAccept may refuse and leave it open with the
    // faulty field focused.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (TryAccept()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The same button starts and stops. While the running fetch belongs to it a click cancels,
    // otherwise a click starts the test.
    connect(test_, &QPushButton::clicked, this, [this] {
        if (fetch_->Button() == test_) CancelFetch();
        else RunTest();
    });
    connect(getCrc_, &QPushButton::clicked, this, [this] {
        if (fetch_->Button() == getCrc_) CancelFetch();
        else GetCrc();
    });
    connect(proxyButton, &QPushButton::clicked, this, [this] { EditProxies(); });
    layout->addWidget(buttons);

    for (QCheckBox* c : {checkHeader_, checkContents_, checkCrc_})
        connect(c, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(request_, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabled(); });
    connect(auth_, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabled(); });
    // Follows the typing of post data. LoadFrom blocks this signal while it fills in the stored
    // text.
    connect(post_, &QComboBox::editTextChanged, this, [this] { PostDataChanged(); });
    UpdateEnabled();
}

// Defined here, where TBackgroundRequest and TProxyForm are complete types, as deleting them
// through smart pointers requires.
ThttpTestForm::~ThttpTestForm() = default;

// Sets the state from scratch on each call rather than adjusting it, so it may be called at any
// time after the constructor has built the controls. It can be entered again through OnIdle when
// it stops a fetch itself.
void ThttpTestForm::UpdateEnabled() {
    const int request = request_->currentIndex();
    postLabel_->setEnabled(request == 2);
    post_->setEnabled(request == 2);
    // An unknown stored request type shows as index -1 and counts as having no body.
    const bool body = request == 1 || request == 2;
    // A request without a body has no CRC to get, and the group it disables holds the Get CRC button that
    // reads "Stop": the fetch under way ends with it rather than run on with no way to stop it.
    if (!body && fetch_->Busy() && fetch_->Button() == getCrc_) {
        fetch_->Stop();  // brings this back through OnIdle with the fetch ended
        return;
    }
    contentsGroup_->setEnabled(body);
    // No entry chosen: a stored mode without one of its own (the authorization string) is shown as it is.
    const int mode = auth_->currentIndex() >= 0 ? auth_->currentIndex() : loaded_.AuthMethod;
    // Mode 0 shows the name and password greyed, mode 1 makes them editable, and mode 2 hides them
    // and shows the authorization string in their place.
    for (QWidget* w : std::initializer_list<QWidget*>{userLabel_, user_, passwordLabel_, password_}) {
        w->setVisible(mode != 2);
        w->setEnabled(mode == 1);
    }
    authStringLabel_->setVisible(mode == 2);
    authString_->setVisible(mode == 2);
    for (QWidget* w : std::initializer_list<QWidget*>{headerMode_, headerText_, headerCase_, headerWhole_})
        w->setEnabled(checkHeader_->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{contentsMode_, contentsText_, contentsCase_, contentsWhole_, dateMacros_})
        w->setEnabled(checkContents_->isChecked());
    const bool crc = checkCrc_->isChecked();
    // Enabling these inside a disabled contents group has no visible effect until the group is
    // enabled too, so the two conditions need not be combined here.
    for (QWidget* w : std::initializer_list<QWidget*>{crc_, getCrc_, resetCrc_}) w->setEnabled(crc);
    // LoadFrom writes the CRC as a number, so an unused one would read "0". With the check off,
    // the field is shown empty instead.
    if (!crc && crc_->text() == "0") crc_->clear();
    // One fetch at a time: its own button stays as the way to stop it, the other waits.
    if (fetch_->Busy()) {
        test_->setEnabled(fetch_->Button() == test_);
        // Overrides the state set from Check CRC above: if that box is cleared during a CRC fetch,
        // the button still works to stop it.
        getCrc_->setEnabled(fetch_->Button() == getCrc_);
    } else {
        // Only the Test button needs resetting here, as Get CRC already follows its check box.
        test_->setEnabled(true);
    }
}

// Posted data needs a content type, so the first character typed for a POST adds the form one.
// Later keystrokes find the line and add nothing, and a type the user has entered stays.
void ThttpTestForm::PostDataChanged() {
    if (request_->currentIndex() != 2 || Trim(post_->currentText().toStdString()).empty()) return;
    if (headers_->toPlainText().contains("Content-Type:")) return;
    headers_->appendPlainText("Content-Type: application/x-www-form-urlencoded");
}

// Entry 0 stands for no proxy, so a combo index is the index in ProxiesList plus one. Refilling
// loses the selection, and callers must set it again.
void ThttpTestForm::FillProxies() {
    std::vector<std::string> names;
    FillProxyCombo(names);
    proxy_->clear();
    for (const auto& n : names) proxy_->addItem(QString::fromStdString(n));
}

void ThttpTestForm::LoadFrom(const THTTPRec& rec) {
    // Set before any control, because the changes below can trigger UpdateEnabled, which reads the
    // authorization mode from it.
    loaded_ = rec;
    FillProxies();
    const int proxyIndex = ProxiesList->IndexOfID(rec.ProxyId);
    // The profile at list index 2 is combo entry 3, and an index of -1 selects entry 0.
    proxy_->setCurrentIndex(proxyIndex + 1);
    url_->setText(QString::fromStdString(rec.URL));
    // A value without an entry of its own selects nothing, and StoreTo then leaves the stored
    // value alone. The mode combos below work the same way.
    request_->setCurrentIndex(rec.Request < 3 ? rec.Request : -1);
    redirect_->setChecked(rec.Redirect);
    {
        // Filling in a stored text is not typing: unblocked, it would make PostDataChanged add a
        // header line.
        const QSignalBlocker b(post_);
        post_->setEditText(QString::fromStdString(rec.PostData));
    }
    agent_->setEditText(QString::fromStdString(rec.Agent));
    // The record holds thousandths of the shown seconds, so 30000 shows as 30.
    timeout_->setValue(rec.Timeout / 1000);
    useCheckTime_->setChecked(rec.UseCheckTime);
    checkTime_->setValue(rec.CheckTime);
    cookies_->setChecked(rec.AllowCookies);
    headers_->setPlainText(QString::fromStdString(rec.OtherHeaders));
    auth_->setCurrentIndex(rec.AuthMethod < 2 ? rec.AuthMethod : -1);
    user_->setText(QString::fromStdString(rec.Username));
    password_->setText(QString::fromStdString(rec.Password));
    checkHeader_->setChecked(rec.CheckHeader);
    headerMode_->setCurrentIndex(rec.HeaderMode < 3 ? rec.HeaderMode : -1);
    headerText_->setText(QString::fromStdString(rec.HExpression));
    headerCase_->setChecked(rec.HMatchCase);
    headerWhole_->setChecked(rec.HWholeWord);
    checkContents_->setChecked(rec.CheckContents);
    contentsMode_->setCurrentIndex(rec.ContentsMode < 3 ? rec.ContentsMode : -1);
    contentsText_->setText(QString::fromStdString(rec.CExpression));
    contentsCase_->setChecked(rec.CMatchCase);
    contentsWhole_->setChecked(rec.CWholeWord);
    dateMacros_->setChecked(rec.TranslateMacros);
    frames_->setChecked(rec.UseFrames);
    images_->setChecked(rec.UseImages);
    checkCrc_->setChecked(rec.CheckCRC);
    crc_->setText(QString::number(rec.CRC));
    resetCrc_->setChecked(rec.ResetCRC);
    // Controls whose value did not change have sent no signal, so the state is settled once more
    // for the whole record.
    UpdateEnabled();
}

// Needs a record that already holds the old values, since choices left blank and an unreadable CRC
// are not written. The callers pass either the edited record or a copy of loaded_.
void ThttpTestForm::StoreTo(THTTPRec& rec) const {
    rec.URL = url_->text().toStdString();
    const int proxy = proxy_->currentIndex();
    // Entry 0, no selection and an index past the end of the list all store -1. Otherwise the
    // profile's ID is stored, not its position, so reordering the list does no harm.
    rec.ProxyId = proxy >= 1 && proxy - 1 < ProxiesList->Count() ? ProxiesList->Item(proxy - 1)->ID : -1;
    if (request_->currentIndex() >= 0) rec.Request = static_cast<uint8_t>(request_->currentIndex());
    rec.Redirect = redirect_->isChecked();
    rec.PostData = post_->currentText().toStdString();
    rec.Agent = Trim(agent_->currentText().toStdString());
    rec.Timeout = timeout_->value() * 1000;
    rec.UseCheckTime = useCheckTime_->isChecked();
    // A stored limit outside the spin's range stays while the spin is left alone.
    const int shownCheckTime = std::clamp(loaded_.CheckTime, 0, 3600000);
    // A loaded limit of 5000000 shows as 3600000. If the spin still reads 3600000 and rec holds
    // the loaded 5000000, it stays; a changed spin, or a record with another limit, gets the
    // spin's value.
    if (checkTime_->value() != shownCheckTime || rec.CheckTime != loaded_.CheckTime) rec.CheckTime = checkTime_->value();
    rec.AllowCookies = cookies_->isChecked();
    rec.OtherHeaders = headers_->toPlainText().toStdString();
    if (auth_->currentIndex() >= 0) rec.AuthMethod = static_cast<uint8_t>(auth_->currentIndex());
    rec.Username = user_->text().toStdString();
    rec.Password = password_->text().toStdString();
    rec.CheckHeader = checkHeader_->isChecked();
    if (headerMode_->currentIndex() >= 0) rec.HeaderMode = static_cast<uint8_t>(headerMode_->currentIndex());
    rec.HExpression = headerText_->text().toStdString();
    rec.HMatchCase = headerCase_->isChecked();
    rec.HWholeWord = headerWhole_->isChecked();
    rec.CheckContents = checkContents_->isChecked();
    if (contentsMode_->currentIndex() >= 0) rec.ContentsMode = static_cast<uint8_t>(contentsMode_->currentIndex());
    rec.CExpression = contentsText_->text().toStdString();
    rec.CMatchCase = contentsCase_->isChecked();
    rec.CWholeWord = contentsWhole_->isChecked();
    rec.TranslateMacros = dateMacros_->isChecked();
    rec.UseFrames = frames_->isChecked();
    rec.UseImages = images_->isChecked();
    rec.CheckCRC = checkCrc_->isChecked();
    int64_t crc = 0;
    // Text that is no number leaves the CRC as it was instead of failing, so Test and Get CRC can
    // run before a CRC has been entered.
    if (ReadInt64(Trim(crc_->text().toStdString()), crc)) rec.CRC = crc;
    rec.ResetCRC = resetCrc_->isChecked();
}

// Stops at the first fault, shows it and puts the focus on the field concerned. The record is not
// written here; Execute does that once the dialog has closed.
bool ThttpTestForm::TryAccept() {
    // OK ends a fetch under way: its result would not be kept by the closing dialog, and a check that
    // fails then names "Get CRC" while that button reads so again.
    CancelFetch();
    // Returns false so that each check can report and leave in one statement.
    auto fail = [](const std::string& text, QWidget* focus) {
        CurrentPrompt().MessageDlg(text, TMsgDlgType::mtError, mbOK);
        focus->setFocus();
        return false;
    };
    const std::string crcText = Trim(crc_->text().toStdString());
    // The trimmed text is put back, so the user sees exactly what was checked.
    crc_->setText(QString::fromStdString(crcText));
    int64_t crc = 0;
    if (checkCrc_->isChecked() && !ReadInt64(crcText, crc))
        return fail("Error: invalid CRC value\r\nTo retrieve CRC value click the \"Get CRC\" button", crc_);
    // Lets the header and contents checks go through the same rules in one loop.
    struct Check {
        QCheckBox* on;
        QComboBox* mode;
        QLineEdit* text;
        const char* name;
    };
    for (const Check& c : {Check{checkHeader_, headerMode_, headerText_, "Check header"},
                           Check{checkContents_, contentsMode_, contentsText_, "Check contents"}}) {
        if (!c.on->isChecked()) continue;
        // The text is not trimmed, so a search for a single space is accepted.
        if (c.text->text().isEmpty())
            return fail(std::string("Error: Option \"") + c.name + "\" is enabled but search string not entered", c.text);
        if (c.mode->currentIndex() == 2) {
            try {
                // Parsed only to see whether it throws. The result is dropped, and the parser's
                // own message is shown to the user.
                InfixToRPN(c.text->text().toStdString(), nullptr, TextMatchOperators);
            } catch (const std::exception& e) {
                return fail(e.what(), c.text);
            }
        }
    }
    return true;
}

bool ThttpTestForm::Execute(THTTPRec& rec) {
    LoadFrom(rec);
    if (exec() != QDialog::Accepted) return false;
    StoreTo(rec);
    const std::string post = Trim(rec.PostData);
    // LoadFrom does not clear the post data list, so accepted data is offered at its top when this
    // form is used again. Text already standing first is not inserted a second time.
    if (!rec.PostData.empty() && post_->findText(QString::fromStdString(rec.PostData)) != 0)
        post_->insertItem(0, QString::fromStdString(rec.PostData));
    return true;
}

bool ThttpTestForm::Fetching() const { return fetch_->Busy(); }

// TryAccept and done call this without asking whether a fetch runs, so stopping an idle request
// has to remain harmless.
void ThttpTestForm::CancelFetch() { fetch_->Stop(); }

// Runs for OK, Cancel and closing alike. The fetch is stopped before the dialog closes, because
// the Get CRC delivery writes into its controls.
void ThttpTestForm::done(int result) {
    CancelFetch();
    QDialog::done(result);
}

void ThttpTestForm::RunTest() {
    // The Test button cancels a fetch of its own, but a direct call could still come in while one
    // runs.
    if (Fetching()) return;
    try {
        // The check runs on copies: the record as the controls give it, and the proxy profile as it is now.
        THTTPRec scratch = loaded_;
        // Tests the values now on screen, without touching the caller's record or loaded_.
        StoreTo(scratch);
        // Copied by value, as the list may be edited while the check is running. It stays empty if
        // no profile has the ID, and the check then gets a null pointer.
        std::optional<TProxyRec> proxy;
        if (const TProxyRec* p = ProxiesList->FindByID(scratch.ProxyId)) proxy = *p;
        // The lambda owns its copies and does not capture the dialog. It is mutable so that the
        // check can work on them directly.
        fetch_->Start(test_, [scratch, proxy](const TBackgroundRequest::TStopped& stopped) mutable {
            // Must stay alive until the check returns, so that the stop request reaches the
            // transfer throughout.
            const THttpSessionScope stoppable(stopped);
            std::string message;
            // The outer try covers only the preparation and the start. Errors of the check itself
            // arise later, inside this lambda, and have to be caught here.
            try {
                std::vector<std::string> lines;
                std::string error;
                int code = 0;
                const uint8_t status =
                    HttpCheckPage(scratch, FetchUrlRoutine, proxy ? &*proxy : nullptr, &lines, error, &code);
                // A status beyond the table of names shows as "?" rather than reading past its
                // end.
                message = std::string("Test status: ") + (status < StatusNames.size() ? StatusNames[status] : "?") +
                          "\r\nError code: " + std::to_string(code) + "\r\nError msg: " + error;
                // The received header lines are added for these four statuses only, and only if
                // there are some.
                if ((status == 1 || status == 7 || status == 8 || status == 10) && !lines.empty()) {
                    message += "\r\n\r\n\r\nHTTP header: \r\n\r\n";
                    for (size_t i = 0; i < lines.size(); ++i) message += (i ? "\r\n" : "") + lines[i];
                }
            } catch (const std::exception& e) {
                message = e.what();  // shown as the result is
            }
            // The box is not opened by the check itself but handed back as a delivery, which runs
            // in the main thread.
            return TBackgroundRequest::TDelivery([message] { CurrentPrompt().ShowMessage(message); });
        });
        // Called once the fetch is under way, so that the other button is disabled until it ends.
        UpdateEnabled();
    } catch (const std::exception& e) {
        CurrentPrompt().ShowMessage(e.what());
    }
}

// Uses the ordinary page check to compute a CRC. The other checks are switched off in the copy so
// that they cannot decide the result, and with CheckCRC and ResetCRC both on, the new value is
// picked up from scratch.CRC afterwards.
void ThttpTestForm::GetCrc() {
    if (Fetching()) return;
    try {
        THTTPRec scratch = loaded_;
        StoreTo(scratch);
        scratch.CheckHeader = false;
        scratch.CheckContents = false;
        scratch.UseCheckTime = false;
        scratch.CheckCRC = true;
        scratch.ResetCRC = true;
        std::optional<TProxyRec> proxy;
        if (const TProxyRec* p = ProxiesList->FindByID(scratch.ProxyId)) proxy = *p;
        fetch_->Start(getCrc_, [this, scratch, proxy](const TBackgroundRequest::TStopped& stopped) mutable {
            const THttpSessionScope stoppable(stopped);
            std::string error;
            const uint8_t status = HttpCheckPage(scratch, FetchUrlRoutine, proxy ? &*proxy : nullptr, nullptr, error);
            // An empty message means success. Status 10 shows the error by itself; other failures
            // are introduced as data that could not be retrieved.
            const std::string message =
                error.empty() ? "" : status == 10 ? "Error: " + error : "Error: cannot retrieve data\r\n" + error;
            // In the main thread, while the dialog is open and the fetch was not cancelled.
            return TBackgroundRequest::TDelivery([this, message, crc = scratch.CRC] {
                // Only the field changes. The new CRC reaches the record when the user presses OK.
                if (message.empty()) crc_->setText(QString::number(crc));
                else CurrentPrompt().MessageDlg(message, TMsgDlgType::mtError, mbOK);
            });
        });
        UpdateEnabled();
    } catch (const std::exception& e) {
        CurrentPrompt().MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
    }
}

// Created at first use and then kept, with the dialog as its parent. The file name is passed on at
// each call, so a later change is followed; an empty one leaves the form's own in place.
TProxyForm* ThttpTestForm::ProxyForm() {
    if (!proxyForm_) proxyForm_ = std::make_unique<TProxyForm>(this);
    if (!ProxiesFileName.empty()) proxyForm_->FileName = ProxiesFileName;
    return proxyForm_.get();
}

void ThttpTestForm::EditProxies() {
    // The form works with list indexes, so combo entry 0 goes in as -1, and a returned -1 selects
    // entry 0 again.
    const int chosen = ProxyForm()->Execute(proxy_->currentIndex() - 1);
    // This return value leaves the combo and its selection untouched; with others the list is read
    // again, since its profiles may have changed.
    if (chosen == -2) return;
    FillProxies();
    proxy_->setCurrentIndex(chosen + 1);
}

}  // namespace nv
