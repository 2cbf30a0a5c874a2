/*
 * Runs a telnet session shown in two views, a terminal emulation and a plain text memo, surrounded
 * by connection fields and options. Start looks up the host and connects the socket; received
 * bytes pass through io_ and then go to both views, while keys from either view leave through
 * Send. Whether a session runs is read from the Stop button's visibility, and stoppedByUser_
 * silences the socket events that follow a stop. The fields are loaded at construction and saved
 * when a session starts or the user changes the window mode.
 */
#include "front/ui/telnet_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTcpSocket>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>

#include "core/base/exceptions.h"
#include "core/base/ini_file.h"
#include "core/base/prompt.h"
#include "core/base/strings.h"
#include "core/settings/settings.h"
#include "widgets/widget_helpers.h"
#include "engine/net/host_lookup.h"
#include "front/app_state.h"
#include "front/telnet_simple_text.h"
#include "front/ui/vt_terminal.h"

namespace nv::ui {
namespace {

// Height in pixels of the secondary view when both are shown.
constexpr int kSmallViewHeight = 64;

// The size is passed along, so a zero byte does not cut the text short.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string S(const QString& s) { return s.toUtf8().toStdString(); }

// The text as a whole decimal integer, or the conversion error the fields report.
int StrToInt(const std::string& text) {
    int v = 0;
    const char* b = text.data();
    const char* e = b + text.size();
    // from_chars does not accept a leading plus, so it is skipped here: "+23" gives 23.
    if (b != e && *b == '+') ++b;
    const auto r = std::from_chars(b, e, v);
    // The whole text must be used up. "23x" stops at the x and throws, as do an empty text and a
    // number too large for int.
    if (text.empty() || r.ec != std::errc() || r.ptr != e) throw EConvertError("'" + text + "' is not a valid integer value");
    return v;
}

// Both tables are indexed by the window mode, 0 to 3: the first holds the menu texts, the second
// the short captions on the button.
const char* const kModeItems[4] = {"Terminal window", "Simple window", "Both (main terminal)", "Both (main simple)"};
const char* const kModeCaptions[4] = {"Terminal", "Simple", "Both1", "Both2"};

}  // namespace

// --- the simple window ---

TTelnetMemo::TTelnetMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName("TelnetMemo");
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // A session can run long: no undo history of what the server wrote.
    document()->setUndoRedoEnabled(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setStyleSheet("QPlainTextEdit { background: black; color: #c0c0c0; }");
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
}

void TTelnetMemo::AddLine(const QString& text) {
    // Data still waiting arrived earlier, so it has to enter the document before this line.
    Flush();
    lastLine_ = S(text);
    QTextCursor c(document());
    // An empty document still counts one character, its closing paragraph separator. Starting a
    // new block there would leave a blank first line.
    if (document()->characterCount() <= 1) {
        c.insertText(text);  // the first line of an empty window
    } else {
        c.movePosition(QTextCursor::End);
        c.insertBlock();
        c.insertText(text);
    }
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

// Replaces the last line, waiting data included, which is how Start turns its lookup line into the
// connecting line.
void TTelnetMemo::SetLastLine(const QString& text) {
    Flush();
    lastLine_ = S(text);
    ReplaceLastLine(text);
}

// The text may hold several lines joined by line feeds. The first takes the place of the
// document's last line and the others follow as new blocks.
void TTelnetMemo::ReplaceLastLine(QString text) {
    // A lone CR is an ordinary character of the line, but the document would start a new line at it;
    // it stays in the line's bytes (lastLine_) and is not drawn.
    text.remove('\r');
    QTextCursor c(document());
    // One edit block: the layout hears of all the new lines at once.
    c.beginEditBlock();
    c.movePosition(QTextCursor::End);
    // Keeping the anchor selects the last block, so the insertion below overwrites it.
    c.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    c.insertText(text);
    c.endEditBlock();
}

// Taken from lastLine_ rather than the document, so the carriage returns that are not drawn are
// still in it.
QString TTelnetMemo::LastLine() {
    Flush();
    return Q(lastLine_);
}

QStringList TTelnetMemo::Lines() {
    Flush();
    return toPlainText().split('\n');
}

// Waiting data is dropped as well. A flush already scheduled then finds nothing and returns.
void TTelnetMemo::Clear() {
    pending_.clear();
    lastLine_.clear();
    clear();
}

void TTelnetMemo::AddData(const std::string& bytes) {
    // The texts of one event-loop turn go into the document together: each text is applied on its own
    // (a CR LF split over two reads stays two characters), the document is edited once.
    if (pending_.empty()) QTimer::singleShot(0, this, [this] { Flush(); });
    pending_.push_back(bytes);
}

void TTelnetMemo::Flush() {
    if (pending_.empty()) return;
    std::vector<std::string> texts;
    // The queue is emptied before the work starts, so data added from here on schedules a flush of
    // its own.
    texts.swap(pending_);
    // Only the last line can change; the lines the data adds follow it.
    std::vector<std::string> lines{lastLine_};
    int beeps = 0;
    // The texts are applied in order of arrival, each continuing from the lines the previous one
    // left.
    for (const std::string& t : texts) beeps += ApplySimpleWindowText(lines, t);
    // Many bells in one flush sound as a single beep, so a flood of them cannot stall the window.
    if (beeps > 0) QApplication::beep();
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) joined += '\n';
        joined += lines[i];
    }
    // The last entry is the line that later data continues. If the lines end up as "a" and "b",
    // the document receives both and lastLine_ becomes "b".
    lastLine_ = lines.back();
    ReplaceLastLine(QString::fromUtf8(joined.data(), static_cast<qsizetype>(joined.size())));
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

// Keys that produce text go to the session and are not inserted here; they show up only through
// the server's answer or the local echo. Enter on either keypad is sent as CR LF.
void TTelnetMemo::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (OnKeys) OnKeys("\r\n");
        return;
    }
    const QByteArray text = event->text().toUtf8();
    // Ctrl+C also produces a text, the control character 3, so it is excluded here to keep it a
    // copy key. Keys without text, such as the arrows, go to the base class too.
    if (!text.isEmpty() && !(event->modifiers() & Qt::ControlModifier && (event->key() == Qt::Key_C || event->key() == Qt::Key_Insert))) {
        if (OnKeys) OnKeys(std::string(text.constData(), static_cast<size_t>(text.size())));
        return;
    }
    QPlainTextEdit::keyPressEvent(event);  // scrolling and copying
}

