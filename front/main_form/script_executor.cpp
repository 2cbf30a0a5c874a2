/*
 * Runs a script file line by line against the main controller. RunScriptFile opens the file and
 * feeds each line to one TScriptRun, which expands macros, finds the command's number with
 * ScriptCommandIndex and carries it out through the controller or the selector helper. The current
 * folder, the subfolder flag and the script's test carry over from line to line. A command that
 * fails is logged and the script goes on, while an exception that escapes a line ends it. External
 * programs are run as argument lists, optionally with a time-out and a stop descriptor.
 */
#include "front/main_form/script_executor.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "core/base/atomic_file.h"
#include "core/base/strings.h"
#include "core/base/system_helpers.h"
#include "core/lists/report_list.h"
#include "core/lists/user_variables_list.h"
#include "core/model/deferred_free.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "core/settings/settings.h"
#include "core/text/message_macros.h"
#include "engine/actions/system_routines.h"
#include "engine/cycle/service_logon.h"
#include "front/app_state.h"
#include "front/main_form/file_commands.h"
#include "front/main_form/main_form.h"
#include "front/main_form/main_form_rci_host.h"
#include "front/rci/bulk_commands.h"
#include "front/rci/rci_host.h"

namespace nv {

// The position of a name is its command number, so the order must match the ScriptCommand enum
// exactly. A new command needs an entry at the same place in both and a higher
// kScriptCommandCount.
const char* const ScriptCommandNames[kScriptCommandCount] = {
    "setcurrentfolder", "includesubfolders", "savehostlist",   "newhostlist",      "loadhostlist",
    "appendhostlist",   "importfromfile",    "refreshall",     "refreshtest",      "createreport",
    "deletetest",       "disabletest",       "enabletest",     "disablealltests",  "enablealltests",
    "startprogram",     "executeprogram",    "executealertprofile", "stopmonitor", "startmonitor",
    "quitmonitor",      "settestparam",      "replacetestparam", "resetall",       "resettest",
    "setuservariable",  "saveuservariables", "loaduservariables",
};

namespace {

enum ScriptCommand {
    kSetCurrentFolder, kIncludeSubfolders, kSaveHostList, kNewHostList, kLoadHostList, kAppendHostList,
    kImportFromFile, kRefreshAll, kRefreshTest, kCreateReport, kDeleteTest, kDisableTest, kEnableTest,
    kDisableAllTests, kEnableAllTests, kStartProgram, kExecuteProgram, kExecuteAlertProfile, kStopMonitor,
    kStartMonitor, kQuitMonitor, kSetTestParam, kReplaceTestParam, kResetAll, kResetTest, kSetUserVariable,
    kSaveUserVariables, kLoadUserVariables,
};

// With -1 no descriptor is watched, and a waiting program then ends only by itself or by its
// time-out.
int g_stopFd = -1;
// The generator is created at the first call, so it can be set at any moment of the start-up
// without depending on the order of global objects.
TScriptReportGenerator& ReportGenerator() {
    static TScriptReportGenerator generator;
    return generator;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The position of the second word (npos when the text has one word or none) and the first word.
size_t SecondWordAt(const std::string& text, std::string* first = nullptr) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    if (first) *first = text.substr(start, i - start);
    while (i < text.size() && IsBlank(text[i])) ++i;
    // Blanks after a lone word do not count as a second one. For "refreshtest  My host" the first
    // word is "refreshtest" and the answer is 13, the position of "My".
    return i < text.size() ? i : std::string::npos;
}

// The text comes back exactly as written from the second word on, with inner and trailing blanks.
std::string ArgumentsOf(const std::string& line) {
    const size_t at = SecondWordAt(line);
    return at == std::string::npos ? std::string() : line.substr(at);
}

std::string TrimText(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// A value in a matching pair of double or single quotes loses them.
std::string Unquoted(const std::string& s) {
    // The length check keeps a lone quote character from being taken as both ends of a pair.
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> out;
    std::string w;
    for (char c : text) {
        if (IsBlank(c)) {
            if (!w.empty()) out.push_back(std::move(w));
            // After the move the string's content is unspecified, so it is cleared before the next
            // word is collected.
            w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty()) out.push_back(std::move(w));
    return out;
}

// The controller's test operations for the selector.
class TFormOperations final : public TTestOperations {
public:
    explicit TFormOperations(TMainForm& form) : form_(form) {}
    void DisableTest(TCustomTest& test) override { form_.DisableTest(test); }
    void EnableTest(TCustomTest& test) override { form_.EnableTest(test); }
    void ResetTest(TCustomTest& test) override { form_.ResetTest(test); }

private:
    TMainForm& form_;
};

// The script's test, held by id: a command may take it out of the list, after which the script runs
// without a test.
class TScriptTest {
public:
    // The id alone is not enough: after the list was replaced another test may carry the same id,
    // so the instance number is remembered as well.
    TScriptTest(TTestList& tests, TCustomTest* test)
        : tests_(tests), id_(test ? test->TestId : 0), instance_(test ? test->InstanceId() : 0), held_(test != nullptr) {}
    // Looks the test up afresh at every call and gives null once it has left the list, so callers
    // should not keep the pointer across commands.
    TCustomTest* Get() const {
        if (!held_) return nullptr;
        TCustomTest* now = tests_.FindById(id_);
        return now && now->InstanceId() == instance_ ? now : nullptr;
    }
    // Called after the whole list was replaced; from then on the script has no test.
    void Drop() { held_ = false; }

private:
    TTestList& tests_;
    int32_t id_;
    uint64_t instance_;
    bool held_;
};

// The state of one script run: which folder later commands work on, the script's test and the line
// number for messages.
class TScriptRun {
public:
    TScriptRun(TMainForm& form, const std::string& fileName, TCustomTest* test)
        : form_(form), file_(fileName), ops_(form), helper_(form.Folders(), form.Tests(), ops_),
          test_(form.Tests(), test) {
        // Until a setcurrentfolder command the script works on the first folder of the list and
        // everything below it.
        helper_.Folder = form.Folders().Count() > 0 ? form.Folders().GetFolder(0)->Id : 0;
        helper_.Recursive = true;
    }

    void Line(const std::string& raw) {
        // Blank and comment lines are counted too, so the number in an error message matches the
        // file.
        ++line_;
        const std::string trimmed = Trim(raw);
        if (trimmed.empty() || trimmed[0] == ';') return;
        // Fetched for each line, since an earlier command may have removed the test.
        TCustomTest* test = test_.Get();
        // Macros are expanded before the command is looked up, so they may supply any part of the
        // line. The unexpanded text goes along to Run for the commands that start programs, which
        // must split it first.
        const std::string line = ExpandMessageMacros(trimmed, nullptr, test);
        const int index = ScriptCommandIndex(line);
        const std::string args = ArgumentsOf(line);
        if (index == kScriptCommandCount) return Fail("Wrong command");
        Run(index, args, trimmed, test);
    }

private:
    void Fail(const std::string& message) {
        // Only logs: the caller returns from its command and the script continues with the next
        // line.
        ScriptLog("Error: " + message + " (line # " + std::to_string(line_) + ", script: " + file_ + ")");
    }
    void ScriptLog(const std::string& text) {
        if (Settings()->Logging.LogFailedActions && form_.Services.WriteSystemLog) form_.Services.WriteSystemLog(text);
    }

    void Run(int index, const std::string& args, const std::string& rawLine, TCustomTest* test) {
        switch (index) {
            case kSetCurrentFolder:
                if (args.empty()) return Fail("Missing parameter: folder name");
                return SetFolder(args);
            case kIncludeSubfolders: {
                const std::string a = LowerAscii(TrimText(args));
                if (a != "yes" && a != "no") return Fail("Missing parameter: yes/no");
                helper_.Recursive = a == "yes";
                return;
            }
            case kSaveHostList:
                // Without an argument the list is saved under its present name. With one, the new
                // name stays the list's file name afterwards.
                if (args.empty() && form_.FListFileName.empty()) return Fail("Missing parameter: file name");
                if (!args.empty()) form_.FListFileName = args;
                form_.SaveList();
                return;
            case kNewHostList:
                form_.SetModified(false);
                NewHostList1Click(form_);
                // The old list is gone, so the held test is given up at once.
                test_.Drop();
                return;
            case kLoadHostList:
            case kAppendHostList:
                if (args.empty()) return Fail("Missing parameter: file name");
                if (!FileExists(args)) return Fail("File does not exist");
                // Appending keeps the present list, so the script's test stays held and the
                // modified mark is not cleared beforehand.
                if (index == kAppendHostList) return form_.AppendList(args, true);
                form_.SetModified(false);
                form_.FListFileName = args;
                form_.LoadList(args);
                test_.Drop();
                return;
            case kImportFromFile: return Import(args);
            case kRefreshAll: helper_.RefreshAllTests(-1); return;
            case kRefreshTest:
                if (args.empty()) return Fail("Missing parameter: test name");
                helper_.RefreshTestsByName(args);
                return;
            case kCreateReport: return CreateReport(args);
            case kDeleteTest:
            case kDisableTest:
            case kEnableTest:
                if (args.empty()) return Fail("Missing parameter: test name");
                // A deleted test is freed once the script and whatever runs it have let go of it (the
                // script's own test included): the script then goes on without a test.
                if (index == kDeleteTest) helper_.DeleteTestsByName(args, nullptr);
                if (index == kDisableTest) helper_.DisableTestsByName(args);
                if (index == kEnableTest) helper_.EnableTestsByName(args);
                return;
            case kDisableAllTests: helper_.DisableAllTests(-1); return;
            case kEnableAllTests: helper_.EnableAllTests(-1); return;
            case kStartProgram: return StartProgram(rawLine, test);
            case kExecuteProgram: return ExecuteProgram(args, rawLine, test);
            case kExecuteAlertProfile:
                if (args.empty()) return Fail("Missing parameter: profile name");
                return;
            case kStopMonitor:
                // StopMonitoring and StartMonitoring run their action profiles at every call, so
                // both commands act only when the state really changes.
                if (form_.IsMonitoring()) form_.StopMonitoring();
                return;
            case kStartMonitor:
                if (!form_.IsMonitoring()) form_.StartMonitoring();
                return;
            case kQuitMonitor: return Quit();
            case kSetTestParam:
            case kReplaceTestParam:
            case kSetUserVariable: return SetParam(index, args);
            case kResetAll: helper_.ResetAllTests(-1); return;
            case kResetTest: helper_.ResetTestsByName(args); return;
            case kSaveUserVariables:
                // Caught here so that a file error costs only this command; further out it would
                // end the whole script.
                try {
                    UDVList.SaveToFile(UserVariablesFilePath());
                } catch (const std::exception& e) {
                    Fail(std::string("Cannot save UDV list. ") + e.what());
                }
                return;
            case kLoadUserVariables:
                try {
                    UDVList.LoadFromFile(UserVariablesFilePath());
                } catch (const std::exception& e) {
                    Fail(std::string("Cannot load UDV list. ") + e.what());
                }
                return;
            default: return;
        }
    }

    // A name with a backslash is compared with full folder paths, one without with plain folder
    // names, both regardless of case. The first match in list order wins.
    void SetFolder(std::string name) {
        name = LowerAscii(name);
        const bool byPath = name.find('\\') != std::string::npos;
        // The path is given a closing backslash before the comparison, so that "Root\Net" and
        // "Root\Net\" name the same folder.
        if (byPath && name.back() != '\\') name += '\\';
        TFoldersList& folders = form_.Folders();
        for (int i = 0; i < folders.Count(); ++i) {
            const TFolderRec& f = *folders.GetFolder(i);
            const std::string have = LowerAscii(byPath ? folders.GetFolderPath(f.Id) : f.Name);
            if (have == name) {
                helper_.Folder = f.Id;
                return;
            }
        }
    }

    void Import(const std::string& args) {
        if (args.empty()) return Fail("Missing parameter: file name");
        // The first argument is the file, quoted if it contains blanks; what remains in rest is
        // read as option words.
        std::string rest = args, error, file;
        NextScriptArg(rest, error, file);
        bool skip = false, writeLog = false, wrong = !error.empty();
        for (const std::string& w : Words(rest)) {
            const std::string l = LowerAscii(w);
            if (l == "skipduplicates")
                skip = true;
            else if (l == "writelog")
                writeLog = true;
            else
                wrong = true;
        }
        // One unknown option or an unclosed quote refuses the whole import, so nothing is imported
        // with options misread.
        if (wrong || !FileExists(file)) return Fail("File does not exist or wrong parameter");
        form_.ImportFromText(file, helper_.Folder, writeLog, skip, true);
    }

    void CreateReport(const std::string& args) {
        std::vector<std::string> words = Words(args);
        if (words.size() < 2) return Fail("Not enough parameters");
        size_t used = 1;
        std::string profile = words[0];
        if (profile.front() == '"') {
            // A quoted profile name is put together again from its words with single blanks
            // between them. The length check stops a lone opening quote from also counting as the
            // closing one. For "Daily report" /tmp/a.html, quotes included, two words are used.
            while (profile.size() < 2 || profile.back() != '"') {
                if (used >= words.size()) return Fail("Unterminated string, \" missing");
                profile += ' ' + words[used++];
            }
        }
        // The file is the text after the profile's words, as written.
        std::string rest = args;
        // Each step cuts off one word of the profile, starting the search in what the previous
        // step left. In the example above /tmp/a.html remains; a file name with several blanks in
        // a row keeps them.
        for (size_t i = 0; i < used; ++i) rest = TrimText(rest.substr(rest.find(words[i]) + words[i].size()));
        profile = Unquoted(profile);
        const bool known = ReportsList && ReportsList->IndexOfName(profile) >= 0;
        TScriptReportGenerator& generate = ReportGenerator();
        // Without the report builder no profile can be built: the same answer as an unknown one.
        if (!known || !generate) return Fail("Invalid report name");
        generate(helper_.Folder, helper_.Recursive, profile, rest);
    }

    // The command line is split into its words before the macros are expanded, so that a value
    // (a reply, a variable) becomes exactly one argument and can never add or split words.
    std::vector<std::string> ExpandedArgv(const std::string& commandLine, TCustomTest* test, std::string& shown) {
        std::vector<std::string> argv = SplitCommandLine(commandLine);
        for (std::string& word : argv) {
            word = ExpandMessageMacros(word, nullptr, test, TMacroQuoting::Argv);
            if (!shown.empty()) shown += ' ';
            // This text is only for the log: quotes mark an argument that contains blanks, while
            // the program receives the words in argv.
            shown += word.find_first_of(" \t") == std::string::npos ? word : "\"" + word + "\"";
        }
        return argv;
    }

    void StartProgram(const std::string& rawLine, TCustomTest* test) {
        // Taken from the unexpanded line, because ExpandedArgv must split the words before any
        // macro value is filled in.
        const std::string commandLine = ArgumentsOf(rawLine);
        if (commandLine.empty()) return Fail("Missing parameter: command line");
        std::string shown;
        const std::vector<std::string> argv = ExpandedArgv(commandLine, test, shown);
        if (argv.empty()) return Fail("Missing parameter: command line");
        LaunchProgramArgs(argv, shown, 1);
    }

    void ExecuteProgram(const std::string& args, const std::string& rawLine, TCustomTest* test) {
        std::string timeoutWord;
        // The time-out is read from the expanded arguments, so a macro may supply it.
        SecondWordAt(args, &timeoutWord);
        int timeout = 0;
        try {
            size_t used = 0;
            timeout = std::stoi(timeoutWord, &used, 10);
            // stoi stops at the first character that is no digit: "500ms" gives 500 with 3 of 5
            // characters used and is refused. Empty or too large values throw by themselves and
            // end in the same message.
            if (used != timeoutWord.size() || timeout < 0) throw std::invalid_argument("");
        } catch (const std::exception&) {
            return Fail("Wrong timeout value");
        }
        // The command line as written, after the command word and the time-out.
        const std::string rawArgs = ArgumentsOf(rawLine);
        // Two cuts remove the command word and the time-out: "executeprogram 5000 ping host"
        // becomes "5000 ping host" and then "ping host".
        const std::string commandLine = ArgumentsOf(rawArgs);
        std::string shown;
        const std::vector<std::string> argv =
            commandLine.empty() ? std::vector<std::string>() : ExpandedArgv(commandLine, test, shown);
        if (argv.empty()) return Fail("Missing parameter: command line");
        // The script waits here until the program ends, is timed out or is stopped; a time-out of
        // 0 sets no limit. Only a program that could not be started is logged as an error.
        if (RunScriptProgram(argv, timeout, g_stopFd) == TScriptProgramEnd::NotStarted)
            ScriptLog("Error: Cannot execute command \"" + shown + "\"");
    }

    // Only queues the end of the program, so the remaining lines of the script still run first.
    void Quit() {
        form_.SetModified(false);
        form_.FSessionEnding = true;
        // The program ends when its event loop next runs, after this script; the close runs as the
        // end of a session does (no question, the list left as the script made it).
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [] {
                    // The form is looked up when the queued call runs instead of being captured,
                    // since it may no longer exist by then.
                    if (TMainForm* form = MainForm()) {
                        // A service ends as its stop does: the list saved by the service's rules.
                        if (ServiceMode) {
                            form->ServiceStopRequest();
                        } else {
                            bool canClose = true;
                            form->FormCloseQuery(canClose);
                            // A refused close leaves the program running.
                            if (!canClose) return;
                        }
                    }
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
    }

    void SetParam(int index, const std::string& args) {
        // The arguments are taken off the front one by one, and whatever is left is the value,
        // blanks included. For replacetestparam with "My test" Timeout 10 20 the name is My test,
        // the parameter Timeout, the old value 10 and the new value 20.
        std::string rest = args, error, name, param, oldValue;
        NextScriptArg(rest, error, name);
        if (!error.empty()) return Fail(error);
        if (index != kSetUserVariable) {
            NextScriptArg(rest, error, param);
            if (!error.empty()) return Fail(error);
            if (index == kReplaceTestParam) {
                NextScriptArg(rest, error, oldValue);
                if (!error.empty()) return Fail(error);
            }
        }
        // An empty value is allowed, so a parameter or variable can be set to nothing; only the
        // name and the parameter are required.
        if (name.empty() || (index != kSetUserVariable && param.empty())) return Fail("Not enough parameters");
        const std::string value = Unquoted(rest);
        if (index == kSetUserVariable) {
            // A variable the list file could not store would make every later save of the list fail.
            if (const std::string refusal = TUDVList::Refusal(name, value); !refusal.empty()) return Fail(refusal);
            return UDVList.SetValue(name, value);
        }
        std::string failure;
        const int n = index == kSetTestParam ? helper_.SetTestParam(name, param, value, failure)
                                             : helper_.ReplaceTestParam(name, param, oldValue, value, failure);
        // The helper reports a failure as -1 with its reason in the text; any other result passes
        // without a message.
        if (n == -1) Fail(failure);
    }

    TMainForm& form_;
    std::string file_;
    // Must stay declared before helper_, which is built with a reference to it: members are built
    // in the order of their declaration.
    TFormOperations ops_;
    TCmdHelper helper_;
    TScriptTest test_;
    int line_ = 0;
};

struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// One line of the script without its line feed, as getline reads it: false at the end of the file
// (or at a read error) with nothing read.
bool ReadScriptLine(std::FILE* in, std::string& line) {
    line.clear();
    bool any = false;
    // The character is kept as an int, so that EOF differs from a byte of value 255.
    for (int c; (c = std::getc(in)) != EOF;) {
        any = true;
        if (c == '\n') return true;
        line.push_back(static_cast<char>(c));
    }
    // Tells the end of the file from an empty line, which has already returned true at its line
    // feed. A last line without a line feed is still delivered.
    return any;
}

}  // namespace

// Gives the command's number regardless of case, or kScriptCommandCount when the first word is no
// command.
int ScriptCommandIndex(const std::string& line) {
    std::string word;
    SecondWordAt(line, &word);
    word = LowerAscii(word);
    static const char* const aliases[][2] = {{"savetestlist", "savehostlist"},
                                             {"newtestlist", "newhostlist"},
                                             {"loadtestlist", "loadhostlist"},
                                             {"appendtestlist", "appendhostlist"}};
    for (const auto& a : aliases) {
        // The old spelling is replaced wherever it occurs in the word, but the result must still
        // equal a whole command name: "xloadtestlist" becomes "xloadhostlist" and is not found.
        const size_t at = word.find(a[0]);
        if (at != std::string::npos) {
            word.replace(at, std::string(a[0]).size(), a[1]);
            break;
        }
    }
    for (int i = 0; i < kScriptCommandCount; ++i)
        if (word == ScriptCommandNames[i]) return i;
    return kScriptCommandCount;
}

// Takes the next argument off the front of rest and removes its quotes. On an unclosed quote it
// sets error and leaves rest and word alone; error is never cleared here, so callers check it
// after each call.
void NextScriptArg(std::string& rest, std::string& error, std::string& word) {
    std::string first;
    const size_t second = SecondWordAt(rest, &first);
    if (second == std::string::npos) {
        word = TrimText(rest);
        rest.clear();
    } else {
        const char q = first[0];
        // A quoted argument with blanks shows as a first word that opens a quote without closing
        // it. For 'a b' c the first word is 'a, the closing quote is searched behind it, the word
        // becomes a b and rest becomes c.
        if ((q == '"' || q == '\'') && (first.size() < 2 || first.back() != q)) {
            const size_t start = rest.find(first);
            const size_t close = rest.find(q, start + first.size());
            if (close == std::string::npos) {
                error = std::string("Unterminated string, ") + q + " missing";
                return;
            }
            word = rest.substr(start, close + 1 - start);
            rest = TrimText(rest.substr(close + 1));
        } else {
            word = first;
            rest = TrimText(rest.substr(second));
        }
    }
    word = Unquoted(word);
}

// Starts the program and waits for its end, its time-out or a readable stop descriptor, whichever
// comes first. In the last two cases its whole process group is ended before the call returns.
TScriptProgramEnd RunScriptProgram(const std::vector<std::string>& argv, int timeoutMs, int stopFd) {
    std::optional<UserToken> token;
    if (ServiceMode) token = ServiceLogonToken();
    // The child must lead a process group of its own, because the signals below go to the group
    // -pid.
    const pid_t pid = SpawnProgram(argv, std::string(), token ? &*token : nullptr, true);
    if (pid < 0) return TScriptProgramEnd::NotStarted;
    // A pidfd becomes readable when the process ends, so a single poll can watch both the child
    // and the stop descriptor.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // Waits for the child's end for at most ms (-1: without end); a readable stop descriptor ends it.
    const auto waitEnd = [&](int ms, bool watchStop) -> int {  // 1 ended, 0 time-out, 2 stop
        using clock = std::chrono::steady_clock;
        // The deadline is fixed once, so a wait interrupted by a signal continues with the time
        // left instead of starting over.
        const auto deadline = clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
        for (;;) {
            // poll ignores a negative descriptor and reports nothing for it, so an unwatched stop
            // needs no second form of the call.
            pollfd fds[2] = {{pidfd, POLLIN, 0}, {watchStop ? stopFd : -1, POLLIN, 0}};
            int wait = -1;
            if (ms >= 0) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
                wait = left > 0 ? static_cast<int>(left) : 0;
            }
            const int rc = ::poll(fds, 2, wait);
            if (rc < 0 && errno == EINTR) continue;
            if (rc < 0) return 1;  // cannot wait: the caller reaps
            // The child's end is looked at first: if it ended at the same moment as a stop came,
            // the result is Ended and no signal is sent.
            if (fds[0].revents) return 1;
            if (fds[1].revents) return 2;
            if (rc == 0) return 0;
        }
    };
    TScriptProgramEnd end = TScriptProgramEnd::Ended;
    // On this path neither the time-out nor the stop descriptor has an effect; the call lasts as
    // long as the program.
    if (pidfd < 0) {
        // Without a pidfd (old kernel) the plain wait remains.
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return end;
    }
    // A time-out of 0 means no limit here, while waitEnd takes 0 as an immediate return, hence the
    // change to -1.
    const int how = waitEnd(timeoutMs == 0 ? -1 : timeoutMs, stopFd >= 0);
    if (how != 1) {
        end = how == 0 ? TScriptProgramEnd::TimedOut : TScriptProgramEnd::Stopped;
        // The leader stays unreaped until the group is gone, so the group id cannot be reused meanwhile.
        ::kill(-pid, SIGTERM);
        // The group has up to two seconds to end after SIGTERM. The stop descriptor is not watched
        // now, because it may still be readable and would cut this wait short. If the leader ends
        // earlier, SIGKILL follows at once for whatever is left of the group.
        waitEnd(2000, false);
        ::kill(-pid, SIGKILL);
    }
    int status = 0;
    // The child is reaped in every case, as it would otherwise remain as a zombie; an interrupted
    // wait is repeated.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::close(pidfd);
    return end;
}

// The descriptor is only remembered, never closed here, so it must stay open as long as scripts
// may run.
void SetScriptStopFd(int fd) { g_stopFd = fd; }
int ScriptStopFd() { return g_stopFd; }

// Until a generator is set, or after an empty one, createreport answers "Invalid report name".
void SetScriptReportGenerator(TScriptReportGenerator generator) { ReportGenerator() = std::move(generator); }

void RunScriptFile(TMainForm& form, const std::string& fileName, TCustomTest* test) {
    const auto log = [&form](const std::string& text) {
        if (Settings()->Logging.LogFailedActions && form.Services.WriteSystemLog) form.Services.WriteSystemLog(text);
    };
    const std::string name = Trim(fileName);
    if (name.empty()) return log("Error: Script file name not specified");
    // The main thread runs the script: a FIFO would hold it (and the monitor) until a writer came, and a
    // device such as /dev/zero never ends. What is no regular file is refused unread, with the reason.
    int fd = -1;
    try {
        // A negative descriptor means the file could not be opened; it is reported below without a
        // reason.
        fd = OpenRegularFile(name, O_RDONLY);
    } catch (const ENotRegularFile& e) {
        return log("Error: Cannot open script file \"" + name + "\": " + e.what());
    }
    std::FILE* in = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!in) {
        // fdopen takes over the descriptor only when it succeeds, so after a failure it must be
        // closed here.
        if (fd >= 0) ::close(fd);
        return log("Error: Cannot open script file \"" + name + "\"");
    }
    const std::unique_ptr<std::FILE, CloseFile> closing(in);
    // Tests the script removes stay allocated until it has ended: its test and the caller's hold them.
    TDeferFreeScope keep;
    try {
        // Declared after the deferring scope, so the run and its hold on the test end before
        // removed tests can be freed.
        TScriptRun run(form, name, test);
        std::string line;
        while (ReadScriptLine(in, line)) {
            // Files with CR LF line ends work too: the reader removes only the line feed.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            run.Line(line);
        }
    } catch (const std::exception& e) {
        // The remaining lines are not run and the success message is left out.
        return log(std::string("Error: ") + e.what());
    }
    // Written when the script reached its end, even if single commands failed on the way; those
    // have their own entries.
    if (Settings()->Logging.LogSuccessActions && form.Services.WriteSystemLog)
        form.Services.WriteSystemLog("Script " + name + " executed.");
}

void TMainForm::ExecuteScript(const std::string& fileName, TCustomTest* test) { RunScriptFile(*this, fileName, test); }

}  // namespace nv
