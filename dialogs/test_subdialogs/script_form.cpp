/*
 * Edits a script held either in a record or in a file of its own, and runs it on demand. Begin
 * loads the controls and notes what was shown, RunTest runs the text as it stands in the window,
 * and Finish copies the result back after the dialog was accepted. A non-empty fileName_ marks the
 * file case: there the text goes to disk, by accept or Save as, and the record's script is left
 * alone. The memo's modified flag tells whether the file is behind the text, so loads and saves
 * reset it. SaveFile and LoadFile report failure by exception, and their callers turn it into a
 * message.
 */
#include "dialogs/test_subdialogs/script_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QVBoxLayout>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dialogs/test_subdialogs/subdialog_help.h"
#include "core/base/atomic_file.h"
#include "core/base/exceptions.h"
#include "core/base/product_basics.h"
#include "core/base/prompt.h"
#include "core/base/strings.h"
#include "engine/probes/script_runner.h"
#include "widgets/busy_cursor.h"
#include "widgets/file_dialog_types.h"
#include "widgets/form_placement.h"
#include "widgets/text_fields.h"

namespace nv {

namespace {

// The settings file's section that keeps the window's place and size.
constexpr char kScriptFormPlacement[] = "ScriptForm";

}  // namespace


namespace {

// Pairs of caption and pattern split by bars. The browse button picks entry 5 counted from one,
// the combined Scripts entry, so an entry added before it shifts that number.
const char kFilters[] =
    "Java Script (*.js)|*.js|Perl Program File (*.pl)|*.pl|PHP Script (*.ph*)|*.ph*|Visual Basic Script (*.vbs)|*.vbs|"
    "Scripts (*.js;*.pl;*.vbs;*.ph*)|*.js;*.pl;*.vbs;*.ph*|All files (*.*)|*.*";

// Puts CR LF between lines and none after the last: "a" and "b" give "a\r\nb". MemoText yields the
// same form, which lets LanguageChanged compare the memo with a template exactly.
std::string Join(std::initializer_list<const char*> lines) {
    std::string out;
    bool first = true;
    for (const char* l : lines) {
        if (!first) out += "\r\n";
        out += l;
        first = false;
    }
    return out;
}

// The memo holds LF line ends; scripts and files have CR LF.
std::string MemoText(const QPlainTextEdit* memo) {
    return ReplaceAll("\n", "\r\n", memo->toPlainText().toStdString(), true);
}
void SetMemoText(QPlainTextEdit* memo, const std::string& text) {
    memo->setPlainText(QString::fromStdString(text).replace("\r\n", "\n"));
}

// The number after the first ":" that follows "\n<label>" in text; false when there is none.
bool NumberAfter(const std::string& text, const std::string& label, int& value) {
    // The label must follow a line feed, so one on the very first line of the text is not found.
    // The colon need not follow the label directly: "\nLine number: 14" with the label "Line"
    // gives 14.
    const size_t at = text.find("\n" + label);
    if (at == std::string::npos) return false;
    const size_t colon = text.find(':', at);
    if (colon == std::string::npos) return false;
    size_t end = colon + 1;
    while (end < text.size() && text[end] == ' ') ++end;
    size_t digits = end;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
    // Nine digits at most keep stoi in range, as 999999999 fits an int. A sign counts as no digit,
    // so "-5" is refused, and value is left untouched on each refusal.
    if (digits == end || digits - end > 9) return false;
    value = std::stoi(text.substr(end, digits - end));
    return true;
}

// Whether anything is there under the name (a name that cannot even be looked at counts as there:
// writing to it then says why).
bool PathExists(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 || errno != ENOENT;
}

}  // namespace

// Built on the first call and kept for the life of the program. The sample result joins a status
// word ending in a colon with a reply, "Unknown:Empty VBScript".
const std::string& VBScriptTemplate() {
    static const std::string t = Join({
        "const statusAlive       = \"Host is alive:\"",
        "const statusDead        = \"No answer:\"",
        "const statusUnknown     = \"Unknown:\"",
        "const statusNotResolved = \"Unknown host:\"",
        "const statusOk          = \"Ok:\"",
        "const statusBad         = \"Bad:\"",
        "const statusBadContents = \"Bad contents:\"",
        "",
        "FUNCTION PerformTest()",
        " '...",
        " 'put your statements here",
        " '...",
        " PerformTest = statusUnknown+\"Empty VBScript\"  'change this line to return proper test`s \"Status\" and "
        "\"Reply\" value to Norvane",
        "END FUNCTION",
    });
    return t;
}

const std::string& JScriptTemplate() {
    static const std::string t = Join({
        "statusAlive       = 'Host is alive:'",
        "statusDead        = 'No answer:'",
        "statusUnknown     = 'Unknown:'",
        "statusNotResolved = 'Unknown host:'",
        "statusOk          = 'Ok:'",
        "statusBad         = 'Bad:'",
        "statusBadContents = 'Bad contents:'",
        "",
        "function performtest()",
        "{",
        " //...",
        " //put your statements here",
        " //...",
        " return statusUnknown+'Empty JScript'  //change this line to return proper test`s \"Status\" and \"Reply\" "
        "value to Norvane",
        "}",
    });
    return t;
}

// Case does not matter here. A language without a template gives an empty text, which the editable
// language box makes an ordinary case.
std::string ScriptTemplateOf(const std::string& language) {
    const std::string l = LowerAscii(language);
    if (l == "vbscript") return VBScriptTemplate();
    if (l == "jscript") return JScriptTemplate();
    return {};
}

TScriptForm::TScriptForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Script editor");
    setSizeGripEnabled(true);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* fileRow = new QHBoxLayout;
    fileLabel_ = new QLabel("Script file", this);
    file_ = AnyLength(new QLineEdit(this));
    browse_ = new QPushButton("...", this);
    saveAs_ = new QPushButton("Save as...", this);
    fileRow->addWidget(fileLabel_);
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(browse_);
    fileRow->addWidget(saveAs_);
    left->addLayout(fileRow);
    memo_ = new QPlainTextEdit(this);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Keys reach the memo itself but mouse events go to its viewport, so both are watched to
    // follow the cursor.
    memo_->installEventFilter(this);
    memo_->viewport()->installEventFilter(this);
    left->addWidget(memo_, 1);
    auto* status = new QHBoxLayout;
    linePanel_ = new QLabel(this);
    colPanel_ = new QLabel(this);
    modifiedPanel_ = new QLabel("Modified", this);
    errorLabel_ = new QPushButton("Error at: ", this);
    errorLabel_->setFlat(true);
    status->addWidget(linePanel_);
    status->addWidget(colPanel_);
    status->addWidget(modifiedPanel_);
    status->addWidget(errorLabel_);
    status->addStretch();
    left->addLayout(status);
    layout->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    language_ = new QComboBox(this);
    SetEditableAnyLength(language_);
    language_->addItems({"VBScript", "JScript"});
    right->addWidget(language_);
    timeout_ = new QSpinBox(this);
    timeout_->setRange(0, 3600);
    timeout_->setValue(10);
    timeout_->setSuffix(" sec");
    right->addWidget(timeout_);
    macros_ = new QCheckBox("Translate macros", this);
    allowUi_ = new QCheckBox("Allow UI (user interface)", this);
    right->addWidget(macros_);
    right->addWidget(allowUi_);
    log_ = new QPlainTextEdit(this);
    log_->setReadOnly(true);
    right->addWidget(log_, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("Save", QDialogButtonBox::AcceptRole);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    auto* test = buttons->addButton("Test", QDialogButtonBox::ActionRole);
    auto* help = buttons->addButton("Help", QDialogButtonBox::HelpRole);
    ConnectHelpPage(help, "::/HTML/mframe.htm#tests.htm#script");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(test, &QPushButton::clicked, this, [this] { RunTest(); });
    right->addWidget(buttons);
    layout->addLayout(right);

    // The box is editable, so this fires on typing as well as on choosing an entry.
    connect(language_, &QComboBox::currentTextChanged, this, [this] { LanguageChanged(); });
    connect(file_, &QLineEdit::editingFinished, this, [this] { FileNameChanged(); });
    connect(saveAs_, &QPushButton::clicked, this, [this] { SaveAs(); });
    connect(errorLabel_, &QPushButton::clicked, this, [this] { GoToError(); });
    connect(memo_, &QPlainTextEdit::modificationChanged, this, [this] { RefreshPanels(); });
    connect(browse_, &QPushButton::clicked, this, [this] {
        QFileDialog dialog(this);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        StartFileDialogAt(dialog, file_->text().trimmed());
        dialog.setFileMode(QFileDialog::ExistingFile);
        // The scripts of every language are offered first.
        SetFileDialogTypes(dialog, kFilters, 5);
        if (const QString name = ExecForFile(dialog); !name.isEmpty()) {
            file_->setText(name);
            // Setting the text from code does not send editingFinished, so the load is started by
            // hand. If the signal still comes later, the name equals fileName_ and nothing more
            // happens.
            FileNameChanged();
        }
    });
    // Comes last, when the controls and the layout are in place.
    RestoreFormPlacement(*this, kScriptFormPlacement);
}

// Save and Cancel both pass through here, so the window's place is stored whichever way it closes.
void TScriptForm::done(int result) {
    StoreFormPlacement(*this, kScriptFormPlacement);
    QDialog::done(result);
}

// Only watches: the event goes on to the base class. The panels are brought up to date on release,
// when the press has already moved the cursor.
bool TScriptForm::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == memo_ || watched == memo_->viewport()) &&
        (event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonRelease))
        RefreshPanels();
    return QDialog::eventFilter(watched, event);
}

