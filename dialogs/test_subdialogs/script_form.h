#pragma once
// "Script editor": the script of a script test, kept in the test or in a script file, with a trial run
// ("Test") whose errors point at their line and column.
#include <QDialog>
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

class TCustomTest;

// The two templates a new script starts with (lines joined by CR LF, no line end after the last).
const std::string& VBScriptTemplate();
const std::string& JScriptTemplate();
// The template of a language ("vbscript", "jscript", any case); empty for another language.
std::string ScriptTemplateOf(const std::string& language);

class TScriptForm : public QDialog {
    Q_OBJECT
public:
    explicit TScriptForm(QWidget* parent = nullptr);

    // Edits rec's script (or the file fileName when it is not empty); language, time-out and the two
    // options come from rec and go back to it after OK, as does the script text or the file name. A file
    // that cannot be read is said in a box and the editor does not open (false).
    bool Execute(const TCustomTest* test, TScriptRec& rec, std::string& fileName);
    void Begin(const TCustomTest* test, const TScriptRec& rec, const std::string& fileName);
    void Finish(TScriptRec& rec, std::string& fileName);

    // "Test": runs the memo's script once and logs the outcome.
    void RunTest();
    // A name typed into the file-name field (as its change handler takes it).
    void FileNameChanged();
    void SaveAs();
    void GoToError();

    QLineEdit* FileEdit() const { return file_; }
    QPlainTextEdit* Memo() const { return memo_; }
    QComboBox* Language() const { return language_; }
    QSpinBox* Timeout() const { return timeout_; }
    QCheckBox* TranslateMacros() const { return macros_; }
    QCheckBox* AllowUi() const { return allowUi_; }
    QPlainTextEdit* Log() const { return log_; }
    QPushButton* ErrorLabel() const { return errorLabel_; }
    QLabel* LinePanel() const { return linePanel_; }
    QLabel* ColPanel() const { return colPanel_; }
    QLabel* ModifiedPanel() const { return modifiedPanel_; }
    const std::string& FileName() const { return fileName_; }
    bool ErrorKnown() const { return errorKnown_; }
    int ErrorLine() const { return errorLine_; }
    int ErrorColumn() const { return errorColumn_; }

    // "Save": a script kept in a file is written first; when it cannot be, the reason is said and the
    // editor stays open with its text.
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Keeps the window's place and size for its next opening.
    void done(int result) override;

private:
    void LoadFile(const std::string& name);
    void SaveFile(const std::string& name);
    // SaveFile, with its failure said in a box; false then.
    bool SaveFileOrSay(const std::string& name);
    // The name the file-name field holds, else the script's file name.
    std::string FieldFileName() const;
    void ResetState();
    void RefreshPanels();
    void LanguageChanged();
    void SetFileField(const std::string& name);

    const TCustomTest* test_ = nullptr;
    std::string fileName_;
    int errorLine_ = 0, errorColumn_ = 0;
    bool errorKnown_ = false;
    bool guard_ = false;
    int shownTimeout_ = 0;
    TScriptRec loaded_{};
    std::string shownScript_;  // the test's script as the memo first showed it
    QLabel* fileLabel_;
    QLineEdit* file_;
    QPushButton* browse_;
    QPushButton* saveAs_;
    QPlainTextEdit* memo_;
    QLabel* linePanel_;
    QLabel* colPanel_;
    QLabel* modifiedPanel_;
    QPushButton* errorLabel_;
    QComboBox* language_;
    QSpinBox* timeout_;
    QCheckBox* macros_;
    QCheckBox* allowUi_;
    QPlainTextEdit* log_;
};

}  // namespace nv
