#pragma once
// "HTTP test properties": request, proxy, authorization, headers, content and header checks, CRC and
// download-time limit of an HTTP test; "Test" runs the check once and "Get CRC" fetches the page's CRC.
#include <QDialog>
#include <memory>
#include <string>

#include "core/model/test_records.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace nv {

class TBackgroundRequest;
class TProxyForm;

class ThttpTestForm : public QDialog {
    Q_OBJECT
public:
    explicit ThttpTestForm(QWidget* parent = nullptr);
    ~ThttpTestForm() override;

    bool Execute(THTTPRec& rec);
    // Proxy list refilled, every control loaded from rec, enabled states brought up to date.
    void LoadFrom(const THTTPRec& rec);
    void StoreTo(THTTPRec& rec) const;
    // The OK checks; false (message shown, control focused) keeps the dialog open. A fetch under way is
    // stopped first, so a message that names a button names it as it reads on screen.
    bool TryAccept();
    // "Test" and "Get CRC" fetch beside the window: the button reads "Stop" meanwhile, and a click on
    // it (or CancelFetch) drops the fetch, its message and its CRC.
    void RunTest();
    void GetCrc();
    void CancelFetch();
    bool Fetching() const;
    // Closing the dialog (OK, Cancel, Escape) drops a fetch under way.
    void done(int result) override;
    // The proxies list from the proxy button; its file name for tests (program folder unless set).
    void EditProxies();
    std::string ProxiesFileName;
    TProxyForm* ProxyForm();

    QLineEdit* Url() const { return url_; }
    QComboBox* Proxy() const { return proxy_; }
    QComboBox* Request() const { return request_; }
    QCheckBox* Redirect() const { return redirect_; }
    QComboBox* PostData() const { return post_; }
    QComboBox* Agent() const { return agent_; }
    QSpinBox* Timeout() const { return timeout_; }
    QCheckBox* UseCheckTime() const { return useCheckTime_; }
    QSpinBox* CheckTime() const { return checkTime_; }
    QCheckBox* Cookies() const { return cookies_; }
    QPlainTextEdit* Headers() const { return headers_; }
    QComboBox* Auth() const { return auth_; }
    QLineEdit* User() const { return user_; }
    QLineEdit* Password() const { return password_; }
    QLineEdit* AuthString() const { return authString_; }
    QCheckBox* CheckHeader() const { return checkHeader_; }
    QComboBox* HeaderMode() const { return headerMode_; }
    QLineEdit* HeaderText() const { return headerText_; }
    QCheckBox* HeaderCase() const { return headerCase_; }
    QCheckBox* HeaderWhole() const { return headerWhole_; }
    QCheckBox* CheckContents() const { return checkContents_; }
    QComboBox* ContentsMode() const { return contentsMode_; }
    QLineEdit* ContentsText() const { return contentsText_; }
    QCheckBox* ContentsCase() const { return contentsCase_; }
    QCheckBox* ContentsWhole() const { return contentsWhole_; }
    QCheckBox* DateMacros() const { return dateMacros_; }
    QCheckBox* Frames() const { return frames_; }
    QCheckBox* Images() const { return images_; }
    QCheckBox* CheckCrc() const { return checkCrc_; }
    QLineEdit* Crc() const { return crc_; }
    QPushButton* GetCrcButton() const { return getCrc_; }
    QPushButton* TestButton() const { return test_; }
    QCheckBox* ResetCrc() const { return resetCrc_; }

private:
    void UpdateEnabled();
    void PostDataChanged();
    void FillProxies();

    THTTPRec loaded_{};
    std::unique_ptr<TProxyForm> proxyForm_;
    QLineEdit* url_;
    QComboBox* proxy_;
    QComboBox* request_;
    QCheckBox* redirect_;
    QLabel* postLabel_;
    QComboBox* post_;
    QComboBox* agent_;
    QSpinBox* timeout_;
    QCheckBox* useCheckTime_;
    QSpinBox* checkTime_;
    QCheckBox* cookies_;
    QPlainTextEdit* headers_;
    QComboBox* auth_;
    QLabel* userLabel_;
    QLabel* passwordLabel_;
    QLabel* authStringLabel_;
    QLineEdit* user_;
    QLineEdit* password_;
    QLineEdit* authString_;
    QCheckBox* checkHeader_;
    QComboBox* headerMode_;
    QLineEdit* headerText_;
    QCheckBox* headerCase_;
    QCheckBox* headerWhole_;
    QWidget* contentsGroup_;
    QCheckBox* checkContents_;
    QComboBox* contentsMode_;
    QLineEdit* contentsText_;
    QCheckBox* contentsCase_;
    QCheckBox* contentsWhole_;
    QCheckBox* dateMacros_;
    QCheckBox* frames_;
    QCheckBox* images_;
    QCheckBox* checkCrc_;
    QLineEdit* crc_;
    QPushButton* getCrc_;
    QCheckBox* resetCrc_;
    QPushButton* test_;
    std::unique_ptr<TBackgroundRequest> fetch_;
};

}  // namespace nv