void TScriptForm::RefreshPanels() {
    const QTextCursor c = memo_->textCursor();
    linePanel_->setText(QString(" Line: %1 / %2").arg(c.blockNumber() + 1).arg(memo_->blockCount()));
    colPanel_->setText(QString(" Col: %1").arg(c.positionInBlock() + 1));
    modifiedPanel_->setEnabled(memo_->document()->isModified());
}

// Follows a load, once the new text is in the memo: that text counts as unmodified, and an error
// position found in the former text no longer applies.
void TScriptForm::ResetState() {
    memo_->document()->setModified(false);
    errorKnown_ = false;
    errorLabel_->setText("Error at: ");
    errorLabel_->setEnabled(false);
    log_->clear();
    // Called by hand because modificationChanged comes only when the flag really changes.
    RefreshPanels();
}

void TScriptForm::SetFileField(const std::string& name) {
    // While guard_ is set FileNameChanged returns at once, so a name put into the field by code is
    // not taken as the operator's choice and loads nothing.
    guard_ = true;
    file_->setText(QString::fromStdString(name));
    guard_ = false;
}

// Throws when the file is there but cannot be read. The language box must be set before the call,
// since it picks the template for a file that does not exist.
void TScriptForm::LoadFile(const std::string& name) {
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0 || errno != ENOENT) {
        // Read whole before the memo changes: a file that cannot be read leaves the memo as it was. A
        // folder, a FIFO or a device is no script: refused unread (a FIFO would hold the window until a
        // writer came, /dev/zero never ends), not shown as an empty one that Save would try to write.
        SetMemoText(memo_, ReadWholeFile(name, static_cast<size_t>(kMaxScriptFileSize)));
        return;
    }
    // The template is only in the memo so far. ResetState later marks it unmodified, and accept
    // still writes it because it also checks whether the file exists.
    SetMemoText(memo_, ScriptTemplateOf(language_->currentText().toStdString()));
    CurrentPrompt().MessageDlg("File \"" + name + "\" does not exist.\r\nStandard template is loaded",
                               TMsgDlgType::mtWarning, mbOK);
}