void TTelnetMemo::mousePressEvent(QMouseEvent* event) {
    QPlainTextEdit::mousePressEvent(event);
    if (OnClick) OnClick();
}

bool TTelnetMemo::focusNextPrevChild(bool) { return false; }  // Tab is a key of the session

// --- the window ---

TTelnetForm::TTelnetForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("TelnetForm");
    setWindowTitle("Telnet");
    // The widgets must exist before the socket handlers use them and before LoadToolSettings, at
    // the end, fills them.
    BuildWidgets();
    socket_ = new QTcpSocket(this);
    connect(socket_, &QTcpSocket::connected, this, [this] {
        memo_->AddLine("Connected");
        // An empty last line, so the server's first output does not continue the word "Connected".
        memo_->AddLine("");
        term_->WriteStr("Connected\r\n");
    });
    connect(socket_, &QTcpSocket::readyRead, this, [this] { SocketData(); });
    connect(socket_, &QTcpSocket::disconnected, this, [this] { SocketClosed(); });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this] { SocketError(); });
    LoadToolSettings(Settings()->Telnet);
}

TTelnetForm::~TTelnetForm() {
    // Both flags are set before the abort: one tells a lookup to end, the other keeps SocketClosed
    // from writing to the views during destruction.
    abort_ = true;
    stoppedByUser_ = true;
    socket_->abort();
}

