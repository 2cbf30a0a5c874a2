// The pages of the tests that run code: an external program, a plug-in and a script.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include "core/base/product_basics.h"
#include "core/base/prompt.h"
#include "core/base/strings.h"
#include "core/base/system_helpers.h"
#include "core/model/test_classes.h"
#include "core/settings/settings_helpers.h"
#include "dialogs/test_properties/page_groups.h"
#include "dialogs/test_properties/pages_system_helpers.h"
#include "dialogs/test_subdialogs/script_form.h"
#include "engine/probes/script_runner.h"
#include "widgets/busy_cursor.h"

namespace nv::dialogs {

namespace {

// The show commands the window-mode items stand for, in item order.
constexpr int kWindowModes[] = {1, 0, 3, 2, 7, 4};

// Finds the item whose show command equals mode: 3 gives item 2 and 7 gives item 4. A command
// outside the table gives -1. The way back, in the row's ToField, reads the table by index and
// takes 1 for an index outside 0 to 5.
int64_t WindowModeItem(int64_t mode) {
    for (int i = 0; i < 6; ++i)
        if (kWindowModes[i] == mode) return i;
    return -1;
}

// Takes off one surrounding pair of quotes, so "a b.js" in quotes becomes a b.js. The length test
// keeps a lone quote character from counting as both the opening and the closing one.
std::string Unquoted(const std::string& s) {
    return s.size() >= 2 && s.front() == '"' && s.back() == '"' ? s.substr(1, s.size() - 2) : s;
}

// The file of the program a command line starts: its first word, split as the test splits it, looked up
// in PATH when it is a bare name, and in the program folder, where the test runs it, when it is relative.
std::string ProgramFileOf(const std::string& commandLine) {
    const std::vector<std::string> words = SplitCommandLine(commandLine);
    // The tests below read the first word and its first character, so both must exist.
    if (words.empty() || words.front().empty()) return {};
    const std::string& program = words.front();
    if (program.find('/') == std::string::npos) return ResolveProgram(program);
    // An absolute path stays as it is; tools/run gets the program folder in front. Nothing is put
    // between the two, so ProgramFolder() has to end with a separator.
    return program.front() == '/' ? program : ProgramFolder() + program;
}

}  // namespace

// ---------------------------------------------------------------- external program (6)

TPageDesc ExternalProgramPage() {
    // The rows tie record fields to controls, and the functions after them work on the texts the
    // page shows, not on the stored record. A check returns true when the input is to be refused.
    TPageDesc p;
    p.Method = 6;
    p.Sheet = "External program";
    p.HelpAnchor = "#execheck";
    // Condition starts at 3, counted from 0, which is "is <> from". The lowest error level is
    // written as a subtraction because 2147483648 does not fit a 32-bit int, even with a minus in
    // front; the range covers every such int. KillAfter starts at 1, so a wait of 0 seconds cannot
    // be entered.
    p.Rows = {
        {.Field = "CommandLine", .Control = "ExternalCmdEdit", .Label = "External program : ", .Kind = TRowControl::Line,
         .Trim = true},
        {.Field = nullptr, .Control = "ExternalCmdBtn", .Label = "...", .Kind = TRowControl::Button,
         .Clicked =
             [](TPageBinder& b) {
                 // The chooser starts at the program the box names now. A chosen file replaces the
                 // whole command line, arguments included; cancelling leaves it alone.
                 const std::string file =
                     ChooseExistingFile(b, "External application", "Executable files|*.exe|All filed (*.*)|*.*", 1,
                                        ProgramFileOf(b.Text("ExternalCmdEdit")));
                 // The box holds a command line: a name with a blank stays one word.
                 if (!file.empty()) SetControlText(b, "ExternalCmdEdit", QuoteCommandWord(file));
             },
         .Beside = true},
        {.Field = "Condition", .Control = "ConditionCombo", .Label = "Alert if the errorlevel returned by program",
         .Kind = TRowControl::List, .Initial = 3, .Items = {"is < then", "is > then", "is = to", "is <> from"}},
        {.Field = "ErrorLevel", .Control = "ErrorLevelEdit", .Label = "", .Kind = TRowControl::Spin,
         .Min = -2147483647 - 1, .Max = 2147483647, .Step = 100, .Beside = true},
        {.Field = "UseKillAfter", .Control = "KillAppChk", .Label = "Kill application if not answer after ",
         .Kind = TRowControl::Check},
        {.Field = "KillAfter", .Control = "WaitTimeEdit", .Label = "", .Kind = TRowControl::Spin, .Min = 1,
         .Max = 2147483647, .Step = 30, .Initial = 60, .Suffix = "sec", .Beside = true},
        {.Field = "WindowMode", .Control = "WinModeCombo", .Label = "Window mode", .Kind = TRowControl::List,
         .Items = {"SW_SHOWNORMAL", "SW_HIDE", "SW_SHOWMAXIMIZED", "SW_SHOWMINIMIZED", "SW_SHOWMINNOACTIVE",
                   "SW_SHOWNOACTIVATE"}, .ToControl = WindowModeItem,
         .ToField = [](int64_t i) -> int64_t { return i >= 0 && i < 6 ? kWindowModes[i] : 1; }},
    };
    p.Checks = {{[](const TPageValues& v) { return Empty(v.Text("ExternalCmdEdit")); },
                 "Please, provide command line to execute", "ExternalCmdEdit"}};
    // The folder is cut from the word GetWord picks, so /opt/tools/ping.sh gives the title
    // ping.sh; the proposed comment keeps the whole command line.
    p.ProposeTitle = [](const TPageValues& v) { return LastPathElement(GetWord(Trim(v.Text("ExternalCmdEdit")), 1)); };
    p.ProposeComment = [](const TPageValues& v) { return Trim(v.Text("ExternalCmdEdit")); };
    p.KeyControls = {"ExternalCmdEdit"};
    p.Setup = [](TPageBinder& b) {
        Widen(b, {"ExternalCmdEdit"}, 360);
        NarrowBrowseButtons(b);
        SetHint(b, "KillAppChk",
                "If the external application don't terminate after defined time, Norvane terminate this application.");
        // Checking the box by hand warns; a load sets it without a click.
        auto* kill = qobject_cast<QCheckBox*>(b.Control("KillAppChk"));
        // With the page as the context object, Qt drops the connection when the page is destroyed.
        QObject::connect(kill, &QCheckBox::clicked, b.Page(), [](bool checked) {
            if (checked)
                CurrentPrompt().ShowMessage(
                    "If the external application does not complete within the specified time, Norvane will terminate "
                    "this application.\r\r****  Be aware this could cause data loss  ****");
        });
        // A show command no item stands for leaves the combo as it was.
        auto* mode = ComboOf(b, "WinModeCombo");
        // The last valid item is kept as a property of the combo itself, so it lives as long as
        // the widget. It is set before the handler is connected, so that the first fall-back
        // already has an item to return to.
        mode->setProperty("lastItem", mode->currentIndex());
        // With item 2 shown, an index of -1 makes the handler select 2 again. That call enters the
        // handler a second time with 2, which is just noted as the last item, and the exchange
        // ends there.
        QObject::connect(mode, &QComboBox::currentIndexChanged, b.Page(), [mode](int i) {
            if (i < 0) mode->setCurrentIndex(mode->property("lastItem").toInt());
            else mode->setProperty("lastItem", i);
        });
    };
    return p;
}

// ---------------------------------------------------------------- plug-in (7)

TPageDesc PluginPage() {
    // Both the check and the proposed texts trim or ignore blanks around the DLL name, so a box
    // holding nothing but blanks counts as empty.
    TPageDesc p;
    p.Method = 7;
    p.Sheet = "Plug-in";
    p.Rows = {
        {.Field = "DLLFile", .Control = "ExternalDLLEdit", .Label = "plug-in DLL name", .Kind = TRowControl::Line,
         .Trim = true},
        {.Field = nullptr, .Control = "ExternalDLLBtn", .Label = "...", .Kind = TRowControl::Button,
         .Clicked =
             [](TPageBinder& b) {
                 const std::string file = ChooseExistingFile(b, "Plug-in", "DLL|*.dll|All files|*.*", 1,
                                                             Trim(b.Text("ExternalDLLEdit")));
                 // A cancelled chooser returns an empty name; the box keeps its text and no
                 // message appears.
                 if (file.empty()) return;
                 SetControlText(b, "ExternalDLLEdit", file);
                 // No plug-in can be loaded here: the name is kept, the user is told.
                 CurrentPrompt().ShowMessage("Error: \"" + file + "\" is not a plug-in for Norvane");
             },
         .Beside = true},
        // The parameters are the record's second text.
        {.Field = "ReservedStr1", .Control = "DllParamsCombo", .Label = "Parameters", .Kind = TRowControl::Combo},
    };
    p.Checks = {{[](const TPageValues& v) { return Empty(v.Text("ExternalDLLEdit")); }, "Please, specify a DLL",
                 "ExternalDLLEdit"}};
    // Backslashes separate folders too, so C:\Plugins\disk.dll gives the title disk.dll.
    p.ProposeTitle = [](const TPageValues& v) { return LastPathElement(Trim(v.Text("ExternalDLLEdit"))); };
    p.ProposeComment = [](const TPageValues& v) { return Trim(v.Text("ExternalDLLEdit")); };
    p.History = {{"ReservedStr1", {"DllParamsCombo"}}};
    p.KeyControls = {"ExternalDLLEdit", "DllParamsCombo"};
    p.Setup = [](TPageBinder& b) {
        Widen(b, {"ExternalDLLEdit", "DllParamsCombo"}, 360);
        NarrowBrowseButtons(b);
    };
    return p;
}

// ---------------------------------------------------------------- script (32)

namespace {

// Points into the working test, so a write through the pointer changes that test at once; the
// caller does not own it. The result is null when there is no working test or it holds another
// kind of record.
TScriptRec* ScriptRecOf(const TPageBinder& b) {
    auto* t = dynamic_cast<TRecordTest<TScriptRec>*>(WorkingTestOf(b));
    return t ? &t->Rec : nullptr;
}

// The radio group yields the chosen button's entry in Values, not its position: 1 for the external
// file, 0 for a script kept with the test.
bool FileMode(const TPageValues& v) { return v.Number("scriptModeGroup") != 0; }

// No control on the page holds the script text, so it is read from the working test. Values that
// do not come from a page binder, or a test of another kind, give an empty text.
std::string ScriptTextOf(const TPageValues& v) {
    auto* b = dynamic_cast<const TPageBinder*>(&v);
    const TScriptRec* r = b ? ScriptRecOf(*b) : nullptr;
    return r ? r->Script : std::string();
}

// The page's script settings with the working test's script text.
TScriptRec ScriptFromPage(const TPageBinder& b) {
    TScriptRec r;
    // The copy comes first so that fields without a control, the script text among them, survive;
    // the lines below then put the page's current values over it.
    if (const TScriptRec* w = ScriptRecOf(b)) r = *w;
    r.ExternalFile = FileMode(b);
    r.ScriptFile = Trim(b.Text("scriptFilenameEdit"));
    r.Language = Trim(b.Text("scriptLanguageCombo"));
    // The page shows seconds and the record holds milliseconds: 10 becomes 10000.
    r.Timeout = b.Number("scriptTimeoutEdit") * 1000;
    r.AllowUI = b.Number("scriptAllowUIChk") != 0;
    r.UseMacros = b.Number("scriptUseMacros") != 0;
    return r;
}

// Edits a temporary record made from the page and the working test's script. After OK the script
// text goes straight into the working test, while the other settings return to their controls.
// Cancelling changes neither.
void EditScript(TPageBinder& b) {
    TScriptRec* working = ScriptRecOf(b);
    if (!working) return;
    std::string fileName;
    if (FileMode(b)) {
        // Quotes typed around the name are taken off, since the form is given a file name and not
        // a command line.
        fileName = Unquoted(Trim(b.Text("scriptFilenameEdit")));
        if (fileName.empty()) {
            CurrentPrompt().ShowMessage("Please, specify a file name");
            if (QWidget* f = b.Control("scriptFilenameEdit")) f->setFocus();
            return;
        }
    }
    TScriptRec rec = ScriptFromPage(b);
    TScriptForm form(b.Page()->window());
    form.setObjectName("ScriptForm");
    if (!form.Execute(WorkingTestOf(b), rec, fileName)) return;
    // The script has no control to carry it, so it is written to the test here; the checks on the
    // script text read it from there.
    working->Script = rec.Script;
    SetControlText(b, "scriptLanguageCombo", rec.Language);
    // Whole seconds are shown, so 2500 ms would appear as 2, and the spin box holds the value
    // within its range of 0 to 3600.
    if (auto* t = qobject_cast<QSpinBox*>(b.Control("scriptTimeoutEdit"))) t->setValue(rec.Timeout / 1000);
    if (auto* c = qobject_cast<QCheckBox*>(b.Control("scriptAllowUIChk"))) c->setChecked(rec.AllowUI);
    if (auto* c = qobject_cast<QCheckBox*>(b.Control("scriptUseMacros"))) c->setChecked(rec.UseMacros);
    // An empty name leaves the file field as it is.
    if (!fileName.empty()) SetControlText(b, "scriptFilenameEdit", fileName);
}

// Runs the script with the settings the page shows at this moment, so changes can be tried before
// they are stored. The outcome is shown in a message and is not written to any control.
void TestScript(TPageBinder& b) {
    const TScriptRec rec = ScriptFromPage(b);
    uint8_t status = 0;
    std::string reply, error;
    // The locals are captured by reference and filled by the run, which is why they are read after
    // this call.
    WithWaitCursor([&] { RunTestScriptWait(WorkingTestOf(b), rec, status, reply, error); });
    // An error text takes the place of the result: status and reply are then not shown.
    if (!error.empty()) {
        CurrentPrompt().ShowMessage(error);
        return;
    }
    // The status is an index into StatusNames; a number past its end gives an empty name instead
    // of a read outside the table.
    const std::string name = status < StatusNames.size() ? StatusNames[status] : std::string();
    CurrentPrompt().ShowMessage("Script executed\r\nStatus: " + name + "\r\nReply: " + reply);
}

}  // namespace

TPageDesc ScriptPage() {
    // The script can come from a file or be kept with the test, and FileMode decides which of the
    // two the checks and the title look at. The Edit and Test buttons both start from
    // ScriptFromPage, so they see the same settings.
    TPageDesc p;
    p.Method = 32;
    p.Sheet = "Execute script";
    p.HelpAnchor = "#script";
    p.Rows = {
        {.Field = "ExternalFile", .Control = "scriptModeGroup", .Label = "", .Kind = TRowControl::Radio,
         .Items = {"Run script from external file", "Store script inside NVL file"}, .Values = {1, 0},
         .ObjectNames = {"scriptUseFile", "scriptUseHML"}},
        {.Field = "ScriptFile", .Control = "scriptFilenameEdit", .Label = "File", .Kind = TRowControl::Line,
         .Trim = true},
        {.Field = nullptr, .Control = "scriptFileBtn", .Label = "...", .Kind = TRowControl::Button,
         .Clicked =
             [](TPageBinder& b) {
                 // Filters are counted from 1 as pairs of name and pattern, so 5 is "Scripts",
                 // which covers all four script kinds at once. Quotes are removed from the current
                 // name because the chooser needs a plain path to start at.
                 const std::string file = ChooseExistingFile(
                     b, "Open",
                     "Java Script (*.js)|*.js|Perl Program File (*.pl)|*.pl|PHP Script (*.ph*)|*.ph*|Visual Basic "
                     "Script (*.vbs)|*.vbs|Scripts (*.js;*.pl;*.vbs;*.ph*)|*.js;*.pl;*.vbs;*.ph*|All files (*.*)|*.*",
                     5, Unquoted(Trim(b.Text("scriptFilenameEdit"))));
                 if (!file.empty()) SetControlText(b, "scriptFilenameEdit", file);
             },
         .Beside = true},
        {.Field = "Language", .Control = "scriptLanguageCombo", .Label = "Language", .Kind = TRowControl::Combo,
         .Items = {"VBScript", "JScript"}, .Trim = true},
        {.Field = "Timeout", .Control = "scriptTimeoutEdit", .Label = "Timeout", .Kind = TRowControl::Spin, .Min = 0,
         .Max = 3600, .Initial = 10, .Suffix = "sec",
         .ToControl = [](int64_t ms) { return ms / 1000; }, .ToField = [](int64_t s) { return s * 1000; }},
        {.Field = "AllowUI", .Control = "scriptAllowUIChk", .Label = "Allow UI (user interface)",
         .Kind = TRowControl::Check},
        {.Field = "UseMacros", .Control = "scriptUseMacros", .Label = "Translate macros", .Kind = TRowControl::Check},
        {.Field = nullptr, .Control = "scriptEditBtn", .Label = "Edit...", .Kind = TRowControl::Button,
         .Clicked = EditScript},
        {.Field = nullptr, .Control = "scriptTestBtn", .Label = "Test", .Kind = TRowControl::Button,
         .Clicked = TestScript, .Beside = true},
    };
    // The script text has no row of its own; EditScript is what changes it from this page.
    p.OtherFields = {"Script"};
    // The first check applies to file mode and the next two to a stored script; the language is
    // needed in both. The contents of an external file are not looked at here. An empty stored
    // script would fail the search for the function as well, so the check that asks for a script
    // stands before it.
    p.Checks = {
        {[](const TPageValues& v) { return FileMode(v) && Empty(v.Text("scriptFilenameEdit")); },
         "Please, specify a file name", "scriptFilenameEdit"},
        {[](const TPageValues& v) { return !FileMode(v) && Trim(ScriptTextOf(v)).empty(); }, "Please, provide a scrip",
         "scriptEditBtn"},
        {[](const TPageValues& v) {
             // The script is lowered before the search, so the name sought must be in lower case;
             // "Function PerformTest()" passes.
             return !FileMode(v) && LowerAscii(ScriptTextOf(v)).find("performtest") == std::string::npos;
         },
         "Script must have \"performtest\" function", "scriptEditBtn"},
        {[](const TPageValues& v) { return Empty(v.Text("scriptLanguageCombo")); }, "Please, specify script language",
         "scriptLanguageCombo"},
    };
    // In file mode, JScript with "/a/disk.js" gives "JScript: disk.js"; a stored script has no
    // file name, so its title is the language, a colon and a blank.
    p.ProposeTitle = [](const TPageValues& v) {
        return Trim(v.Text("scriptLanguageCombo")) + ": " +
               (FileMode(v) ? LastPathElement(Unquoted(Trim(v.Text("scriptFilenameEdit")))) : std::string());
    };
    p.ProposeComment = p.ProposeTitle;
    p.History = {{"Language", {"scriptLanguageCombo"}}};
    p.Setup = [](TPageBinder& b) {
        // The Language row lists its items but names no initial one, so the starting text is set
        // here.
        SetControlText(b, "scriptLanguageCombo", "VBScript");
        Widen(b, {"scriptFilenameEdit"}, 360);
        NarrowBrowseButtons(b);
    };
    return p;
}

}  // namespace nv::dialogs
