/*
 * Edits a URL as separate parts and, on request, fetches the page to compute its CRC. SplitUrl
 * fills the part controls on each showing; after that, edits to the parts go through Rebuild,
 * which joins them with BuildUrl into the read-only URL field. The loading_ flag holds Rebuild
 * back while the parts are being filled. The advanced settings travel separately, through
 * LoadAdvanced and StoreAdvanced, which share loaded_. GetCrc runs its transfers on a worker
 * thread and hands back a closure that touches the controls in the main thread; TryAccept and done
 * both stop such a fetch.
 */
#include "dialogs/test_subdialogs/url_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cctype>
#include <set>

#include "core/base/crc.h"
#include "core/base/prompt.h"
#include "core/base/strings.h"
#include "core/text/expressions.h"
#include "dialogs/test_subdialogs/background_request.h"
#include "engine/agent/agent_protocol.h"
#include "engine/checks/elapsed.h"
#include "engine/net/http_transfer.h"
#include "engine/probes/url_check.h"
#include "front/ui/port_list_form.h"
#include "widgets/text_fields.h"

namespace nv {

namespace {

// The index here is TUrlParts::Type and the position in the service combo box. The port table
// below runs in the same order, so a new scheme has to be added in all of these places and in the
// loops and checks that use 4.
const char* const kSchemes[] = {"ftp", "gopher", "http", "https"};
const int kDefaultPorts[] = {21, 70, 80, 443};

// The cast matters: isxdigit is undefined for negative values, which a plain char above 0x7F can
// have.
bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Turns the parser's exception into false; value is not assigned when parsing throws.
bool ReadInt64(const std::string& text, int64_t& value) {
    try {
        value = AgentTextInt64(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The reason a page fetch that gave no answer has to tell when the test's own time-out ended it (the
// fetch itself names only the limits the test did not set): no answer after the whole time-out.
std::string OwnTimeoutMet(uint8_t status, int timeoutMs, int64_t elapsedMs) {
    if (status != 2 || timeoutMs <= 0 || elapsedMs < timeoutMs) return {};
    // Rounds up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2, and 1 ms still reads as 1
    // s, not 0.
    return "Not complete within " + std::to_string((timeoutMs + 999) / 1000) + " s";
}

bool ReadPort(const std::string& text, int& port) {
    // At most nine digits keep std::stoi from overflowing, as 999999999 still fits an int. The
    // port range is not checked here; the dialog's spin box clamps the number to 1..65535.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    port = std::stoi(text);
    return true;
}

}  // namespace

TUrlParts SplitUrl(const std::string& url) {
    TUrlParts p;
    std::string rest = Trim(url);
    // The lowered copy serves the scheme comparison alone; the parts are cut from rest and keep
    // their case.
    const std::string lower = LowerAscii(rest);
    for (int i = 0; i < 4; ++i) {
        const std::string prefix = std::string(kSchemes[i]) + "://";
        if (lower.compare(0, prefix.size(), prefix) == 0) {
            p.Type = i;
            rest = rest.substr(prefix.size());
            break;
        }
    }
    // The scheme's default goes in first, so it stands when the URL has no port or one that
    // ReadPort refuses.
    p.Port = kDefaultPorts[p.Type];
    const size_t at = rest.find('@');
    if (at != std::string::npos) {
        p.User = rest.substr(0, at);
        rest = rest.substr(at + 1);
        // The first colon separates, so "a:b:c" gives user "a" and password "b:c".
        const size_t colon = p.User.find(':');
        if (colon != std::string::npos) {
            p.Password = p.User.substr(colon + 1, 200);
            p.User = p.User.substr(0, colon);
        }
    }
    size_t cut = rest.find('/');
    // A backslash counts as the start of the path just when there is no forward slash at all.
    if (cut == std::string::npos) cut = rest.find('\\');
    if (cut != std::string::npos) {
        p.Server = rest.substr(0, cut);
        p.Path = rest.substr(cut + 1);
    } else {
        p.Server = rest;
    }
    const size_t colon = p.Server.find(':');
    if (colon != std::string::npos) {
        int port = 0;
        if (ReadPort(p.Server.substr(colon + 1, 200), port)) p.Port = port;
        p.Server = p.Server.substr(0, colon);
    }
    return p;
}

std::string BuildUrl(const TUrlParts& parts, bool withCredentials) {
    // A Type outside the table, such as -1 from a combo box without a selection, falls back to
    // http instead of reading past the array.
    std::string url = std::string(kSchemes[parts.Type >= 0 && parts.Type < 4 ? parts.Type : 2]) + "://";
    if (withCredentials && (!parts.User.empty() || !parts.Password.empty()))
        url += parts.User + ":" + parts.Password + "@";
    url += parts.Server + ":" + std::to_string(parts.Port);
    if (parts.Path.empty() || parts.Path[0] != '/') url += "/";
    return url + parts.Path;
}

std::string EncodeUrlCredential(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // isalnum depends on the locale and may accept bytes from 0x80 up; the second test makes
        // sure those are escaped.
        if (std::isalnum(c) && c < 0x80) {
            // Only the percent sign is copied here; its two hex digits follow through the branch
            // above. "%40" therefore stays "%40", while the "%" in "50%" has no digits after it
            // and is itself escaped.
            out += static_cast<char>(c);
        } else if (c == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2])) {
            // Already an escape: encoding it again would change the credential the server sees.
            out += '%';
        } else {
            out += '%' + ByteToHex(c);
        }
    }
    return out;
}

TURLDlg::TURLDlg(QWidget* parent) : QDialog(parent), fetch_(std::make_unique<TBackgroundRequest>(this)) {
    setWindowTitle("URL Properties");
    // UpdateCrc keeps the button enabled during a fetch, so its state has to be worked out again
    // once the request is idle.
    fetch_->OnIdle = [this] { UpdateCrc(); };
    auto* layout = new QVBoxLayout(this);
    url_ = AnyLength(new QLineEdit(this));
    url_->setReadOnly(true);
    layout->addWidget(url_);

    auto* form = new QFormLayout;
    type_ = new QComboBox(this);
    type_->addItems({"FTP", "Gopher", "HTTP", "HTTPS"});
    type_->setCurrentIndex(2);
    form->addRow("Type of service", type_);
    server_ = new QComboBox(this);
    SetEditableAnyLength(server_);
    form->addRow("Server", server_);
    auto* portRow = new QHBoxLayout;
    port_ = new QSpinBox(this);
    port_->setRange(1, 65535);
    port_->setValue(80);
    portList_ = new QPushButton("...", this);
    portList_->setObjectName("PortListBtn");
    portDescription_ = new QLabel(this);
    portDescription_->setObjectName("PortDescription");
    portRow->addWidget(port_);
    portRow->addWidget(portList_);
    portRow->addWidget(portDescription_, 1);
    form->addRow("Port", portRow);
    protected_ = new QCheckBox("Password protected page", this);
    form->addRow(protected_);
    user_ = AnyLength(new QLineEdit(this));
    LimitLength(user_, 40);
    form->addRow("User name", user_);
    password_ = AnyLength(new QLineEdit(this));
    LimitLength(password_, 40);
    password_->setEchoMode(QLineEdit::Password);
    form->addRow("Password", password_);
    path_ = AnyLength(new QLineEdit(this));
    LimitLength(path_, 40);
    form->addRow("Path/File", path_);
    layout->addLayout(form);

    auto* advanced = new QGroupBox("Advanced", this);
    auto* adv = new QVBoxLayout(advanced);
    auto* crcRow = new QHBoxLayout;
    checkCrc_ = new QCheckBox("Check CRC", advanced);
    crc_ = AnyLength(new QLineEdit(advanced));
    getCrc_ = new QPushButton("Get CRC", advanced);
    crcRow->addWidget(checkCrc_);
    crcRow->addWidget(crc_);
    crcRow->addWidget(getCrc_);
    adv->addLayout(crcRow);
    is302_ = new QCheckBox("HTTP/HTTPS: Code 302 (redirect) is Ok", advanced);
    adv->addWidget(is302_);
    auto* contRow = new QHBoxLayout;
    checkContents_ = new QCheckBox("Check contents", advanced);
    contentsMode_ = new QComboBox(advanced);
    contentsMode_->addItems({"should contain", "shouldn't contain", "use expression"});
    contentsText_ = AnyLength(new QLineEdit(advanced));
    LimitLength(contentsText_, 127);
    contRow->addWidget(checkContents_);
    contRow->addWidget(contentsMode_);
    contRow->addWidget(contentsText_, 1);
    adv->addLayout(contRow);
    auto* optRow = new QHBoxLayout;
    caseSensitive_ = new QCheckBox("Case sensitive", advanced);
    wholeWords_ = new QCheckBox("Whole words only", advanced);
    optRow->addWidget(caseSensitive_);
    optRow->addWidget(wholeWords_);
    adv->addLayout(optRow);
    frames_ = new QCheckBox("Download nested frames", advanced);
    images_ = new QCheckBox("Download images", advanced);
    ignoreCa_ = new QCheckBox("HTTPS: Ignore unknown certificate authority problems", advanced);
    adv->addWidget(frames_);
    adv->addWidget(images_);
    adv->addWidget(ignoreCa_);
    layout->addWidget(advanced);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (TryAccept()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Connected after the controls exist and have their first values: the slots read many of them,
    // and the values set above cause no rebuild.
    connect(type_, &QComboBox::currentIndexChanged, this, [this] { TypeChanged(); });
    connect(server_, &QComboBox::editTextChanged, this, [this] { Rebuild(); });
    connect(user_, &QLineEdit::textChanged, this, [this] { Rebuild(); });
    connect(password_, &QLineEdit::textChanged, this, [this] { Rebuild(); });
    connect(path_, &QLineEdit::textChanged, this, [this] { Rebuild(); });
    connect(port_, &QSpinBox::valueChanged, this, [this] {
        ShowPortDescription();
        Rebuild();
    });
    connect(portList_, &QPushButton::clicked, this,
            [this] { port_->setValue(TPortListForm::SelectPort(port_->value(), this)); });
    // Unticking leaves the typed name and password in their disabled fields and just drops them
    // from the URL; ticking again brings them back.
    connect(protected_, &QCheckBox::toggled, this, [this](bool on) {
        user_->setEnabled(on);
        password_->setEnabled(on);
        Rebuild();
    });
    connect(checkCrc_, &QCheckBox::toggled, this, [this] { UpdateCrc(); });
    connect(checkContents_, &QCheckBox::toggled, this, [this] { UpdateContents(); });
    // One button both starts and stops the fetch, and Fetching() decides which a click means.
    connect(getCrc_, &QPushButton::clicked, this, [this] {
        if (Fetching()) CancelFetch();
        else GetCrc();
    });
    user_->installEventFilter(this);
    password_->installEventFilter(this);
    user_->setEnabled(false);
    password_->setEnabled(false);
    UpdateCrc();
    UpdateContents();
}

// Defined here because the header only forward-declares TBackgroundRequest, and unique_ptr needs
// the complete type to delete it.
TURLDlg::~TURLDlg() = default;

// Changes the URL field alone. The part controls follow at the next OpenUrl, so the owner sets the
// URL before showing the dialog.
void TURLDlg::SetUrl(const std::string& url) { url_->setText(QString::fromStdString(url)); }
std::string TURLDlg::Url() const { return url_->text().toStdString(); }

// accept() and reject() both end in done(), which makes this the one place that covers each way of
// closing.
void TURLDlg::done(int result) {
    CancelFetch();
    QDialog::done(result);
}

void TURLDlg::showEvent(QShowEvent* event) {
    OpenUrl();
    QDialog::showEvent(event);
}

// Encodes when the focus leaves the field, not on each key, so a half-typed text is not rewritten
// under the cursor. Without it, an "@" in a password would be taken as the end of the credentials
// by SplitUrl. setText raises textChanged, which rebuilds the URL.
bool TURLDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && (watched == user_ || watched == password_)) {
        auto* edit = static_cast<QLineEdit*>(watched);
        const QString encoded = QString::fromStdString(EncodeUrlCredential(edit->text().toStdString()));
        if (encoded != edit->text()) edit->setText(encoded);
    }
    return QDialog::eventFilter(watched, event);
}

