#pragma once
// The telnet window's terminal: a VT100-style screen kept by libvterm and drawn by this widget. Bytes
// from the session go in with WriteStr; keys typed here come out through OnKeys (the window sends them),
// and what the emulator answers by itself (status and cursor reports) through OnReply.
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace nv::ui {

class TEmulVT final : public QWidget {
    Q_OBJECT
public:
    explicit TEmulVT(QWidget* parent = nullptr);
    ~TEmulVT() override;

    // Session bytes to the screen, after the AutoCR, AutoLF and XLat translations.
    void WriteStr(const std::string& bytes);
    // Rows and columns of the screen (the window keeps them within 25-50 and 10-132).
    void SetSize(int rows, int cols);
    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    // Empties the screen and homes the cursor.
    void Clear();

    // "AutoCR": a CR received is followed by LF; "AutoLF": an LF received is followed by CR; "XLat":
    // bytes 128-255 are single characters (ISO 8859-1) instead of UTF-8 sequences.
    bool AutoCR = false;
    bool AutoLF = false;
    void SetXlat(bool on);
    bool Xlat() const { return xlat_; }
    // Function-key mapping: 1 SCO console, 2 VT100 (the emulator's own), 3 A11 (as VT100).
    int FKeys = 2;

    // The screen as text, one UTF-8 string per row with trailing blanks removed, and the cursor.
    std::vector<std::string> ScreenLines() const;
    int CursorRow() const;
    int CursorCol() const;

    // Bytes of a typed key (Enter gives CR LF). sequence: the key was a cursor or function key.
    std::function<void(const std::string& bytes, bool sequence)> OnKeys;
    // Bytes the emulator answers to the session by itself.
    std::function<void(const std::string& bytes)> OnReply;
    // A mouse press anywhere on the screen.
    std::function<void()> OnClick;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    static void Output(const char* bytes, size_t len, void* user);
    std::string TakeOutput();

    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    std::string output_;
    int rows_ = 25;
    int cols_ = 80;
    bool xlat_ = false;
};

}  // namespace nv::ui
