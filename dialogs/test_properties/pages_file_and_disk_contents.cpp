// The pages that look into files: compare files, count files and the text log.
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <iterator>
#include <optional>

#include "core/model/test_classes.h"
#include "core/model/test_record_fields.h"
#include "core/model/text_log_reply_mode.h"
#include "core/text/expressions.h"
#include "dialogs/test_properties/page_groups.h"
#include "dialogs/test_properties/pages_file_and_disk.h"
#include "dialogs/test_properties/test_page_binder.h"
#include "dialogs/test_subdialogs/text_log_form.h"

namespace nv::dialogs::file_pages {

namespace {

// ---------------------------------------------------------------- compare files

constexpr const char* kCompareChecks[] = {"fcmpTimeChk", "fcmpSizeChk", "fcmpContentsChk"};

// The condition list's items, which the proposed comment quotes too.
constexpr const char* kConditions[] = {"files are different",   "files are identical",
                                       "1st file contains 2nd", "1st file does not contain 2nd",
                                       "file contains string",  "file does not contain string"};

// Modes 4 and 5 look for a string in one file; 0 to 3 compare two files.
bool StringMode(int mode) { return mode == 4 || mode == 5; }

// For "C:\in\a.txt" and "D:\b.txt" the title is: compare "a.txt" & "b.txt". In the string modes
// only the first name appears, since the second control then holds no file.
std::string CompareTitle(const TPageValues& v) {
    std::string t = "compare \"" + FileNameOf(v.Text("fcmpFile1Edit")) + "\"";
    if (!StringMode(v.Number("fcmpConditionCombo"))) t += " & \"" + FileNameOf(v.Text("fcmpFile2Edit")) + "\"";
    return t;
}

}  // namespace

// The condition list drives this page. Changed shows either the second file or the search string
// and adapts the boxes to it, while LoadFields and StoreFields route the one File2 field to
// whichever of the two controls the mode uses.
TPageDesc CompareFilesPage() {
    TPageDesc p;
    p.Method = 21;
    p.Sheet = "Compare Files";
    p.HelpAnchor = "#filecmp";
    p.Rows = {
        {.Field = "File1", .Control = "fcmpFile1Edit", .Label = "1st file", .Kind = TRowControl::Line, .Trim = true},
        {.Field = "UseMacros1", .Control = "fcmpMacrosChk1", .Label = "Translate macros", .Kind = TRowControl::Check,
         .Beside = true},
        {.Field = "AlertMode", .Control = "fcmpConditionCombo", .Label = "Alert when:", .Kind = TRowControl::List,
         .Items = {std::begin(kConditions), std::end(kConditions)}},
        // One record field: the second file (modes 0-3) or the string (modes 4, 5; stored below).
        {.Field = "File2", .Control = "fcmpFile2Edit", .Label = "2nd file", .Kind = TRowControl::Line, .Trim = true},
        {.Field = nullptr, .Control = "fcmpStringCombo", .Label = "string", .Kind = TRowControl::Combo},
        {.Field = "UseMacros2", .Control = "fcmpMacrosChk2", .Label = "Translate macros", .Kind = TRowControl::Check,
         .Beside = true},
        {.Field = "MissingCheck", .Control = "fcmpMissingChk", .Label = "or file(s) is(are) missing",
         .Kind = TRowControl::Check},
        {.Field = "CheckTime", .Control = "fcmpTimeChk", .Label = "Time", .Kind = TRowControl::Check},
        {.Field = "CheckSize", .Control = "fcmpSizeChk", .Label = "Size", .Kind = TRowControl::Check, .Beside = true},
        {.Field = "CheckContent", .Control = "fcmpContentsChk", .Label = "Contents", .Kind = TRowControl::Check,
         .Beside = true},
        {.Field = "CaseSensitive", .Control = "fcmpCaseChk", .Label = "Case sensitive", .Kind = TRowControl::Check},
        {.Field = "WholeWords", .Control = "fcmpWholeWordChk", .Label = "Whole words only", .Kind = TRowControl::Check,
         .Beside = true},
    };
    // In the string modes an empty first file meets both of the first two conditions. The narrower
    // one stands first, so that its wording, which does not speak of a "1st file", is the one that
    // fits the page as shown.
    p.Checks = {
        {[](const TPageValues& v) { return StringMode(v.Number("fcmpConditionCombo")) && Empty(v.Text("fcmpFile1Edit")); },
         "Please, specify a file name", "fcmpFile1Edit"},
        {[](const TPageValues& v) { return Empty(v.Text("fcmpFile1Edit")); }, "Please, specify a name for the 1st file",
         "fcmpFile1Edit"},
        {[](const TPageValues& v) {
             // In the string modes the second file's line is hidden, so an empty one must not
             // count as an error.
             return !StringMode(v.Number("fcmpConditionCombo")) && Empty(v.Text("fcmpFile2Edit"));
         },
         "Please, specify a name for the 2nd file", "fcmpFile2Edit"},
        {[](const TPageValues& v) {
             return StringMode(v.Number("fcmpConditionCombo")) && v.Text("fcmpStringCombo").empty();
         },
         "Please, provide a string to look up", "fcmpStringCombo"},
        {[](const TPageValues& v) {
             // Only "different" and "identical" (0 and 1) need a comparison method. In modes 2 and
             // 3 the three boxes are disabled, so demanding one there could never be satisfied.
             return v.Number("fcmpConditionCombo") <= 1 && !v.Number("fcmpTimeChk") && !v.Number("fcmpSizeChk") &&
                    !v.Number("fcmpContentsChk");
         },
         "Please, select one or more comparison methods", "fcmpTimeChk"},
    };
    p.ProposeTitle = CompareTitle;
    p.AfterAdd = FocusAfterAdd("fcmpConditionCombo");
    p.ProposeComment = [](const TPageValues& v) {
        const int mode = v.Number("fcmpConditionCombo");
        std::string c = "alert when ";
        // The range test covers a list without a selection, where the mode is -1.
        c += mode >= 0 && mode < static_cast<int>(std::size(kConditions)) ? kConditions[mode] : "";
        // The opening quote is added here and the closing one at the return. Mode 1 with a.txt and
        // b.txt gives: alert when files are identical ("a.txt" & "b.txt").
        c += " (\"" + FileNameOf(v.Text("fcmpFile1Edit"));
        if (!StringMode(mode)) c += "\" & \"" + FileNameOf(v.Text("fcmpFile2Edit"));
        return c + "\")";
    };
    p.History = {{"File2",
                  {"fcmpStringCombo"},
                  [](const TRecordView& r) { return StringMode(static_cast<int>(r.GetInt(Field(r, "AlertMode")))); }}};
    p.Setup = [](TPageBinder& b) {
        SizeControls(b);
        // The box is checked and its line then hidden, so a new test starts with MissingCheck on
        // and the user sees no control for it. The row still ties the box to the record field.
        Check(b, "fcmpMissingChk")->setChecked(true);
        ShowRow(b, "fcmpMissingChk", false);
        // The comparison boxes stand under one caption.
        if (auto* time = b.Control("fcmpTimeChk"))
            static_cast<QHBoxLayout*>(time->parentWidget()->layout())->insertWidget(0, new QLabel("Compare: "));
        // Matches no item of the condition list, so the first Changed with a selected condition is
        // treated as a new condition.
        b.Page()->setProperty("fcmpMode", -1);
    };
    p.LoadFields = [](TPageBinder& b, const TRecordView& r) {
        const std::string second = r.GetText(Field(r, "File2"));
        if (StringMode(static_cast<int>(r.GetInt(Field(r, "AlertMode"))))) {
            // The File2 row belongs to the second file's line, but here the field holds a search
            // string. It is shown in the string combo, and the line is cleared so the string does
            // not turn up as a file name when the user switches to a two-file condition.
            Combo(b, "fcmpStringCombo")->setEditText(QString::fromStdString(second));
            Line(b, "fcmpFile2Edit")->clear();
        } else {
            // Removes a string left over from a test shown earlier.
            Combo(b, "fcmpStringCombo")->setEditText(QString());
        }
    };
    p.StoreFields = [](const TPageBinder& b, TRecordView& r) {
        // In modes 0 to 3 the File2 row already stores the second file, so only the string modes
        // have to put their own text into the field.
        if (StringMode(b.Number("fcmpConditionCombo")))
            r.SetText(Field(r, "File2"), b.Text("fcmpStringCombo"));
    };
    p.Changed = [](TPageBinder& b) {
        const int mode = b.Number("fcmpConditionCombo");
        // A new condition: the comparison boxes mean nothing beyond "different" and "identical". (While
        // a test loads, its own boxes are set after the condition.)
        if (b.Page()->property("fcmpMode").toInt() != mode) {
            // Recorded before the boxes are cleared: should clearing a box lead back into Changed,
            // the mode already matches and the clearing is not repeated.
            b.Page()->setProperty("fcmpMode", mode);
            // Clearing happens once per change of condition and only for modes 2 to 5. Going from
            // 0 to 1 keeps the chosen methods; going from 1 to 2 and back to 1 leaves all three
            // boxes clear.
            if (mode >= 2)
                for (const char* c : kCompareChecks) Check(b, c)->setChecked(false);
        }
        // Unlike the clearing, this is applied on every call, so the boxes follow the condition
        // after a test is loaded too.
        for (const char* c : kCompareChecks) b.Control(c)->setEnabled(mode <= 1);
        const bool str = StringMode(mode);
        ShowRow(b, "fcmpFile2Edit", !str);
        ShowRow(b, "fcmpStringCombo", str);
        // The second line's macro box goes with whichever control is shown.
        QWidget* macros2 = b.Control("fcmpMacrosChk2");
        // The parent of the visible control is its line. Only one of the two lines is shown, and a
        // macro box left on the other would be hidden with it.
        QWidget* host = b.Control(str ? "fcmpStringCombo" : "fcmpFile2Edit")->parentWidget();
        // Changed runs often, and the box is moved only when it sits on the wrong line.
        if (macros2->parentWidget() != host) {
            auto* line = static_cast<QHBoxLayout*>(host->layout());
            // Inserted before the last item of the line, which stays at the end. Adding the box to
            // this layout also gives it the line as its new parent.
            line->insertWidget(line->count() - 1, macros2);
            macros2->show();  // a widget given to another parent starts hidden
        }
        // The size and contents boxes stand beside the time box, so this hides all three and their
        // caption. In modes 2 and 3 they stay visible but disabled.
        ShowRow(b, "fcmpTimeChk", !str);
        // Takes the whole-words box along, which shares the line.
        ShowRow(b, "fcmpCaseChk", str);
        SetRowLabel(b, "fcmpFile1Edit", str ? "file" : "1st file");
    };
    return p;
}

// ---------------------------------------------------------------- count files

namespace {

// Items 1 to 4 of the mode list (older, newer, bigger, smaller) compare with a number; 0 and 5
// just count.
bool CountsByValue(int mode) { return mode >= 1 && mode <= 4; }

}  // namespace

// CountValue is one number with two meanings: minutes in modes 1 and 2, bytes in modes 3 and 4.
// Changed keeps the unit label in step with the mode, but it does not convert the number when the
// mode changes.
TPageDesc CountFilesPage() {
    TPageDesc p;
    p.Method = 29;
    p.Sheet = "Count Files";
    p.HelpAnchor = "#countfiles";
    p.Rows = {
        {.Field = "Folder", .Control = "cfFolderEdit", .Label = "Folder", .Kind = TRowControl::Line, .Trim = true},
        {.Field = "Mask", .Control = "cfMaskEdit", .Label = "File name mask", .Kind = TRowControl::Combo, .Trim = true},
        {.Field = "SubFolders", .Control = "cfSubfolderChk", .Label = "Include sub-folders", .Kind = TRowControl::Check},
        {.Field = "UseMacros", .Control = "cfMacrosChk", .Label = "Translate macros", .Kind = TRowControl::Check,
         .Beside = true},
        {.Field = "CountMode", .Control = "cfCheckCombo", .Label = "", .Kind = TRowControl::List,
         .Items = {"Count all files", "Count files older than", "Count files newer than", "Count files bigger than",
                   "Count files smaller than", "Count subfolders only"}},
        {.Field = "CountValue", .Control = "cfNumericEdit", .Label = "", .Kind = TRowControl::Spin, .Min = 1,
         .Max = 2147483647, .Initial = 60, .Beside = true},
        {.Field = "FilesLimit", .Control = "cfLimitEdit", .Label = "Alert when folder contains more than ",
         .Kind = TRowControl::Spin, .Min = 0, .Max = 2147483647, .Initial = 100, .Suffix = "files"},
    };
    p.Checks = {
        {[](const TPageValues& v) { return Empty(v.Text("cfFolderEdit")); }, "Please, specify a folder name",
         "cfFolderEdit"},
        {[](const TPageValues& v) { return Empty(v.Text("cfMaskEdit")); }, "Please, specify a file name mask",
         "cfMaskEdit"},
    };
    p.ProposeTitle = [](const TPageValues& v) { return "Count Files: " + LastNameOfPath(v.Text("cfFolderEdit")); };
    p.ProposeComment = [](const TPageValues& v) { return v.Text("cfFolderEdit"); };
    p.History = {{"Mask", {"cfMaskEdit"}}};
    p.Setup = [](TPageBinder& b) {
        SizeControls(b);
        auto* unit = new QLabel;
        // Changed finds the unit label by this name, so the two must agree.
        unit->setObjectName("Panel7");
        auto* line = static_cast<QHBoxLayout*>(b.Control("cfNumericEdit")->parentWidget()->layout());
        // Placed right after the number so that the unit reads as part of it, whatever else is on
        // the line.
        line->insertWidget(line->indexOf(b.Control("cfNumericEdit")) + 1, unit);
        // Gives a new test a mask that passes the check above without typing.
        Combo(b, "cfMaskEdit")->setEditText("*.*");
    };
    p.Changed = [](TPageBinder& b) {
        const int mode = b.Number("cfCheckCombo");
        auto* value = qobject_cast<QSpinBox*>(b.Control("cfNumericEdit"));
        auto* unit = b.Page()->findChild<QLabel*>("Panel7");
        // Changed can be called before Setup has added the label.
        if (!unit) return;  // still being built
        // Modes 0 and 5 take no value: the mode list has the line to itself.
        value->setVisible(CountsByValue(mode));
        unit->setVisible(CountsByValue(mode));
        const bool minutes = mode == 1 || mode == 2;
        unit->setText(minutes ? "min" : "bytes");
        // A value of 60 shows "60 min = 01:00" and 1440 shows "1440 min = 1 day(s) 00:00". For
        // bytes the tip is emptied, or the last time hint would remain.
        value->setToolTip(minutes ? QString::fromStdString(AgeHint(value->value())) : QString());
    };
    return p;
}

// ---------------------------------------------------------------- text log

namespace {

// The describing text is made from a test object, so a temporary one is filled with just the four
// reply fields of the record. It serves both the loading of a test and the return from the display
// dialog.
void ShowDisplayMode(TPageBinder& b, const TRecordView& r) {
    TTextLogTest t;
    t.Rec.ReplyMode = static_cast<uint8_t>(r.GetInt(Field(r, "ReplyMode")));
    t.Rec.ReplyFilter = static_cast<uint8_t>(r.GetInt(Field(r, "ReplyFilter")));
    t.Rec.ReplyRange1 = static_cast<int32_t>(r.GetInt(Field(r, "ReplyRange1")));
    t.Rec.ReplyRange2 = static_cast<int32_t>(r.GetInt(Field(r, "ReplyRange2")));
    Line(b, "tlDisplayEdit")->setText(QString::fromStdString(GetReplyModeText(t)));
}

// Edits what the test reports straight in the dialog's working test (a new test's page was never
// loaded, so its record is the working test's, not a loaded one).
void EditDisplayMode(TPageBinder& b) {
    // Declared outside the if because r may point into it until the end of the function.
    std::optional<TRecordView> working;
    // The method is compared because the field names looked up below belong to the text log
    // record. If the working test is of another kind, the binder's own record is used instead, and
    // with neither there is nothing to edit.
    if (TCustomTest* t = WorkingTestOf(b); t && t->GetMethodId() == 37) working.emplace(t->Params());
    TRecordView* r = working ? &*working : b.Record();
    if (!r) return;
    // The dialog edits this separate record, so a cancelled edit returns before anything is
    // written to the test.
    TTextLogRec rec;
    rec.ReplyMode = static_cast<uint8_t>(r->GetInt(Field(*r, "ReplyMode")));
    rec.ReplyFilter = static_cast<uint8_t>(r->GetInt(Field(*r, "ReplyFilter")));
    rec.ReplyRange1 = static_cast<int32_t>(r->GetInt(Field(*r, "ReplyRange1")));
    rec.ReplyRange2 = static_cast<int32_t>(r->GetInt(Field(*r, "ReplyRange2")));
    if (!EditTextLogDisplayMode(rec, b.Page())) return;
    // No row of the page stores these four fields, so they have to be written here or the edit
    // would be lost.
    r->SetInt(Field(*r, "ReplyMode"), rec.ReplyMode);
    r->SetInt(Field(*r, "ReplyFilter"), rec.ReplyFilter);
    r->SetInt(Field(*r, "ReplyRange1"), rec.ReplyRange1);
    r->SetInt(Field(*r, "ReplyRange2"), rec.ReplyRange2);
    // Reads the values back from the record, so the line shows what was stored.
    ShowDisplayMode(b, *r);
}

// The converter's complaint about a look-for expression; empty when it converts.
std::string ExpressionError(const std::string& text) {
    try {
        // The converted expression is thrown away; the call is made only for the exception it
        // raises on bad input. TextMatchOperators makes it accept the operators of text matching.
        InfixToRPN(text, nullptr, TextMatchOperators);
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

}  // namespace

// The display line and its button have no record field. The four reply fields behind them are
// listed in OtherFields and travel through EditDisplayMode and ShowDisplayMode alone.
TPageDesc TextLogPage() {
    TPageDesc p;
    p.Method = 37;
    p.Sheet = "Text Log test";
    p.HelpAnchor = "#textlog";
    p.Rows = {
        {.Field = "File", .Control = "tlFileEdit", .Label = "File", .Kind = TRowControl::Line, .Trim = true},
        {.Field = "FileMacros", .Control = "tlFileMacroChk", .Label = "Use date macros", .Kind = TRowControl::Check},
        {.Field = "LookMode", .Control = "tlLookModeCombo", .Label = "", .Kind = TRowControl::List,
         .Items = {"string", "expression"}},
        {.Field = "LookFor", .Control = "tlLookForCombo", .Label = "Look for", .Kind = TRowControl::Combo},
        {.Field = "MatchCase", .Control = "tlCaseChk", .Label = "Case sensitive", .Kind = TRowControl::Check},
        {.Field = "WholeWord", .Control = "tlWordsChk", .Label = "Whole words only", .Kind = TRowControl::Check,
         .Beside = true},
        {.Field = "UseMacros", .Control = "tlMacrosChk", .Label = "Macros", .Kind = TRowControl::Check, .Beside = true},
        {.Field = "AlertMode", .Control = "tlReportChk", .Label = "Warn of", .Kind = TRowControl::List, .Initial = 1,
         .Items = {"all new events", "last new event"}},
        {.Field = nullptr, .Control = "tlDisplayEdit", .Label = "Display", .Kind = TRowControl::Line},
        {.Field = nullptr, .Control = "tlDisplayBtn", .Label = "...", .Kind = TRowControl::Button,
         .Clicked = EditDisplayMode, .Beside = true},
    };
    p.Checks = {
        {[](const TPageValues& v) { return Empty(v.Text("tlFileEdit")); }, "Please, specify a file name", "tlFileEdit"},
        {[](const TPageValues& v) { return v.Text("tlLookForCombo").empty(); }, "Please, provide a string to look up",
         "tlLookForCombo"},
        {[](const TPageValues& v) {
             // The text is parsed only when item 1, "expression", is chosen. As a plain string,
             // something like "error (" is valid and must not be rejected for its open bracket.
             return v.Number("tlLookModeCombo") == 1 && !ExpressionError(v.Text("tlLookForCombo")).empty();
         },
         "Error in expression: ", "tlLookForCombo",
         [](const TPageValues& v) { return "Error in expression: " + ExpressionError(v.Text("tlLookForCombo")); }},
    };
    // The title takes the bare file name and the comment the full path: "C:\logs\app.log" gives
    // "TextLog: app.log" and "TextLog: C:\logs\app.log".
    p.ProposeTitle = [](const TPageValues& v) { return "TextLog: " + FileNameOf(v.Text("tlFileEdit")); };
    p.ProposeComment = [](const TPageValues& v) { return "TextLog: " + v.Text("tlFileEdit"); };
    p.History = {{"LookFor", {"tlLookForCombo"}}};
    p.OtherFields = {"ReplyMode", "ReplyFilter", "ReplyRange1", "ReplyRange2"};
    p.Setup = [](TPageBinder& b) {
        SizeControls(b);
        // The line is a display only; its text changes through the button beside it.
        Line(b, "tlDisplayEdit")->setEnabled(false);
        // A new test's page is not loaded, so ShowDisplayMode has not run for it. The line starts
        // with the text of a default test instead of being empty.
        Line(b, "tlDisplayEdit")->setText(QString::fromStdString(GetReplyModeText(TTextLogTest())));
        auto* file = Line(b, "tlFileEdit");
        // Leaving the field takes the quotes off a quoted name.
        QObject::connect(file, &QLineEdit::editingFinished, file, [file] {
            const QString t = file->text().trimmed();
            // The size test matters for a lone quote, which both starts and ends with a quote and
            // would be wiped out. A path such as "C:\my logs\a.log", pasted with its quotes, loses
            // them and any blanks outside them; unquoted text is left as typed.
            if (t.size() > 1 && t.startsWith('"') && t.endsWith('"')) file->setText(t.mid(1, t.size() - 2));
        });
    };
    // The rows load everything else, so only the display line needs work here.
    p.LoadFields = ShowDisplayMode;
    return p;
}

}  // namespace nv::dialogs::file_pages