void TURLDlg::OpenUrl() {
    const TUrlParts p = SplitUrl(Url());
    // Each setter below can trigger Rebuild, which would overwrite the URL field with half-filled
    // parts.
    loading_ = true;
    {
        // The combo box signals only a real change, so its signal is blocked and TypeChanged
        // called by hand: it runs exactly once, even for the same type.
        const QSignalBlocker b(type_);
        type_->setCurrentIndex(p.Type);
    }
    TypeChanged();
    server_->setEditText(QString::fromStdString(p.Server));
    user_->setText(QString::fromStdString(p.User));
    password_->setText(QString::fromStdString(p.Password));
    path_->setText(QString::fromStdString(p.Path));
    port_->setValue(p.Port);
    protected_->setChecked(!p.User.empty() || !p.Password.empty());
    // Set directly, because toggled is not emitted when the box already had this state.
    user_->setEnabled(protected_->isChecked());
    password_->setEnabled(protected_->isChecked());
    loading_ = false;
    ShowPortDescription();
    Rebuild();
    UpdateCrc();
    UpdateContents();
}

void TURLDlg::ShowPortDescription() {
    portDescription_->setText(QString::fromStdString(TPortListForm::GetPortDescription(port_->value())));
}

void TURLDlg::TypeChanged() {
    const int t = type_->currentIndex();
    if (t >= 0 && t < 4) {
        // Blocked so that the port change does not rebuild the URL on its own; the description is
        // refreshed by hand and one Rebuild follows at the end. A port typed earlier is replaced:
        // going from HTTP with 8080 to HTTPS gives 443.
        const QSignalBlocker b(port_);
        port_->setValue(kDefaultPorts[t]);
        ShowPortDescription();
    }
    const bool web = t == 2 || t == 3;
    frames_->setEnabled(web);
    images_->setEnabled(web);
    // Unticked as well as disabled, so StoreAdvanced saves them as off. Going back to HTTP does
    // not tick them again.
    if (!web) {
        frames_->setChecked(false);
        images_->setChecked(false);
    }
    Rebuild();
}