void TTelnetForm::BuildWidgets() {
    auto* top = new QHBoxLayout;
    host_ = new QComboBox;
    host_->setObjectName("TelnetHost");
    host_->setEditable(true);
    host_->setToolTip("HostName or IP address");
    host_->setMinimumWidth(180);
    // Enter does not add to the list; Start puts the host into the history itself.
    host_->setInsertPolicy(QComboBox::NoInsert);
    port_ = new QComboBox;
    port_->setObjectName("TelnetPort");
    port_->setEditable(true);
    port_->addItems({"21", "23", "25", "43", "79", "119"});
    port_->setInsertPolicy(QComboBox::NoInsert);
    port_->setMinimumWidth(80);
    start_ = new QPushButton("&Start");
    start_->setObjectName("TelnetStart");
    stop_ = new QPushButton("Stop");
    stop_->setObjectName("TelnetClose");
    // Hidden explicitly, because Running reads this state as "no session".
    stop_->setVisible(false);
    echo_ = new QCheckBox("Local Echo");
    echo_->setObjectName("LocalEchoBox");
    windowsBtn_ = new QToolButton;
    windowsBtn_->setObjectName("TelnetWindowsBtn");
    windowsBtn_->setToolTip("Telnet windows");
    windowsMenu_ = new QMenu(this);
    for (int m = 0; m < 4; ++m) {
        QAction* a = windowsMenu_->addAction(kModeItems[m]);
        connect(a, &QAction::triggered, this, [this, m] { SetWindowMode(m); });
    }
    connect(windowsBtn_, &QToolButton::clicked, this,
            [this] { windowsMenu_->popup(windowsBtn_->mapToGlobal(QPoint(5, 5))); });
    top->addWidget(new QLabel("Host:"));
    top->addWidget(host_, 1);
    top->addWidget(new QLabel("Port:"));
    top->addWidget(port_);
    top->addWidget(start_);
    top->addWidget(stop_);
    top->addWidget(echo_);
    top->addWidget(windowsBtn_);
    connect(start_, &QPushButton::clicked, this, [this] { Start(); });
    connect(stop_, &QPushButton::clicked, this, [this] { Stop(); });
    // Enter in the host or port field starts while "&Start" shows.
    for (QComboBox* c : {host_, port_})
        connect(c->lineEdit(), &QLineEdit::returnPressed, this, [this] {
            if (!start_->isHidden()) Start();
        });

    term_ = new TEmulVT;
    term_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    term_->OnKeys = [this](const std::string& bytes, bool sequence) { TerminalKeys(bytes, sequence); };
    term_->OnReply = [this](const std::string& bytes) { Send(bytes); };
    term_->OnClick = [this] {
        // Clicking the small view makes it the main one: 3 becomes 2 here, and the memo's handler
        // does the reverse. In the other modes a click changes nothing.
        if (mode_ == 3) SetWindowMode(2);
    };
    memo_ = new TTelnetMemo;
    memo_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    memo_->OnKeys = [this](const std::string& bytes) { MemoKeys(bytes); };
    memo_->OnClick = [this] {
        if (mode_ == 2) SetWindowMode(3);
    };
    // The two views share this box; their places depend on the window mode (PlaceViews).
    views_ = new QWidget;
    views_->setObjectName("ViewsPanel");
    // The box has no layout, so its resize events are what triggers a new placement of the views.
    views_->installEventFilter(this);
    // 2 * 64 + 2 = 130 pixels, enough for the small view, the gap and a main view of the same
    // height.
    views_->setMinimumHeight(2 * kSmallViewHeight + 2);
    term_->setParent(views_);
    memo_->setParent(views_);
    {
        const auto s = Settings();
        QFont f = term_->font();
        // A font that is not installed leaves the terminal's own family in place, and a size of 0
        // keeps its own size.
        if (!s->Environ.TelnetFontName.empty() && QFontDatabase::families().contains(Q(s->Environ.TelnetFontName)))
            f.setFamily(Q(s->Environ.TelnetFontName));
        if (s->Environ.TelnetFontSize > 0) f.setPointSize(s->Environ.TelnetFontSize);
        term_->setFont(f);
    }

    auto* bottom = new QHBoxLayout;
    // The box is passed as a reference to the member pointer, so the helper creates the widget and
    // stores it in one step.
    const auto check = [&](QCheckBox*& box, const char* name, const char* caption, const char* hint) {
        box = new QCheckBox(caption);
        box->setObjectName(name);
        box->setToolTip(hint);
        bottom->addWidget(box);
    };
    check(xlat_, "TelnetXLat", "XLat", "Translation chars");
    check(autoCR_, "TelnetAutoCR", "AutoCR", "insert LF after CR");
    check(autoLF_, "TelnetAutoLF", "AutoLF", "insert CR after LF");
    connect(xlat_, &QCheckBox::toggled, this, [this](bool on) { term_->SetXlat(on); });
    connect(autoCR_, &QCheckBox::toggled, this, [this](bool on) { term_->AutoCR = on; });
    connect(autoLF_, &QCheckBox::toggled, this, [this](bool on) { term_->AutoLF = on; });
    const auto field = [&](QLineEdit*& edit, const char* name, const char* caption, const char* hint, const char* text) {
        bottom->addWidget(new QLabel(caption));
        edit = new QLineEdit(text);
        edit->setObjectName(name);
        edit->setToolTip(hint);
        edit->setMaximumWidth(50);
        bottom->addWidget(edit);
    };
    field(cols_, "TelnetCols", "Cols", "Terminal cols count", "80");
    field(rows_, "TelnetRows", "Rows", "Terminal rows count", "25");
    // editingFinished comes on Enter and on loss of focus, so a new size is checked either way.
    connect(cols_, &QLineEdit::editingFinished, this, [this] { TelnetColsExit(); });
    connect(rows_, &QLineEdit::editingFinished, this, [this] { TelnetRowsExit(); });
    fkeys_ = new QComboBox;
    fkeys_->setObjectName("TelnetFKeys");
    fkeys_->setToolTip("Keys translations");
    fkeys_->addItems({"SCO", "VT100", "A11"});
    // The terminal counts its key tables from 1 and the list from 0: "SCO" is 1, "VT100" 2 and
    // "A11" 3.
    connect(fkeys_, &QComboBox::currentIndexChanged, this, [this](int i) { term_->FKeys = i + 1; });
    bottom->addWidget(new QLabel("FKeys"));
    bottom->addWidget(fkeys_);
    check(arrow_, "ArrowCheck1", "Arrow", "Translation arrow keys");
    bottom->addStretch(1);

    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(4, 4, 4, 4);
    all->addLayout(top);
    all->addWidget(views_, 1);
    all->addLayout(bottom);
    resize(term_->sizeHint().width() + 12, term_->sizeHint().height() + kSmallViewHeight + 90);
}