void TScriptForm::SaveFile(const std::string& name) {
    // The script goes to a temporary file renamed over the old one, which a rename would replace even
    // where the operator may not write it: a read-only file or a folder is refused first, with its reason.
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0) {
        // The stat call succeeded, so errno holds no reason for a folder and EISDIR is given by
        // hand; after a failed access call below errno is the true reason.
        if (S_ISDIR(st.st_mode)) throw EInOutError("Cannot write file \"" + name + "\": " + std::strerror(EISDIR));
        if (::access(name.c_str(), W_OK) != 0)
            throw EInOutError("Cannot write file \"" + name + "\": " + std::strerror(errno));
    }
    // Line ends are written as CR LF, also for a file that came with bare line feeds.
    WriteFileAtomic(name, MemoText(memo_));
}

bool TScriptForm::SaveFileOrSay(const std::string& name) {
    try {
        SaveFile(name);
        return true;
    } catch (const std::exception& e) {
        CurrentPrompt().MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
        return false;
    }
}

// The name in the field wins, and an empty field falls back on the last name loaded or saved.
// Empty from both means the script lives in the record.
std::string TScriptForm::FieldFileName() const {
    return file_->text().isEmpty() ? fileName_ : file_->text().toStdString();
}

// Writes the file while the window is still open, so a failed save keeps the text on screen. With
// no file name there is nothing to write here, and Finish puts the script into the record.
void TScriptForm::accept() {
    const std::string name = FieldFileName();
    if (!name.empty() && (memo_->document()->isModified() || !PathExists(name))) {
        if (!SaveFileOrSay(name)) return;
        // Clearing the flag keeps Finish from writing the same file a second time.
        memo_->document()->setModified(false);
    }
    QDialog::accept();
}