void TURLDlg::Rebuild() {
    if (loading_) return;
    TUrlParts p;
    p.Type = type_->currentIndex();
    p.Server = server_->currentText().toStdString();
    p.User = user_->text().toStdString();
    p.Password = password_->text().toStdString();
    p.Path = path_->text().toStdString();
    p.Port = port_->value();
    SetUrl(BuildUrl(p, protected_->isChecked()));
}

void TURLDlg::UpdateCrc() {
    const bool on = checkCrc_->isChecked();
    crc_->setEnabled(on);
    // A fetch under way keeps its button: it is the way to stop it.
    getCrc_->setEnabled(on || Fetching());
    if (!on && crc_->text() == "0") crc_->clear();
}

void TURLDlg::UpdateContents() {
    const bool on = checkContents_->isChecked();
    // The list type is spelled out because the pointers have different classes, from which no
    // common element type can be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{contentsMode_, contentsText_, caseSensitive_, wholeWords_})
        w->setEnabled(on);
}

void TURLDlg::LoadAdvanced(const TURLRec& rec) {
    loaded_ = rec;
    checkCrc_->setChecked(rec.CheckCRC);
    crc_->setText(QString::number(rec.CRC));
    is302_->setChecked(rec.is302ok);
    checkContents_->setChecked(rec.CheckContents);
    // An unknown mode shows as no selection, and StoreAdvanced then leaves the stored number
    // alone.
    contentsMode_->setCurrentIndex(rec.ContentsMode < 3 ? rec.ContentsMode : -1);
    contentsText_->setText(QString::fromStdString(rec.Expression));
    caseSensitive_->setChecked(rec.CaseSensitive);
    wholeWords_->setChecked(rec.WholeWordsOnly);
    frames_->setChecked(rec.UseFrames);
    images_->setChecked(rec.UseImages);
    ignoreCa_->setChecked(rec.IgnoreUnknCA);
    // Needed besides the toggled signals, which stay silent when a box keeps its state; it also
    // clears a "0" just put into the field while the CRC check is off.
    UpdateCrc();
    UpdateContents();
}