void TTelnetForm::LoadToolSettings(const TTelnetSettings& s) {
    host_->setEditText(Q(s.Host));
    port_->setEditText(Q(s.Port));
    echo_->setChecked(s.Echo);
    // The handlers run even when a box keeps its state.
    xlat_->setChecked(s.XLat);
    term_->SetXlat(s.XLat);
    autoCR_->setChecked(s.AutoCR);
    term_->AutoCR = s.AutoCR;
    autoLF_->setChecked(s.AutoLF);
    term_->AutoLF = s.AutoLF;
    cols_->setText(Q(s.Cols));
    // Setting the text does not emit editingFinished, so the check that passes the size to the
    // terminal is called directly. A stored value out of range brings up the same message as a
    // typed one.
    TelnetColsExit();
    rows_->setText(Q(s.Rows));
    TelnetRowsExit();
    // A stored index outside the list is pulled to its nearest end: 7 selects entry 2, which gives
    // the terminal 3.
    fkeys_->setCurrentIndex(std::clamp(s.FKeys, 0, 2));
    term_->FKeys = fkeys_->currentIndex() + 1;
    arrow_->setChecked(s.Arrow);
    mode_ = std::clamp(s.Windows, 0, 3);
    // Passing false keeps loading from taking the focus or writing the settings back.
    ApplyMode(false);
}