void TScriptForm::LanguageChanged() {
    const std::string text = MemoText(memo_);
    // Only an empty memo or an untouched template is replaced; one changed character keeps the
    // text. Typing "VBScrip" over an untouched template empties the memo, and the final "t" brings
    // the template back, because empty text passes this test.
    if (!Trim(text).empty() && text != VBScriptTemplate() && text != JScriptTemplate()) return;
    SetMemoText(memo_, ScriptTemplateOf(language_->currentText().toStdString()));
}

// Throws when the file cannot be read. The test pointer is kept for RunTest, so the test must
// outlive the window's use.
void TScriptForm::Begin(const TCustomTest* test, const TScriptRec& rec, const std::string& fileName) {
    test_ = test;
    loaded_ = rec;
    fileName_ = fileName;
    {
        // Without the blocker, setting the language would run LanguageChanged against whatever the
        // memo held before.
        const QSignalBlocker b(language_);
        language_->setEditText(QString::fromStdString(rec.Language));
        const int i = language_->findText(QString::fromStdString(rec.Language), Qt::MatchFixedString);
        // The search ignores case, so the entry is chosen only when the spelling is equal: a
        // record with "vbscript" keeps that text, and Finish hands it back unchanged.
        if (i >= 0 && language_->itemText(i).toStdString() == rec.Language) language_->setCurrentIndex(i);
    }
    timeout_->setValue(rec.Timeout / 1000);
    // Read back from the box, after rounding and range have done their work: 2500 ms shows as 2.
    // Finish compares with this value, so an untouched box leaves the record at 2500.
    shownTimeout_ = timeout_->value();
    macros_->setChecked(rec.UseMacros);
    allowUi_->setChecked(rec.AllowUI);
    if (!fileName.empty()) {
        LoadFile(fileName);
    } else {
        SetMemoText(memo_, rec.Script);
        // Taken before a template goes in. For an empty script the template therefore differs from
        // what was noted, and Finish stores it as the script.
        shownScript_ = MemoText(memo_);
        if (Trim(rec.Script).empty()) SetMemoText(memo_, ScriptTemplateOf(rec.Language));
    }
    // Must come after the text is set, or the filling itself would count as an edit.
    ResetState();
    const bool inFile = !fileName.empty();
    fileLabel_->setEnabled(inFile);
    file_->setEnabled(inFile);
    saveAs_->setEnabled(inFile);
    browse_->setEnabled(inFile);
    SetFileField(fileName);
    memo_->setFocus();
}

// Expects an accepted dialog. In the file case the record's script stays as it was, and only the
// name and the settings go back.
void TScriptForm::Finish(TScriptRec& rec, std::string& fileName) {
    fileName_ = FieldFileName();
    if (fileName_.empty()) {
        // The memo keeps only LF line ends: a script left as it was shown goes back exactly as it came.
        if (MemoText(memo_) != shownScript_) rec.Script = MemoText(memo_);
    } else if (memo_->document()->isModified() || !PathExists(fileName_)) {
        SaveFile(fileName_);  // done already by "Save", unless the form was not shown
    }
    if (!fileName_.empty()) fileName = fileName_;
    rec.Language = language_->currentText().toStdString();
    // Written only after a change, since the box holds whole seconds and would cut the
    // milliseconds off.
    if (timeout_->value() != shownTimeout_) rec.Timeout = timeout_->value() * 1000;
    rec.UseMacros = macros_->isChecked();
    rec.AllowUI = allowUi_->isChecked();
}

