// The database pages: the six SQL server logins (one record layout, different fields shown) and the
// ODBC query, whose query and result check are edited in the ODBC SQL dialog.
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QCheckBox>
#include <array>
#include <map>

#include "core/base/product_basics.h"
#include "core/base/prompt.h"
#include "core/lists/agent_list.h"
#include "core/model/test_records.h"
#include "core/settings/settings.h"
#include "dialogs/test_properties/page_control_helpers.h"
#include "dialogs/test_properties/page_groups.h"
#include "dialogs/test_properties/test_page_binder.h"
#include "dialogs/test_subdialogs/background_request.h"
#include "dialogs/test_subdialogs/sql_test_form.h"
#include "engine/db/odbc_client.h"
#include "engine/probes/db_client_libraries.h"
#include "engine/probes/oracle_db.h"
#include "front/app_state.h"

namespace nv::dialogs {

namespace {

// Typing limit for server names, and for database names on the pages ServerPage builds.
constexpr int kServerLength = 164;
// Shared by login names and passwords.
constexpr int kLoginLength = 62;

// The warning of a SQL server page when its client library cannot be used here.
std::function<std::string()> ClientLibraryWarning(int method, const char* text) {
    // The closure keeps the pointer, not a copy of the text, so the text must live as long as the
    // page table; the callers below pass string literals. The library is tried each time the
    // function is called, and an empty result means there is nothing to warn about.
    return [method, text]() -> std::string {
        try {
            LoadSqlClientLibrary(method);
            return {};
        } catch (const std::exception&) {
            return text;
        }
    };
}

// Oracle "Test": a login with the page's values beside the window; a failure shows its message, success
// nothing.
void OracleTest(TPageBinder& b) {
    if (PageRequestBusy(b)) return RunPageRequest(b, "OracleTestBtn", nullptr);  // stops it
    // The values are read into plain strings before the request starts. The work captures those
    // copies and not b, so it touches no control while it runs.
    const std::string server = b.Text("orServerCombo");
    const std::string user = b.Text("orUserCombo");
    const std::string password = b.Text("orPswdEdit");
    RunPageRequest(b, "OracleTestBtn", [server, user, password](const TBackgroundRequest::TStopped&) {
        std::string message;
        // Nothing thrown by the login leaves the work as a std::exception: it becomes the message,
        // and an empty message stands for success. Disconnect is inside the try too, so its
        // failure is reported like a failed login.
        try {
            TOracleDB db;
            db.Server = server;
            db.UserName = user;
            db.Password = password;
            db.Connect();
            db.Disconnect();
        } catch (const std::exception& e) {
            message = e.what();
        }
        // The work itself shows nothing; it hands back this closure with its own copy of the
        // message, because the local string is gone once the work has returned.
        return TBackgroundRequest::TDelivery([message] {
            if (!message.empty()) CurrentPrompt().ShowMessage(message);
        });
    });
}

// Oracle has its own builder because its login has no database row and its page carries a Test
// button. The control names are literals here, so they need none of the static storage ServerPage
// uses.
TPageDesc OraclePage() {
    TPageDesc p;
    p.Method = 9;
    p.Sheet = TestMethodNames[9];
    p.HelpAnchor = "#chkOracle";
    p.Rows = {
        {.Field = "Server", .Control = "orServerCombo", .Label = "Server (TNS Alias)", .Kind = TRowControl::Combo,
         .Trim = true},
        {.Field = "User", .Control = "orUserCombo", .Label = "Username", .Kind = TRowControl::Combo},
        {.Field = "Password", .Control = "orPswdEdit", .Label = "Password", .Kind = TRowControl::Line},
        {.Field = nullptr, .Control = "OracleTestBtn", .Label = "Test", .Kind = TRowControl::Button,
         .Clicked = OracleTest},
    };
    // A check describes the bad case: the condition is true when the input is wrong, followed by
    // the message and the control concerned.
    p.Checks = {{[](const TPageValues& v) { return Empty(v.Text("orServerCombo")); }, "Please, specify a server",
                 "orServerCombo"}};
    // With the server "orcl" the proposed title is "Oracle orcl" and the comment is just "orcl".
    p.ProposeTitle = [](const TPageValues& v) { return "Oracle " + v.Text("orServerCombo"); };
    p.ProposeComment = [](const TPageValues& v) { return v.Text("orServerCombo"); };
    // Server and user names are listed for the history, the password is not.
    p.History = {{"Server", {"orServerCombo"}}, {"User", {"orUserCombo"}}};
    p.UnknownIsBadEnabled = false;
    p.KeyControls = {"orServerCombo", "orPswdEdit"};
    p.Warning = ClientLibraryWarning(9,
                                     "Warning: Cannot load OCI.DLL\r\n\r\nThe test could not load the Oracle Call "
                                     "Interface library.\r\nThe Oracle client software might not be properly installed.");
    // The record is shared with the other servers; these fields are not used by an Oracle login.
    p.OtherFields = {"Database", "Port", "Protocol"};
    p.Setup = [](TPageBinder& b) {
        LimitTyping(b, "orServerCombo", kServerLength);
        LimitTyping(b, "orUserCombo", kLoginLength);
        LimitTyping(b, "orPswdEdit", kLoginLength);
        MaskControl(b, "orPswdEdit");
    };
    return p;
}

// The other five servers: server (with a port or protocol beside it on some), database, login and
// password.
struct TServerPage {
    // Besides naming the page, the number is the key of the stored control names, the library that
    // the warning tries to load and, at 11, the reason to demand a database.
    int Method;
    // With "ms" the controls are msServerCombo, msBaseCombo, msLoginCombo and msPswdEdit.
    const char* Prefix;  // of the controls' names
    const char* ServerLabel;
    // Put directly before the server name, so it must bring its own trailing blank: "MySQL " and
    // "db1" give "MySQL db1".
    const char* TitlePrefix;
    // Kept as a pointer by the warning closure, so pass a literal or other lasting text.
    const char* Warning;
    // Its Field also decides which of Port and Protocol the page reports as not shown.
    TPageRow Extra = {};  // the port or protocol beside the server; Control null for none
};

// Builds one page from the few things that differ between the servers. The description passed in
// may be a temporary: what the page keeps are pointers to the static names below, pointers to
// literals, or copies.
TPageDesc ServerPage(const TServerPage& s) {
    // Control names live as long as the table: kept in static storage per method.
    static std::map<int, std::array<std::string, 4>> names;
    // A std::map never moves its entries when others are added. That matters because a short
    // string may hold its characters inside the string object itself, so moving the object would
    // invalidate the c_str() pointers handed to the page.
    auto& n = names[s.Method];
    const std::string prefix = s.Prefix;
    n = {prefix + "ServerCombo", prefix + "BaseCombo", prefix + "LoginCombo", prefix + "PswdEdit"};
    // The pointers may be taken only now that the four names are assigned; assigning to a string
    // afterwards could leave them dangling.
    const char* server = n[0].c_str();
    const char* base = n[1].c_str();
    const char* login = n[2].c_str();
    const char* password = n[3].c_str();

    TPageDesc p;
    p.Method = s.Method;
    p.Sheet = TestMethodNames[static_cast<size_t>(s.Method)];
    p.HelpAnchor = "#chkOracle";
    p.Rows.push_back({.Field = "Server", .Control = server, .Label = s.ServerLabel, .Kind = TRowControl::Combo,
                      .Trim = true});
    // Pushed straight after the server row, because the port or protocol is laid out beside the
    // row before it. Placed later it would end up next to another field.
    if (s.Extra.Control) p.Rows.push_back(s.Extra);
    p.Rows.push_back({.Field = "Database", .Control = base, .Label = "Database", .Kind = TRowControl::Combo,
                      .Trim = true});
    p.Rows.push_back({.Field = "User", .Control = login, .Label = "Login/Username", .Kind = TRowControl::Combo});
    p.Rows.push_back({.Field = "Password", .Control = password, .Label = "Password", .Kind = TRowControl::Line});
    // Only Interbase needs a database: the others log in to the server's default one.
    if (s.Method == 11)
        p.Checks = {{[base](const TPageValues& v) { return Empty(v.Text(base)); }, "Please, specify a database", base}};
    // The title closure owns a copy of the prefix, while the server pointer can be captured as it
    // is, since it points to static storage.
    const std::string title = s.TitlePrefix;
    p.ProposeTitle = [title, server](const TPageValues& v) { return title + v.Text(server); };
    // The database name alone serves as the comment, so the comment is empty when a server other
    // than Interbase is left with its default database.
    p.ProposeComment = [base](const TPageValues& v) { return v.Text(base); };
    p.History = {{"Server", {server}}, {"Database", {base}}, {"User", {login}}};
    p.UnknownIsBadEnabled = false;
    p.KeyControls = {server, base};
    p.Warning = ClientLibraryWarning(s.Method, s.Warning);
    // The null test comes first because a std::string must not be built from a null pointer. The
    // string is needed because comparing two const char* would compare addresses, not text.
    const bool hasPort = s.Extra.Field && std::string(s.Extra.Field) == "Port";
    const bool hasProtocol = s.Extra.Field && std::string(s.Extra.Field) == "Protocol";
    // Port and Protocol each end up either as a row or in this list. Method 13 has a port row and
    // lists Protocol, 11 has a protocol row and lists Port, and 12 and 15 list both.
    if (!hasPort) p.OtherFields.push_back("Port");
    if (!hasProtocol) p.OtherFields.push_back("Protocol");
    // Captures the name pointers by value and nothing of s, which is gone by the time the page is
    // set up.
    p.Setup = [server, base, login, password](TPageBinder& b) {
        LimitTyping(b, server, kServerLength);
        LimitTyping(b, base, kServerLength);
        LimitTyping(b, login, kLoginLength);
        LimitTyping(b, password, kLoginLength);
        MaskControl(b, password);
    };
    return p;
}

// The lower bound of 1 keeps port 0 from being entered; the label is empty because the server
// row's label already mentions the port.
TPageRow PortRow(const char* control, int initial) {
    return {.Field = "Port", .Control = control, .Label = "", .Kind = TRowControl::Spin, .Min = 1, .Max = 65535,
            .Initial = initial, .Beside = true};
}

// ---------------------------------------------------------------- ODBC

void ShowOdbcQuery(TPageBinder& b, const std::string& query) {
    // The memo is not one of the page's rows, so it is looked up by object name; without a memo
    // the call does nothing.
    if (auto* memo = b.Page()->findChild<QPlainTextEdit*>("odbcMemo")) memo->setPlainText(QString::fromStdString(query));
}

// The data sources of this computer, read once per dialog: on the first drop-down of an empty list.
void FillOdbcSources(TPageBinder& b) {
    auto* combo = qobject_cast<QComboBox*>(b.Control("odbcSourceCombo"));
    // The item count is the only "already read" mark. A failed read, or one that finds no sources,
    // leaves it at 0, so the next drop-down tries again.
    if (!combo || combo->count() > 0) return;
    std::vector<std::string> names;
    // In service mode the flag is true whatever the setting says, and the setting is then not even
    // read.
    if (!GetOdbcDataSources(names, ServiceMode || Settings()->Misc.ODBC_UseSystemDSN)) return;
    // Adding the first item to an empty combo box makes that item current and replaces the edit
    // text. What the user typed or the test loaded is therefore saved here and put back after the
    // loop.
    const QString text = combo->currentText();
    for (const auto& name : names) combo->addItem(QString::fromStdString(name));
    combo->setEditText(text);
}

std::string OdbcQueryOneLine(const std::string& query) {
    // Every line break becomes one blank, so "SELECT a" and "FROM b" stay two words of one statement.
    std::string out;
    out.reserve(query.size());
    for (size_t i = 0; i < query.size(); ++i) {
        // Skips the first half of a CR LF pair so that the pair gives one blank: "a\r\nb" becomes
        // "a b". A lone CR or LF gives one blank as well, while two LFs in a row give two.
        if (query[i] == '\r' && i + 1 < query.size() && query[i + 1] == '\n') ++i;
        out += query[i] == '\r' || query[i] == '\n' ? ' ' : query[i];
    }
    return out;
}

// The ODBC SQL dialog over the page's connection fields and the working test's query settings.
void EditOdbcQuery(TPageBinder& b) {
    TRecordView* working = b.Record();
    if (!working) return;
    TODBCRec rec;
    TRecordView view(TODBCRec::Desc(), &rec);
    // The dialog works on this copy, seen both as rec and through view, so leaving it without
    // accepting changes nothing in the working test.
    CopyRecordFields(*working, view);
    auto* source = qobject_cast<QComboBox*>(b.Control("odbcSourceCombo"));
    auto* login = qobject_cast<QComboBox*>(b.Control("odbcLoginEdit"));
    auto* password = qobject_cast<QLineEdit*>(b.Control("odbcPswdEdit"));
    auto* timeout = qobject_cast<QSpinBox*>(b.Control("odbcTimeoutEdit"));
    auto* execute = qobject_cast<QCheckBox*>(b.Control("odbcSQLChk"));
    // The connection values come from the controls, which may hold typing that is newer than the
    // record copied above.
    rec.Datasource = source->currentText().toStdString();
    rec.Login = login->currentText().toStdString();
    rec.Password = password->text().toStdString();
    rec.Timeout = timeout->value();
    rec.ExecuteQuery = 1;

    TSQLTestForm form(b.Page()->window());
    for (int i = 0; i < login->count(); ++i) form.Login()->addItem(login->itemText(i));
    form.ServiceMode = ServiceMode;
    // The query is tried where the test runs: through the agent chosen in the dialog, if any.
    form.UseAgent = false;
    if (auto* agents = b.Page()->window()->findChild<QComboBox*>("AgentCombo"); agents && AgentsList) {
        // The first item of the agent list stands for "no agent", so item 3 means agent 2. No
        // selection (-1) gives -2, and the range test rejects both that and the first item.
        const int index = agents->currentIndex() - 1;
        if (index >= 0 && index < AgentsList->Count()) {
            form.UseAgent = true;
            form.Agent = *AgentsList->Item(index);
        }
    }
    if (!form.Execute(rec)) return;

    // These values go back to the controls, whose rows belong to record fields. The query settings
    // further down have no rows and must be written to the record directly.
    source->setEditText(QString::fromStdString(rec.Datasource));
    login->setEditText(QString::fromStdString(rec.Login));
    password->setText(QString::fromStdString(rec.Password));
    timeout->setValue(rec.Timeout);
    execute->setChecked(rec.ExecuteQuery == 1);
    // Must come before the loop, which reads rec through view and would otherwise store the query
    // with its line breaks.
    rec.SQLQuery = OdbcQueryOneLine(rec.SQLQuery);
    for (const char* field : {"SQLQuery", "CheckField", "FieldRow", "FieldCol", "Condition", "Value", "EmptyStatus"}) {
        // The index found in the copy's description is used on the working record too, so both
        // must have the same field layout.
        const auto i = static_cast<size_t>(view.Desc().IndexOf(field));
        if (view.Field(i).Kind == TFieldKind::String) working->SetText(i, view.GetText(i));
        else working->SetInt(i, view.GetInt(i));
    }
    ShowOdbcQuery(b, rec.SQLQuery);
}

TPageDesc OdbcPage() {
    TPageDesc p;
    p.Method = 22;
    p.Sheet = TestMethodNames[22];
    p.HelpAnchor = "#odbc";
    p.Rows = {
        {.Field = "Datasource", .Control = "odbcSourceCombo", .Label = "Data source", .Kind = TRowControl::Combo,
         .Trim = true, .DropDown =
             [](TPageBinder& b) {
                 FillOdbcSources(b);
                 return true;
             }},
        {.Field = "Login", .Control = "odbcLoginEdit", .Label = "Login", .Kind = TRowControl::Combo},
        {.Field = "Password", .Control = "odbcPswdEdit", .Label = "Password", .Kind = TRowControl::Line},
        {.Field = "Timeout", .Control = "odbcTimeoutEdit", .Label = "Timeout", .Kind = TRowControl::Spin, .Min = 1,
         .Max = 300, .Initial = 10, .Suffix = "sec"},
        // Only a stored 1 means "execute"; the box stores 1 or 0.
        {.Field = "ExecuteQuery", .Control = "odbcSQLChk", .Label = "Execute SQL query", .Kind = TRowControl::Check,
         .Suffix = "(and check result)", .ToControl = [](int64_t v) -> int64_t { return v == 1 ? 1 : 0; }},
        {.Field = nullptr, .Control = "odbcEditBtn", .Label = "Edit", .Kind = TRowControl::Button,
         .Clicked =
             [](TPageBinder& b) {
                 auto* check = qobject_cast<QCheckBox*>(b.Control("odbcSQLChk"));
                 // With the box clear, click() checks it and raises the clicked signal, whose
                 // handler in Setup opens the dialog. Calling EditOdbcQuery in that case as well
                 // would open it twice.
                 if (check->isChecked()) EditOdbcQuery(b);
                 else check->click();  // checking the box opens the dialog
             },
         .Beside = true},
    };
    p.Checks = {{[](const TPageValues& v) { return Empty(v.Text("odbcSourceCombo")); },
                 "Please, specify ODBC data source", "odbcSourceCombo"}};
    p.ProposeTitle = [](const TPageValues& v) { return "ODBC: " + v.Text("odbcSourceCombo"); };
    p.ProposeComment = p.ProposeTitle;
    p.History = {{"Login", {"odbcLoginEdit"}}};
    p.AfterAdd = FocusAfterAdd("odbcSourceCombo");
    // Edited in the ODBC SQL dialog and written straight into the working test.
    p.OtherFields = {"SQLQuery", "Value", "CheckField", "FieldRow", "FieldCol", "Condition", "EmptyStatus"};
    p.Setup = [](TPageBinder& b) {
        MaskControl(b, "odbcPswdEdit");
        auto* check = qobject_cast<QCheckBox*>(b.Control("odbcSQLChk"));
        // setChecked does not emit clicked, so the box can start checked without opening the
        // dialog.
        check->setChecked(true);
        // A click that checks the box opens the dialog; loading a test does not click.
        QObject::connect(check, &QCheckBox::clicked, b.Page(), [&b](bool on) {
            if (on) EditOdbcQuery(b);
        });
        auto* memo = new QPlainTextEdit;
        // ShowOdbcQuery finds the memo by this name.
        memo->setObjectName("odbcMemo");
        memo->setReadOnly(true);
        memo->setMaximumHeight(80);
        if (auto* form = qobject_cast<QFormLayout*>(b.Page()->layout())) form->addRow(memo);
    };
    p.LoadFields = [](TPageBinder& b, const TRecordView& r) {
        ShowOdbcQuery(b, r.GetText(static_cast<size_t>(r.Desc().IndexOf("SQLQuery"))));
    };
    return p;
}

}  // namespace

// Each page is built once and handed to SetPage; the initial ports offered are 3306 for method 13
// and 5432 for method 14.
void AddDatabasePages(std::vector<TPageDesc>& table) {
    SetPage(table, OraclePage());
    SetPage(table, ServerPage({11, "ib", "Server && Protocol", "IBase ",
                               "Warning: Cannot load GDS32.DLL\r\nInterbase client library might not be properly installed.",
                               {.Field = "Protocol", .Control = "ibProtoCombo", .Label = "", .Kind = TRowControl::List,
                                .Initial = 0, .Items = {"TCP", "SPX", "NetBEUI"}, .Beside = true}}));
    SetPage(table, ServerPage({12, "ms", "Server", "MSSQL ",
                               "Warning: Cannot load ntwdblib.DLL\r\nMS SQL client library might not be properly installed."}));
    SetPage(table, ServerPage({13, "my", "Server && Port", "MySQL ",
                               "Warning: Cannot load LibMySQL.DLL\r\nMySQL client library might not be properly installed.",
                               PortRow("myPortEdit", 3306)}));
    SetPage(table, ServerPage({14, "pg", "Server && Port", "Postgre ",
                               "Warning: Cannot load LibPG.DLL\r\nPostgreSQL client library might not be properly installed.",
                               PortRow("pgPortEdit", 5432)}));
    SetPage(table, ServerPage({15, "Syb", "Server", "Sybase ",
                               "Warning: Cannot load LibSybDB.DLL\r\nSybase client library might not be properly installed."}));
    SetPage(table, OdbcPage());
}

}  // namespace nv::dialogs