// Does nothing unless MainFormState is 1 and automatic saving is on.
void TTelnetForm::SaveSettings() {
    if (MainFormState != 1 || !Settings()->Environ.AutoSave) return;
    // The changes are made on a copy, which is published as a whole at the end; the current
    // settings are not edited in place.
    TSettings s = *Settings();
    TTelnetSettings& t = s.Telnet;
    t.Host = Trim(S(host_->currentText()));
    t.Port = S(port_->currentText());
    t.Echo = echo_->isChecked();
    t.XLat = xlat_->isChecked();
    t.AutoCR = autoCR_->isChecked();
    t.AutoLF = autoLF_->isChecked();
    t.Cols = S(cols_->text());
    t.Rows = S(rows_->text());
    t.FKeys = fkeys_->currentIndex();
    t.Arrow = arrow_->isChecked();
    t.Windows = mode_;
    try {
        TIniFile ini = SettingsIni();
        ini.WriteString("Telnet", "Host", t.Host);
        ini.WriteString("Telnet", "Port", t.Port);
        ini.WriteInteger("Telnet", "Echo", t.Echo);
        ini.WriteInteger("Telnet", "XLat", t.XLat);
        ini.WriteInteger("Telnet", "AutoCR", t.AutoCR);
        ini.WriteInteger("Telnet", "AutoLF", t.AutoLF);
        ini.WriteString("Telnet", "Cols", t.Cols);
        ini.WriteString("Telnet", "Rows", t.Rows);
        ini.WriteInteger("Telnet", "FKeys", t.FKeys);
        ini.WriteInteger("Telnet", "Arrow", t.Arrow);
        ini.WriteInteger("Telnet", "Windows", t.Windows);
        ini.UpdateFile();
    } catch (const std::exception&) {
        // The fields are a convenience; a settings file that cannot be written keeps the old ones.
    }
    // Published even when writing failed, so the running program still uses the new values.
    PublishSettings(std::move(s));
}

// isHidden looks at the button's own flag. isVisible would also be false whenever the window
// itself is not shown, and a live session would then seem stopped.
bool TTelnetForm::Running() const { return !stop_->isHidden(); }

void TTelnetForm::ShowButtons(bool running) {
    start_->setVisible(!running);
    stop_->setVisible(running);
}

void TTelnetForm::Start() {
    if (Running()) return;
    int port = 0;
    try {
        // The port is read before anything changes, so a bad number leaves the log, the history
        // and the buttons as they were.
        port = StrToInt(Trim(S(port_->currentText())));
    } catch (const Exception& e) {
        CurrentPrompt().ShowMessage(e.what());
        return;
    }
    if (Settings()->Environ.ClearOldInfo) memo_->Clear();
    const std::string host = Trim(S(host_->currentText()));
    AddComboHistory(host_, Q(host));
    host_->setEditText(Q(host));
    // An earlier Stop leaves both flags set, and they would end this lookup and silence this
    // session's events.
    abort_ = false;
    stoppedByUser_ = false;
    io_.Reset();
    // Switched before the lookup, so that Stop is available while it runs.
    ShowButtons(true);
    SaveSettings();
    memo_->AddLine(Q("Looking up " + host + " ..."));
    std::string address;
    try {
        // The lookup gets the address of abort_, which Stop sets to end it early.
        address = ResolveHostAddr(host, &abort_);
    } catch (const Exception& e) {
        memo_->AddLine(Q(std::string("Error: ") + e.what()));
        ShowButtons(false);
        return;
    }
    // Tested before the empty address; otherwise the "not found" text would be appended to the
    // line Stop has just written.
    if (abort_) return;  // "Stop" has written its line and put the buttons back
    if (address.empty()) {
        memo_->SetLastLine(memo_->LastLine() + " not found in DNS !");
        ShowButtons(false);
        return;
    }
    memo_->SetLastLine(Q("Connecting to " + address + " ..."));
    // Returns at once. The outcome arrives later through the connected or errorOccurred signal.
    socket_->connectToHost(Q(address), static_cast<quint16>(port));
    if (QWidget* main = MainView()) main->setFocus();
}