// False means cancelled or not opened, with rec and fileName untouched: the form works on its own
// state until Finish.
bool TScriptForm::Execute(const TCustomTest* test, TScriptRec& rec, std::string& fileName) {
    try {
        Begin(test, rec, fileName);
    } catch (const std::exception& e) {
        CurrentPrompt().MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
        return false;
    }
    if (exec() != QDialog::Accepted) return false;
    Finish(rec, fileName);
    return true;
}

void TScriptForm::FileNameChanged() {
    if (guard_) return;
    const std::string name = file_->text().toStdString();
    if (name == fileName_) return;
    if (memo_->document()->isModified()) {
        const int answer = CurrentPrompt().MessageDlg("Changes to the script have not been saved. Save now?",
                                                      TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel);
        // Whatever is neither Yes nor No, such as Cancel or a closed message, puts the former name
        // back and keeps the text. No goes on and lets the new file replace the edits.
        if (answer != mrYes && answer != mrNo) {
            SetFileField(fileName_);
            return;
        }
        // A save that fails keeps the former file and the text: the operator decides again.
        if (answer == mrYes && !fileName_.empty() && !SaveFileOrSay(fileName_)) {
            SetFileField(fileName_);
            return;
        }
    }
    try {
        LoadFile(name);
    } catch (const std::exception& e) {
        CurrentPrompt().MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
        // The memo still holds the former file's text after a failed load, so the field must name
        // that file again.
        SetFileField(fileName_);
        return;
    }
    ResetState();
    // Set only after the load succeeded; until then fileName_ is the name to go back to.
    fileName_ = name;
}

void TScriptForm::SaveAs() {
    SaveDialogRequest request;
    request.fileName = fileName_;
    request.filter = kFilters;
    request.overwritePrompt = true;
    std::string chosen;
    if (!CurrentPrompt().SaveDialog(request, chosen) || chosen.empty()) return;
    if (!SaveFileOrSay(chosen)) return;
    memo_->document()->setModified(false);
    // With a script file in use, the chosen file becomes the one being edited and later saves go
    // there. A script held in the record would only be copied out and stays with the record.
    if (!fileName_.empty()) {
        fileName_ = chosen;
        SetFileField(chosen);
    }
    RefreshPanels();
}

// Runs the text and settings on screen, saved or not, through a local record, so a test changes
// neither the loaded record nor the file.
void TScriptForm::RunTest() {
    TScriptRec rec{};
    rec.Script = MemoText(memo_);
    rec.Language = Trim(language_->currentText().toStdString());
    rec.Timeout = timeout_->value() * 1000;
    rec.AllowUI = allowUi_->isChecked();
    rec.UseMacros = macros_->isChecked();
    uint8_t status = 0;
    std::string reply, error;
    WithWaitCursor([&] { RunTestScriptWait(test_, rec, status, reply, error); });
    if (!error.empty()) {
        log_->appendPlainText(QString::fromStdString(ReplaceAll("\t", " ", error, true)));
        const std::string flat = ReplaceAll("\r", " ", error, true);
        int number = 0, line = 0, column = 0;
        // All three numbers must be found, though only line and column are used. They land in
        // locals first, so a partly matching message leaves the stored position alone.
        errorKnown_ = NumberAfter(flat, "Error number", number) && NumberAfter(flat, "Line", line) &&
                      NumberAfter(flat, "Column", column);
        if (errorKnown_) errorLine_ = line, errorColumn_ = column;
    } else {
        errorKnown_ = false;
        log_->appendPlainText(QString::fromStdString("Script executed\r\nStatus: " +
                                                     std::string(status < StatusNames.size() ? StatusNames[status] : "?") +
                                                     "\r\nReply: " + reply));
    }
    errorLabel_->setText(errorKnown_ ? QString("Error at: %1/%2").arg(errorLine_).arg(errorColumn_) : "Error at: ");
    errorLabel_->setEnabled(errorKnown_);
}

void TScriptForm::GoToError() {
    if (!errorKnown_) return;
    // The script's position counts from one and the document's from zero: an error at 12/5 goes to
    // block 11 and then 4 characters right. The max calls keep a reported 0 from going negative.
    QTextCursor c(memo_->document()->findBlockByNumber(std::max(0, errorLine_ - 1)));
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, std::max(0, errorColumn_ - 1));
    memo_->setTextCursor(c);
    RefreshPanels();
}

}  // namespace nv