void TURLDlg::StoreAdvanced(TURLRec& rec) const {
    rec.CheckCRC = checkCrc_->isChecked();
    int64_t crc = 0;
    // Text that is not a number leaves the record's CRC unchanged.
    if (ReadInt64(Trim(crc_->text().toStdString()), crc)) rec.CRC = crc;
    rec.is302ok = is302_->isChecked();
    rec.CheckContents = checkContents_->isChecked();
    if (contentsMode_->currentIndex() >= 0) rec.ContentsMode = static_cast<uint8_t>(contentsMode_->currentIndex());
    // The text field holds at most 127 characters: a longer stored text left alone is kept whole.
    const std::string text = contentsText_->text().toStdString();
    // The comparison is with loaded_, so rec should be the record last given to LoadAdvanced. For
    // a stored text of 200 characters the field shows the first 127; while those are unchanged,
    // all 200 stay.
    if (contentsText_->text() != QString::fromStdString(loaded_.Expression).left(127)) rec.Expression = text;
    rec.CaseSensitive = caseSensitive_->isChecked();
    rec.WholeWordsOnly = wholeWords_->isChecked();
    rec.UseFrames = frames_->isChecked();
    rec.UseImages = images_->isChecked();
    rec.IgnoreUnknCA = ignoreCa_->isChecked();
}

