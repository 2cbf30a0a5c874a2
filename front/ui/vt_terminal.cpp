/*
 * A terminal widget on top of libvterm, which keeps the screen and cursor and parses the escape
 * sequences. Session bytes enter through WriteStr, which asks for a repaint afterwards; key
 * presses leave through OnKeys. What libvterm wants to send, be it an answer to a query or the
 * sequence of a key, first lands in output_ by way of the Output callback, and TakeOutput hands it
 * on. That buffer is emptied after each use, so that answers and keys do not mix.
 */
#include "front/ui/vt_terminal.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <vterm.h>

namespace nv::ui {
namespace {

// Writes one code point as one to four bytes; 0xE9, for example, becomes C3 A9.
void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The SCO console's function keys F1-F12: ESC [ M to ESC [ X.
std::string ScoFunctionKey(int n) { return std::string("\x1b[") + static_cast<char>('M' + n - 1); }

}  // namespace

TEmulVT::TEmulVT(QWidget* parent) : QWidget(parent) {
    setObjectName("EmulVT1");
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the widget before painting, so paintEvent has to fill all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setFont(f);
    vt_ = vterm_new(rows_, cols_);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &TEmulVT::Output, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
}

// screen_ belongs to vt_ and is freed with it.
TEmulVT::~TEmulVT() { vterm_free(vt_); }

// libvterm calls this while it handles input or a key, so the bytes are in output_ when that call
// returns.
void TEmulVT::Output(const char* bytes, size_t len, void* user) {
    static_cast<TEmulVT*>(user)->output_.append(bytes, len);
}

std::string TEmulVT::TakeOutput() {
    std::string out;
    out.swap(output_);
    return out;
}

void TEmulVT::SetXlat(bool on) { xlat_ = on; }

void TEmulVT::WriteStr(const std::string& bytes) {
    if (bytes.empty()) return;
    if (!AutoCR && !AutoLF && !xlat_) {
        vterm_input_write(vt_, bytes.data(), bytes.size());
    } else {
        std::string text;
        text.reserve(bytes.size() + bytes.size() / 8);
        for (unsigned char c : bytes) {
            // libvterm reads UTF-8 here, so with xlat_ on a high byte is taken as the code point
            // of the same number and encoded; text that is already UTF-8 needs it off.
            if (xlat_ && c >= 0x80)
                AppendUtf8(text, c);
            else
                text += static_cast<char>(c);
            // AutoCR turns "\r" into "\r\n", and AutoLF turns "\n" into "\n\r"; the added
            // character is not examined again.
            if (c == '\r' && AutoCR) text += '\n';
            if (c == '\n' && AutoLF) text += '\r';
        }
        vterm_input_write(vt_, text.data(), text.size());
    }
    if (!output_.empty() && OnReply) OnReply(TakeOutput());
    // Without an OnReply the answers are dropped here; otherwise they would go out in front of the
    // next key.
    output_.clear();
    update();
}

void TEmulVT::SetSize(int rows, int cols) {
    if (rows == rows_ && cols == cols_) return;
    rows_ = rows;
    cols_ = cols;
    vterm_set_size(vt_, rows_, cols_);
    updateGeometry();
    update();
}

void TEmulVT::Clear() {
    // A hard reset: the cursor goes home and modes set by the session are dropped as well.
    vterm_screen_reset(screen_, 1);
    update();
}

std::vector<std::string> TEmulVT::ScreenLines() const {
    std::vector<std::string> lines;
    for (int r = 0; r < rows_; ++r) {
        std::string line;
        for (int c = 0; c < cols_; ++c) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
            if (cell.chars[0] == 0) {
                // An empty cell reads as a blank; the second half of a wide character as nothing.
                if (c == 0 || cell.width != 0) line += ' ';
                continue;
            }
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) AppendUtf8(line, cell.chars[i]);
            // Steps over the columns a wide character covers: after one of width 2 at column 3 the
            // loop goes on at column 5.
            if (cell.width > 1) c += cell.width - 1;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

int TEmulVT::CursorRow() const {
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return p.row;
}

int TEmulVT::CursorCol() const {
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return p.col;
}

QSize TEmulVT::sizeHint() const {
    const QFontMetrics m(font());
    // The 4 pixels are the margin of 2 on each side that paintEvent leaves.
    return {m.horizontalAdvance('M') * cols_ + 4, m.height() * rows_ + 4};
}

void TEmulVT::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setFont(font());
    const QFontMetrics m(font());
    const int cw = m.horizontalAdvance('M'), ch = m.height();
    // Takes the colour by value, since the conversion to RGB rewrites it in place.
    const auto rgb = [this](VTermColor c) {
        vterm_screen_convert_color_to_rgb(screen_, &c);
        return QColor(c.rgb.red, c.rgb.green, c.rgb.blue);
    };
    const int curRow = CursorRow(), curCol = CursorCol();
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
            const int x = 2 + c * cw, y = 2 + r * ch;
            QColor fg = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) ? QColor(0xC0, 0xC0, 0xC0) : rgb(cell.fg);
            QColor bg = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) ? QColor(Qt::black) : rgb(cell.bg);
            if (cell.attrs.reverse) std::swap(fg, bg);
            // A second swap on a reversed cell restores its plain colours, so the cursor stands
            // out there too.
            if (r == curRow && c == curCol && hasFocus()) std::swap(fg, bg);
            if (bg != Qt::black) p.fillRect(x, y, cw * std::max<int>(1, cell.width), ch, bg);
            if (cell.chars[0] == 0 || cell.chars[0] == ' ') continue;
            std::string text;
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) AppendUtf8(text, cell.chars[i]);
            p.setPen(fg);
            // Starts from the widget's font for each cell, so bold or underline does not carry
            // over to the next.
            QFont f = font();
            f.setBold(cell.attrs.bold);
            f.setUnderline(cell.attrs.underline);
            p.setFont(f);
            p.drawText(x, y + m.ascent(), QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        }
    if (!hasFocus()) {
        p.setPen(QColor(0xC0, 0xC0, 0xC0));
        p.drawRect(2 + curCol * cw, 2 + curRow * ch, cw - 1, ch - 1);
    }
}

