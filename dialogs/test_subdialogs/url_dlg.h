#pragma once
// "URL Properties": takes a URL apart into service type, server, port, credentials and path, lets the
// user edit the parts and builds the URL again; its "Advanced" group holds the URL test's CRC, content,
// frame, image, redirect and certificate settings. The dialog touches no test: its owner reads and
// writes the URL field and the advanced controls.
#include <QDialog>
#include <memory>
#include <string>

#include "core/model/test_records.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace nv {

class TBackgroundRequest;

struct TUrlParts {
    int Type = 2;  // 0 ftp, 1 gopher, 2 http, 3 https
    std::string Server, User, Password, Path;
    int Port = 80;
};

// The URL taken apart as the dialog opens it (unknown or missing scheme: HTTP).
TUrlParts SplitUrl(const std::string& url);
// scheme "://" [user ":" password "@"] server ":" port "/" path (the "/" only when path lacks it).
std::string BuildUrl(const TUrlParts& parts, bool withCredentials);
// The text of a user or password field as it goes into a URL: every byte other than ASCII letters and
// digits as "%XX", except a "%" that already starts a valid escape, so encoding twice changes nothing.
std::string EncodeUrlCredential(const std::string& text);

class TURLDlg : public QDialog {
    Q_OBJECT
public:
    explicit TURLDlg(QWidget* parent = nullptr);
    ~TURLDlg() override;

    // The URL field, as the owner sets and reads it.
    void SetUrl(const std::string& url);
    std::string Url() const;
    // Takes the URL field apart into the part controls (done on each showing).
    void OpenUrl();
    // The advanced controls from and to a URL test's record (the owner's part).
    void LoadAdvanced(const TURLRec& rec);
    void StoreAdvanced(TURLRec& rec) const;
    // The OK checks; false (with a message and the control focused) keeps the dialog open. A fetch under
    // way is stopped first, so a message that names a button names it as it reads on screen.
    bool TryAccept();
    // The time-out "Get CRC" fetches with: the test's own in ms, 0 for none (the default ones).
    void SetTimeout(int ms) { timeoutMs_ = ms; }
    int Timeout() const { return timeoutMs_; }
    // "Get CRC": fetches the URL beside the window and puts its CRC into the CRC field; the button reads
    // "Stop" meanwhile, and a click on it (or CancelFetch) drops the fetch and leaves the field as it was.
    void GetCrc();
    void CancelFetch();
    bool Fetching() const;

    QComboBox* TypeCombo() const { return type_; }
    QComboBox* ServerCombo() const { return server_; }
    QSpinBox* PortSpin() const { return port_; }
    QCheckBox* ProtectedCheck() const { return protected_; }
    QLineEdit* UserEdit() const { return user_; }
    QLineEdit* PasswordEdit() const { return password_; }
    QLineEdit* PathEdit() const { return path_; }
    QLineEdit* UrlEdit() const { return url_; }
    QCheckBox* CheckCrc() const { return checkCrc_; }
    QLineEdit* CrcEdit() const { return crc_; }
    QPushButton* GetCrcButton() const { return getCrc_; }
    QCheckBox* Redirect302() const { return is302_; }
    QCheckBox* CheckContents() const { return checkContents_; }
    QComboBox* ContentsMode() const { return contentsMode_; }
    QLineEdit* ContentsText() const { return contentsText_; }
    QCheckBox* CaseSensitive() const { return caseSensitive_; }
    QCheckBox* WholeWords() const { return wholeWords_; }
    QCheckBox* Frames() const { return frames_; }
    QCheckBox* Images() const { return images_; }
    QCheckBox* IgnoreCa() const { return ignoreCa_; }
    QPushButton* PortListButton() const { return portList_; }
    QLabel* PortDescription() const { return portDescription_; }

    // Closing the dialog (OK, Cancel, Escape) drops a fetch under way.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TypeChanged();
    // The label beside the port: the service the port list gives for it.
    void ShowPortDescription();
    void Rebuild();
    void UpdateCrc();
    void UpdateContents();

    bool loading_ = false;
    QLineEdit* url_;
    QComboBox* type_;
    QComboBox* server_;
    QSpinBox* port_;
    QPushButton* portList_;
    QLabel* portDescription_;
    QCheckBox* protected_;
    QLineEdit* user_;
    QLineEdit* password_;
    QLineEdit* path_;
    QCheckBox* checkCrc_;
    QLineEdit* crc_;
    QPushButton* getCrc_;
    QCheckBox* is302_;
    QCheckBox* checkContents_;
    QComboBox* contentsMode_;
    QLineEdit* contentsText_;
    QCheckBox* caseSensitive_;
    QCheckBox* wholeWords_;
    QCheckBox* frames_;
    QCheckBox* images_;
    QCheckBox* ignoreCa_;
    TURLRec loaded_{};
    int timeoutMs_ = 0;
    std::unique_ptr<TBackgroundRequest> fetch_;
};

}  // namespace nv
