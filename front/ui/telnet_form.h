#pragma once
// The telnet client window: a session to a host and port shown in a terminal, in a simple text window,
// or in both; the protocol is TTelnetIO's (front/telnet_io.h), the socket Qt's.
#include <QPlainTextEdit>
#include <QWidget>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "front/telnet_io.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTcpSocket;
class QToolButton;

namespace nv {
struct TTelnetSettings;
}

namespace nv::ui {

class TEmulVT;

// The simple window: session text as lines, keys typed here go to the session.
class TTelnetMemo final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TTelnetMemo(QWidget* parent = nullptr);
    // Adds a line below the last one.
    void AddLine(const QString& text);
    // Replaces the last line.
    void SetLastLine(const QString& text);
    QString LastLine();
    // Session data applied to the last line (line ends, backspace, tabs, dropped codes). The document
    // takes the data of one event-loop turn at once (Flush; the readers below flush first).
    void AddData(const std::string& bytes);
    void Flush();
    QStringList Lines();
    void Clear();

    std::function<void(const std::string& bytes)> OnKeys;
    std::function<void()> OnClick;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void ReplaceLastLine(QString text);
    std::vector<std::string> pending_;
    std::string lastLine_;  // the last line's bytes, as the session's data left it
};

class TTelnetForm final : public QWidget {
    Q_OBJECT
public:
    explicit TTelnetForm(QWidget* parent = nullptr);
    ~TTelnetForm() override;

    // The controls from the [Telnet] settings, each option applied to the terminal.
    void LoadToolSettings(const TTelnetSettings& s);
    // Writes [Telnet] while the program runs and [Environ] AutoSave is on.
    void SaveSettings();

    // "&Start": looks the host up and connects. "Stop": ends the look-up or the session.
    void Start();
    void Stop();
    bool Running() const;
    // Window mode 0-3 (terminal, simple, both with the terminal main, both with the simple window main).
    void SetWindowMode(int mode);
    int WindowMode() const { return mode_; }
    // Leaving the Cols and Rows fields: false when the value was out of range (message shown, field corrected).
    bool TelnetColsExit();
    bool TelnetRowsExit();

    QComboBox* TelnetHost() const { return host_; }
    QComboBox* TelnetPort() const { return port_; }
    QPushButton* TelnetStart() const { return start_; }
    QPushButton* TelnetClose() const { return stop_; }
    QCheckBox* LocalEchoBox() const { return echo_; }
    QToolButton* TelnetWindowsBtn() const { return windowsBtn_; }
    QMenu* WindowsMenu() const { return windowsMenu_; }
    QCheckBox* TelnetXLat() const { return xlat_; }
    QCheckBox* TelnetAutoCR() const { return autoCR_; }
    QCheckBox* TelnetAutoLF() const { return autoLF_; }
    QLineEdit* TelnetCols() const { return cols_; }
    QLineEdit* TelnetRows() const { return rows_; }
    QComboBox* TelnetFKeys() const { return fkeys_; }
    QCheckBox* ArrowCheck1() const { return arrow_; }
    TTelnetMemo* TelnetMemo() const { return memo_; }
    TEmulVT* EmulVT1() const { return term_; }
    TTelnetIO& TelnetIO() { return io_; }

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWidgets();
    void ShowButtons(bool running);
    void Send(const std::string& bytes);
    void TerminalKeys(const std::string& bytes, bool sequence);
    void MemoKeys(const std::string& bytes);
    void SocketData();
    void SocketClosed();
    void SocketError();
    void ApplyMode(bool fromUser);
    QWidget* MainView() const;
    // The terminal and the simple window in the views' box as the mode places them.
    void PlaceViews();

    TTelnetIO io_;
    QTcpSocket* socket_ = nullptr;
    QComboBox* host_ = nullptr;
    QComboBox* port_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    QCheckBox* echo_ = nullptr;
    QToolButton* windowsBtn_ = nullptr;
    QMenu* windowsMenu_ = nullptr;
    QCheckBox* xlat_ = nullptr;
    QCheckBox* autoCR_ = nullptr;
    QCheckBox* autoLF_ = nullptr;
    QLineEdit* cols_ = nullptr;
    QLineEdit* rows_ = nullptr;
    QComboBox* fkeys_ = nullptr;
    QCheckBox* arrow_ = nullptr;
    TTelnetMemo* memo_ = nullptr;
    TEmulVT* term_ = nullptr;
    QWidget* views_ = nullptr;
    std::atomic<bool> abort_{false};
    int mode_ = 2;
    bool stoppedByUser_ = false;
    bool checking_ = false;
};

}  // namespace nv::ui
