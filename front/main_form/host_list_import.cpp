#include "front/main_form/host_list_import.h"

#include <charconv>
#include <limits>
#include <memory>
#include <vector>

#include "core/base/atomic_file.h"
#include "core/files/keyed_string_bound.h"
#include "core/base/datetime.h"
#include "core/base/exceptions.h"
#include "core/base/prompt.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "core/base/strings.h"
#include "core/settings/settings_helpers.h"
#include "front/main_form/folder_edits.h"
#include "platform/registry.h"

namespace nv {

const char* const kLintoraLineFormat =
    "Expected: host  interval(s)  time-out(s)  packets  [comment], the numbers whole and the words separated "
    "by blanks or tabs";

const char* const kLintoraNewFolderQuestion =
    "You can import tests into the current folder or create a new one.\r\nCreate new folder ?";

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Start offsets and lengths of the words of a line; words are runs of anything but blanks and tabs.
struct TWord {
    size_t Start, Length;
};

std::vector<TWord> SplitWords(const std::string& line) {
    std::vector<TWord> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i >= line.size()) break;
        const size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        words.push_back({start, i - start});
    }
    return words;
}

int32_t StrToInt(const std::string& text) {
    const char* b = text.data();
    const char* e = b + text.size();
    if (b != e && *b == '+') ++b;
    int32_t v = 0;
    const auto r = std::from_chars(b, e, v);
    if (b == e || r.ec != std::errc() || r.ptr != e) throw EConvertError("'" + text + "' is not a valid integer value");
    return v;
}

class AddEventOff {
public:
    explicit AddEventOff(TTestList& tests) : tests_(tests), saved_(std::move(tests.OnAddTest)) {
        tests_.OnAddTest = nullptr;
    }
    ~AddEventOff() { tests_.OnAddTest = std::move(saved_); }

private:
    TTestList& tests_;
    TTestList::TTestEvent saved_;
};

}  // namespace

std::string GetLintoraFolder() {
    TRegistry reg(TRegistryScope::User);
    if (!reg.OpenKey("Software\\Tarnwell\\Lintora", false) || !reg.ValueExists("LastRunPath")) return {};
    const std::string path = reg.ReadString("LastRunPath");
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void ParseLintoraLine(const std::string& line, TPingTest& test, int32_t folderId) {
    // Its host and comment would not fit the test list: the line is refused as any malformed one is.
    if (!FitsKeyedString(line)) throw EConvertError(KeyedStringRefusal("The line", line));
    const std::vector<TWord> words = SplitWords(line);
    const auto word = [&](size_t n) {
        return n <= words.size() ? line.substr(words[n - 1].Start, words[n - 1].Length) : std::string();
    };
    const std::string host = word(1);
    test.Title = host;
    test.Rec.Host = host;
    const int32_t seconds = StrToInt(word(2));
    // The interval is a time of day: a day or more (or less than nothing) does not encode.
    test.Interval = EncodeTime(seconds / 3600, seconds % 3600 / 60, seconds % 60, 0);
    const std::string timeoutWord = word(3);
    const int64_t timeoutMs = int64_t(StrToInt(timeoutWord)) * 1000;
    // A time-out that does not fit the record's field would turn into another number: refused instead.
    if (timeoutMs > std::numeric_limits<int32_t>::max() || timeoutMs < std::numeric_limits<int32_t>::min())
        throw EConvertError("'" + timeoutWord + "' is not a valid integer value");
    test.Rec.Timeout = static_cast<int32_t>(timeoutMs);
    test.Rec.Retries = static_cast<uint16_t>(StrToInt(word(4)));
    std::string comment = words.size() >= 5 ? line.substr(words[4].Start) : std::string();
    if (const size_t run = comment.find(">RUN<"); run != std::string::npos) {
        comment.resize(run);
        const size_t first = comment.find_first_not_of(" \t");
        const size_t last = comment.find_last_not_of(" \t");
        comment = first == std::string::npos ? std::string() : comment.substr(first, last - first + 1);
    }
    test.Comment = comment;
    test.Rec.MaxLostRatio = 100;
    test.Rec.DisplayMode = 1;
    test.Rec.PacketSize = 0;
    test.ScheduleId = -1;
    test.AlertProfileId = -1;
    test.AgentId = -1;
    test.FolderId = folderId;
    test.UseCommonLog = true;
    test.CreatedTime = test.ModifiedTime = Now();
}

int ReadLintoraHostList(const std::string& fileName, TTestList& tests, int32_t folderId) {
    // Read whole first: a stream opens a folder and reads it as an empty list, "imported 0 tests". A FIFO
    // or a device is refused unread, as a folder is.
    const std::string text = ReadWholeFile(fileName);
    AddEventOff eventOff(tests);
    int added = 0;
    int lineNo = 0;
    // Lists written on the older platform end their lines with CR LF.
    for (const std::string& line : TextLines(text)) {
        ++lineNo;
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        auto test = std::make_unique<TPingTest>();
        try {
            ParseLintoraLine(line, *test, folderId);
        } catch (const EConvertError& e) {
            // The parser's word alone names neither the file nor the line, nor what belongs there.
            throw EConvertError("File \"" + fileName + "\", line " + std::to_string(lineNo) + ": " + e.what() +
                                "\r\n" + kLintoraLineFormat);
        }
        tests.AddTest(std::move(test), false);
        ++added;
    }
    return added;
}

int ImportLintoraHostList(TFoldersList& folders, TTestList& tests, int32_t selectedFolderId,
                          int32_t& targetFolderId) {
    targetFolderId = -1;
    Prompt& prompt = CurrentPrompt();
    if (!folders.FindById(selectedFolderId)) {
        prompt.ShowMessage("Please, select a folder");
        return -1;
    }
    OpenDialogRequest request;
    request.initialDir = GetLintoraFolder();
    if (request.initialDir.empty()) request.initialDir = ProgramFolder();
    request.fileName = "nvmonitor.lst";
    request.defaultExt = "lst";
    request.filter = "LST files|*.lst|All files|*.*";
    request.filterIndex = 1;
    std::string fileName;
    if (!prompt.OpenDialog(request, fileName) || fileName.empty()) return -1;
    const int answer = prompt.MessageDlg(kLintoraNewFolderQuestion, TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel);
    if (answer != mrYes && answer != mrNo) return -1;
    int32_t target = selectedFolderId;
    if (answer == mrYes) {
        target = AddFolder(folders, selectedFolderId, true);
        if (target < 0) return -1;
    }
    targetFolderId = target;
    try {
        return ReadLintoraHostList(fileName, tests, target);
    } catch (const EInOutError&) {
        prompt.ShowMessage("Error: Cannot open file \"" + fileName + "\" !");
        return 0;
    }
}

}  // namespace nv
