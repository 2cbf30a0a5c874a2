#pragma once
// "ODBC SQL test": the data source and query of an ODBC query test, and a try-out of them on this
// computer or through the remote agent that runs the test.
#include <QDialog>
#include <memory>
#include <string>

#include "core/lists/agent_list.h"
#include "core/model/test_records.h"
#include "dialogs/test_subdialogs/event_test_dlg.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace nv {

class TBackgroundRequest;

class TSQLTestForm : public QDialog {
    Q_OBJECT
public:
    explicit TSQLTestForm(QWidget* parent = nullptr);
    ~TSQLTestForm() override;

    // The test through an agent (its address, port, password and time-out), else on this computer.
    bool UseAgent = false;
    TOXARec Agent{};
    // The program runs as a service: the data sources listed are the system's.
    bool ServiceMode = false;

    void LoadFrom(const TODBCRec& rec);
    void StoreTo(TODBCRec& rec) const;
    bool Execute(TODBCRec& rec);
    // The OK rule; false keeps the form open.
    bool TryAccept();
    // "Test": the connection or query tried beside the window, the outcome shown. The button reads "Stop"
    // meanwhile; a click on it (or StopTest), OK, or closing the dialog drops the try and its message.
    void RunTest();
    void StopTest();
    bool Testing() const;
    QPushButton* TestButton() const { return test_; }
    // The data source list, read on its first drop-down.
    void FillDataSources();

    TDropDownCombo* DataSource() const { return dataSource_; }
    QComboBox* Login() const { return login_; }
    QLineEdit* Password() const { return password_; }
    QSpinBox* Timeout() const { return timeout_; }
    QRadioButton* ConnectionOnly() const { return connectionOnly_; }
    QRadioButton* ExecuteQuery() const { return executeQuery_; }
    QPlainTextEdit* Query() const { return query_; }
    QCheckBox* CheckField() const { return checkField_; }
    QSpinBox* Row() const { return row_; }
    QSpinBox* Col() const { return col_; }
    QComboBox* Condition() const { return condition_; }
    QLineEdit* Sample() const { return sample_; }
    QComboBox* EmptyStatus() const { return emptyStatus_; }

private:
    void UpdateEnabled();
    std::string QueryText() const;

    TDropDownCombo* dataSource_;
    QComboBox* login_;
    QLineEdit* password_;
    QSpinBox* timeout_;
    QRadioButton* connectionOnly_;
    QRadioButton* executeQuery_;
    QPlainTextEdit* query_;
    QCheckBox* checkField_;
    QSpinBox* row_;
    QSpinBox* col_;
    QComboBox* condition_;
    QLineEdit* sample_;
    QLabel* emptyLabel_;
    QComboBox* emptyStatus_;
    QPushButton* test_;
    std::unique_ptr<TBackgroundRequest> request_;
    TODBCRec loaded_{};
    int shownTimeout_ = 0, shownRow_ = 0, shownCol_ = 0;
};

}  // namespace nv