bool TEmulVT::focusNextPrevChild(bool) { return false; }  // Tab is a key of the session

void TEmulVT::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    setFocus();
    if (OnClick) OnClick();
}

void TEmulVT::keyPressEvent(QKeyEvent* event) {
    if (!OnKeys) return;
    // The sequence can depend on modes the session has set, such as application cursor keys, so
    // libvterm is asked for it. The second argument of OnKeys is true for these sequences and the
    // SCO function keys, and false for the characters sent directly.
    const auto key = [&](VTermKey k) {
        vterm_keyboard_key(vt_, k, VTERM_MOD_NONE);
        OnKeys(TakeOutput(), true);
    };
    const int k = event->key();
    switch (k) {
        case Qt::Key_Return:
        case Qt::Key_Enter: OnKeys("\r\n", false); return;
        case Qt::Key_Backspace: OnKeys("\b", false); return;
        case Qt::Key_Tab: OnKeys("\t", false); return;
        case Qt::Key_Escape: OnKeys("\x1b", false); return;
        case Qt::Key_Up: return key(VTERM_KEY_UP);
        case Qt::Key_Down: return key(VTERM_KEY_DOWN);
        case Qt::Key_Left: return key(VTERM_KEY_LEFT);
        case Qt::Key_Right: return key(VTERM_KEY_RIGHT);
        case Qt::Key_Home: return key(VTERM_KEY_HOME);
        case Qt::Key_End: return key(VTERM_KEY_END);
        case Qt::Key_PageUp: return key(VTERM_KEY_PAGEUP);
        case Qt::Key_PageDown: return key(VTERM_KEY_PAGEDOWN);
        case Qt::Key_Insert: return key(VTERM_KEY_INS);
        case Qt::Key_Delete: return key(VTERM_KEY_DEL);
        default: break;
    }
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) {
        const int n = k - Qt::Key_F1 + 1;
        if (FKeys == 1) {
            OnKeys(ScoFunctionKey(n), true);
            return;
        }
        return key(static_cast<VTermKey>(VTERM_KEY_FUNCTION_0 + n));
    }
    // Keys without text, such as Shift alone, send nothing.
    const QByteArray text = event->text().toUtf8();
    if (!text.isEmpty()) OnKeys(std::string(text.constData(), static_cast<size_t>(text.size())), false);
}

}  // namespace nv::ui
