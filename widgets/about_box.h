#pragma once
// The about box of the monitor and of the system's other programs: the program picture, title and
// version, the product's home page and the maker's web site and contact address. A click on the
// picture or an address label opens the address kept in its hint. Its timer may close it by itself.
#include <QDialog>
#include <QString>
#include <QTimer>
#include <cstdint>

class QLabel;

namespace nv::ui {

// The web and mail addresses of the windows (placeholders of the maker's site).
extern const char* const kHomePageUrl;
extern const char* const kForumUrl;
extern const char* const kMakerUrl;
extern const char* const kSupportMail;  // "mailto:" address
extern const char* const kListManagerUrl;

// Opens a web page or a mail address with the desktop's handler; the system's error text when that
// failed, else empty.
QString OpenAddress(const QString& address);

struct TAboutTexts {
    QString Caption = "About Norvane";
    QString Title = "Norvane";
    QString Version = "Version: 4.16";
    QString HomePage = kHomePageUrl;
};

class TAboutBox final : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(const TAboutTexts& texts, QWidget* parent = nullptr);
    // Closes the box after interval milliseconds once shown; 0: never by itself.
    void SetInterval(uint16_t interval);
    QTimer& CloseTimer() { return timer_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* Address(const QString& name, const QString& text, const QString& address);
    QTimer timer_;
};

// The main program's box, modal.
void ShowAbout(uint16_t interval, QWidget* parent = nullptr);
// The list manager's: caption "NVL Manager   Version 4.04" and its own home page.
void ShowListManagerAbout(uint16_t interval, QWidget* parent = nullptr);

}  // namespace nv::ui