bool TURLDlg::TryAccept() {
    // OK ends a fetch under way: its CRC would not be kept by the closing dialog, and a check that fails
    // then names "Get CRC" while that button reads so again.
    CancelFetch();
    // Returns false so that a check can report, move the focus and refuse in one statement.
    auto fail = [](const std::string& text, QWidget* focus) {
        CurrentPrompt().MessageDlg(text, TMsgDlgType::mtError, mbOK);
        focus->setFocus();
        return false;
    };
    if (Trim(server_->currentText().toStdString()).empty()) return fail("Error: Server name is undefined", server_);
    const std::string crcText = Trim(crc_->text().toStdString());
    crc_->setText(QString::fromStdString(crcText));
    int64_t crc = 0;
    if (checkCrc_->isChecked() && !ReadInt64(crcText, crc))
        return fail("Error: invalid CRC value\r\nTo retrieve CRC value click the \"Get CRC\" button", crc_);
    if (checkContents_->isChecked() && contentsText_->text().isEmpty())
        return fail("Error: Option \"Check contents\" is enabled but search string not entered", contentsText_);
    // Index 2 is "use expression". The parsed result is dropped; the call is made for the
    // exception that a malformed expression raises, whose text becomes the message.
    if (contentsMode_->currentIndex() == 2) {
        try {
            InfixToRPN(contentsText_->text().toStdString(), nullptr, TextMatchOperators);
        } catch (const std::exception& e) {
            return fail(e.what(), contentsText_);
        }
    }
    return true;
}

bool TURLDlg::Fetching() const { return fetch_->Busy(); }

// Also called with no fetch under way, from done and TryAccept.
void TURLDlg::CancelFetch() { fetch_->Stop(); }

void TURLDlg::GetCrc() {
    if (Fetching()) return;
    // The fetch works on copies of the controls: the dialog may change or close while it runs.
    const std::string url = Url();
    const bool accept302 = is302_->isChecked();
    const bool ignoreCa = ignoreCa_->isChecked();
    const bool frames = frames_->isChecked();
    const bool images = images_->isChecked();
    const int timeoutMs = timeoutMs_;
    // The work, on the worker thread: the page's CRC, or the message saying why there is none.
    auto work = [this, url, accept302, ignoreCa, frames, images, timeoutMs](const TBackgroundRequest::TStopped& stopped) {
        // Every transfer and link walk of the fetch looks at the stop (and at the program's).
        const THttpSessionScope stoppable(stopped);
        // From here on the worker uses its captured copies and these locals; the captured this is
        // merely passed on to the closure that runs in the main thread.
        std::string message;
        bool fetched = false;
        uint32_t crc = 0;
        {
            // Started before the fetch, so that OwnTimeoutMet can compare the whole waiting time
            // with the time-out.
            const TElapsed elapsed;
            // The fetches wait as the test's run does (its own time-out, else the defaults), and the page
            // with its frames and images has the same bound of time and bytes: a CRC taken here is one
            // the test can reach.
            const THttpSessionScope check(PerStepPageCheckBoundMs(timeoutMs), kHttpCheckByteLimit);
            std::string body, why;
            const uint8_t status = InetCheckUrl(url, accept302, true, ignoreCa, timeoutMs, body, &why);
            if (status != 1) {
                // A limit that stopped the fetch is named on a line of its own.
                if (why.empty()) why = OwnTimeoutMet(status, timeoutMs, elapsed.Ms());
                message = "Error: cannot retrieve data from URL: " + url + (why.empty() ? "" : "\r\n" + why);
            } else {
                // Set before the links are walked: a page with a bad link still gets its CRC put
                // into the field, together with the error message.
                fetched = true;
                if (frames || images) {
                    CrcInit(crc);
                    std::set<std::string> visited;
                    if (!CheckPageLinks(url, body, &visited, ignoreCa, timeoutMs, crc, images, frames, accept302))
                        // A walk stopped by the bound says which one; the links it reached answered.
                        message = check.LimitMet().empty() ? "Error: page \"" + url + "\" contains invalid link"
                                                           : "Error: " + check.LimitMet();
                } else {
                    // Without frames and images the CRC covers the page body alone.
                    crc = CrcOfString(body);
                }
            }
        }
        // In the main thread, while the dialog is open and the fetch was not cancelled.
        return TBackgroundRequest::TDelivery([this, message, fetched, crc] {
            // On a failed fetch the field keeps its old text and just the message appears.
            if (fetched) crc_->setText(QString::number(crc));
            if (!message.empty()) CurrentPrompt().MessageDlg(message, TMsgDlgType::mtError, mbOK);
        });
    };
    // A request that cannot be started is reported like a failed fetch, so the exception does not
    // escape into Qt's event handling.
    try {
        fetch_->Start(getCrc_, std::move(work));
    } catch (const std::exception& e) {
        CurrentPrompt().MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
    }
}

}  // namespace nv