void TTelnetForm::Stop() {
    if (!Running()) return;
    memo_->AddLine("Session closed by user");
    // Set before the abort, which emits disconnected straight away on an open connection;
    // SocketClosed would otherwise add its own closing line.
    stoppedByUser_ = true;
    abort_ = true;
    socket_->abort();
    term_->WriteStr("Session closed by user\r\n");
    ShowButtons(false);
}

void TTelnetForm::Send(const std::string& bytes) {
    // Keys typed before the connection stands are dropped, not queued.
    if (bytes.empty() || socket_->state() != QAbstractSocket::ConnectedState) return;
    socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void TTelnetForm::TerminalKeys(const std::string& keys, bool sequence) {
    std::string bytes = keys;
    // "Arrow": cursor and editing keys in their ESC O form.
    if (sequence && arrow_->isChecked() && bytes.size() == 3 && bytes[0] == '\x1b' && bytes[1] == '[' &&
        ((bytes[2] >= 'A' && bytes[2] <= 'D') || (bytes[2] >= 'F' && bytes[2] <= 'I')))
        bytes[1] = 'O';
    Send(bytes);
    // The echo shows the bytes as sent, after the conversion, and goes to the terminal only.
    if (echo_->isChecked()) term_->WriteStr(bytes);
}

void TTelnetForm::MemoKeys(const std::string& bytes) {
    Send(bytes);
    // Echoed through the same queue as the server's data, so both stay in order.
    if (echo_->isChecked()) memo_->AddData(bytes);
}

void TTelnetForm::SocketData() {
    const QByteArray block = socket_->readAll();
    const std::string text = io_.Receive(std::string(block.constData(), static_cast<size_t>(block.size())));
    // Sent before the check for empty text, because a block may call for a reply while holding
    // nothing to show.
    Send(io_.TakeReply());
    if (text.empty()) return;
    term_->WriteStr(text);
    memo_->AddData(text);
}

void TTelnetForm::SocketClosed() {
    // A stop by the user, or an error that has already reset the buttons, has been reported before
    // and gets no second line.
    if (stoppedByUser_ || !Running()) return;
    memo_->AddLine("Session closed");
    term_->WriteStr("Session closed\r\n");
    ShowButtons(false);
}

void TTelnetForm::SocketError() {
    // A server closing the session is reported by the disconnection, not as an error.
    if (stoppedByUser_ || !Running() || socket_->error() == QAbstractSocket::RemoteHostClosedError) return;
    memo_->AddLine("Error: " + socket_->errorString());
    socket_->abort();
    // Needed for a connection that never opened, where no disconnected signal comes to reset the
    // buttons.
    ShowButtons(false);
}

// The terminal is above the memo in both shared modes; only their heights change.
void TTelnetForm::PlaceViews() {
    const int w = views_->width(), h = views_->height();
    constexpr int gap = 2;
    switch (mode_) {
        case 0: term_->setGeometry(0, 0, w, h); break;
        case 1: memo_->setGeometry(0, 0, w, h); break;
        case 2:
            // In a box 300 high the terminal gets 300 - 64 - 2 = 234 and the memo starts at 236.
            // The lower bound of 0 prevents a negative height.
            term_->setGeometry(0, 0, w, std::max(0, h - kSmallViewHeight - gap));
            memo_->setGeometry(0, h - kSmallViewHeight, w, kSmallViewHeight);
            break;
        default:
            term_->setGeometry(0, 0, w, kSmallViewHeight);
            // With the memo as main view it starts at 66, below the 64 pixels of the terminal and
            // the gap.
            memo_->setGeometry(0, kSmallViewHeight + gap, w, std::max(0, h - kSmallViewHeight - gap));
            break;
    }
}

bool TTelnetForm::eventFilter(QObject* watched, QEvent* event) {
    // Only reacts to the resize; the event still takes its normal way.
    if (watched == views_ && event->type() == QEvent::Resize) PlaceViews();
    return QWidget::eventFilter(watched, event);
}

QWidget* TTelnetForm::MainView() const {
    return mode_ == 1 || mode_ == 3 ? static_cast<QWidget*>(memo_) : static_cast<QWidget*>(term_);
}

void TTelnetForm::SetWindowMode(int mode) {
    mode_ = std::clamp(mode, 0, 3);
    // A mode set while the window is not shown counts as not coming from the user, so it neither
    // moves the focus nor saves.
    ApplyMode(isVisible());
}

void TTelnetForm::ApplyMode(bool fromUser) {
    windowsBtn_->setText(kModeCaptions[mode_]);
    term_->setVisible(mode_ != 1);
    // Mode 0 hides the memo and mode 1 the terminal; the hidden view still receives all session
    // data, so switching back shows the full session.
    memo_->setVisible(mode_ != 0);
    PlaceViews();
    if (fromUser) {
        MainView()->setFocus();
        SaveSettings();
    }
}

bool TTelnetForm::TelnetColsExit() {
    // The message box takes the focus from the field, which can emit editingFinished again. The
    // nested call returns here instead of opening a second message.
    if (checking_) return true;
    checking_ = true;
    bool ok = false;
    try {
        const int v = StrToInt(Trim(S(cols_->text())));
        // Accepts 10 to 132. Entering 200 puts 132 in the field, shows the message and returns
        // false without resizing the terminal.
        if (v >= 133) {
            cols_->setText("132");
            CurrentPrompt().ShowMessage("Number of columns cannot exceed 132");
        } else if (v < 10) {
            cols_->setText("10");
            CurrentPrompt().ShowMessage("Number of columns cannot be less than 10");
        } else {
            // Only the columns change; the terminal's present row count is passed back unchanged.
            term_->SetSize(term_->Rows(), v);
            ok = true;
        }
    } catch (const Exception& e) {
        CurrentPrompt().ShowMessage(e.what());
    }
    // Focus returns to the rejected field, but not while the window is still being built.
    if (!ok && isVisible()) cols_->setFocus();
    checking_ = false;
    return ok;
}

// Works like TelnetColsExit and shares its checking_ flag, so a message from one field does not
// set off the other's check. The range is 25 to 50 rows.
bool TTelnetForm::TelnetRowsExit() {
    if (checking_) return true;
    checking_ = true;
    bool ok = false;
    try {
        const int v = StrToInt(Trim(S(rows_->text())));
        if (v >= 51) {
            rows_->setText("50");
            CurrentPrompt().ShowMessage("Number of rows cannot exceed 50");
        } else if (v < 25) {
            rows_->setText("25");
            CurrentPrompt().ShowMessage("Number of rows cannot be less than 25");
        } else {
            term_->SetSize(v, term_->Cols());
            ok = true;
        }
    } catch (const Exception& e) {
        CurrentPrompt().ShowMessage(e.what());
    }
    if (!ok && isVisible()) rows_->setFocus();
    checking_ = false;
    return ok;
}

void TTelnetForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The event comes both on gaining and on losing activation; only the gain lays the views out
    // again, without saving.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) ApplyMode(false);
}

}  // namespace nv::ui
