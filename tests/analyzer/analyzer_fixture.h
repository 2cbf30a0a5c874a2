#pragma once
// What the tessaly tests share: a fresh program folder, fixed date and time formats ("dd/mm/yyyy",
// "hh:nn:ss"), a scripted prompt that records every box, an empty log store with no date filter, and
// log files written by the monitor's own log writers.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "analyzer/analyzer_settings.h"
#include "analyzer/log_storage.h"
#include "core/base/atomic_file.h"
#include "core/base/datetime.h"
#include "core/base/prompt.h"
#include "engine/logging/log_html.h"
#include "engine/logging/log_record.h"
#include "engine/logging/log_text.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

namespace nvtest {

// Python's builder of tessaly's profile file, run after list_file_py.h's prelude: profile(name, id,
// chart kind, target, template flag, template file, particular-file flag, chart size, header file, footer
// file); a header or footer file named is used.
inline const char* const kProfilesPy = R"PY(
QKEY = b"7xhpRUewsvZcRbYm1OEPE77vTaT460d9kHaAbkwpC2khgPHNaUgroPuUpW"
def profile(name, pid, kind, target, tbl=0, tfile="", part=1, w=200, h=150, hfile="", ffile=""):
    k = QKEY
    d = ks(name, k) + struct.pack("<i", pid) + bytes([1, 1 if hfile else 0, 1 if ffile else 0, tbl])
    d += ks(hfile, k) + ks(ffile, k) + ks(tfile, k)
    d += ((1 << 38) - 1).to_bytes(5, "little") + bytes([0xFF]) + ks("", k) + bytes([kind])
    d += struct.pack("<ii", w, h) + bytes([1]) + ks(target, k) + bytes([part, 0, 0]) + ks("", k) + ks("", k) + bytes(37)
    return d
def profiles(*items):
    return frame("YqNvQlReport", 7, len(items), len(items)) + b"".join(items)
)PY";

// One record of a log to write: a system message when Name is empty.
struct TLogEntry {
    nv::TDateTime Time;
    std::string Name;
    std::string Status;
    std::string Reply;
    std::string Method;
    std::string Message;
};

inline nv::TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return nv::EncodeDate(y, mo, d) + nv::EncodeTime(h, mi, s);
}

inline nv::TLogRecord RecordOf(const TLogEntry& e) {
    nv::TLogRecord r;
    r.Time = e.Time;
    if (e.Name.empty()) {
        r.System = true;
        r.Message = e.Message;
    } else {
        r.TestName = e.Name;
        r.StatusName = e.Status;
        r.Reply = e.Reply;
        r.MethodText = e.Method;
    }
    return r;
}

inline std::string TextLogOf(const std::vector<TLogEntry>& entries) {
    std::string out;
    for (const auto& e : entries) out += nv::TextLogRecord(RecordOf(e));
    return out;
}

// Records of more tests than the test list makes one at a time (from 10,000 on it makes them on several
// threads): tests of five methods, six statuses and replies in every unit, logged over three days
// (2 to 4 March 2026) three times a day or less, some not at all on a day; names shared by tests of
// other methods. In time order, as a log holds them.
inline std::vector<TLogEntry> ThreeDaysOfManyTests(int tests) {
    const char* const statuses[] = {"Host is alive", "Ok", "No answer", "Bad", "Unknown", "Bad contents"};
    const char* const methods[] = {"Ping", "HTTP", "Drive", "TCP", "DNS"};
    const char* const units[] = {" ms", " Kb", " Mb", " Gb", ""};
    std::vector<TLogEntry> entries;
    for (int day = 0; day < 3; ++day)
        for (int round = 0; round < 3; ++round)
            for (int t = 0; t < tests; ++t) {
                if ((t + day) % 4 == 0 || (t * 7 + round + day) % 5 == 0) continue;
                const int v = (t * 31 + round * 17 + day * 5) % 997;
                entries.push_back({At(2026, 3, 2 + day, 8 + round * 3, t % 60, (t / 60) % 60), "host-" + std::to_string(t % (tests * 3 / 4 + 1)),
                                   statuses[(t + round * 3 + day) % 6], (t + day) % 7 == 0 ? "" : std::to_string(v) + units[(t + round) % 5],
                                   methods[t % 5], ""});
            }
    std::stable_sort(entries.begin(), entries.end(), [](const TLogEntry& a, const TLogEntry& b) { return a.Time < b.Time; });
    return entries;
}

// The HTML log as the writer leaves it: the header, then each record replacing the closing "</table>"
// of the one before.
inline std::string HtmlLogOf(const std::vector<TLogEntry>& entries) {
    const nv::TLogPalette palette;
    std::string out = nv::HtmlLogHeader(palette, false, At(2026, 3, 1));
    for (const auto& e : entries) {
        const size_t end = out.rfind("</table>");
        if (end != std::string::npos && end > out.size() - 12) out.erase(end);
        out += nv::HtmlLogRecord(RecordOf(e), palette);
    }
    return out;
}

// Debian's interpreter, where python3-dbf and Pillow live.
inline std::string DebianPython(const std::string& code, const std::string& args = "") {
    return RunTool("/usr/bin/python3 - " + args + " <<'NV_PY_EOF'\n" + code + "\nNV_PY_EOF\n");
}

// Charts draw text, which needs the application object (offscreen here).
inline void EnsureGuiApplication() {
    static QGuiApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "test_analyzer";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

class AnalyzerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        savedFormats_ = *nv::FormatSettings();
        nv::TFormatSettings fs = savedFormats_;
        fs.ShortDateFormat = "dd/mm/yyyy";
        fs.DateSeparator = '/';
        fs.LongTimeFormat = "hh:nn:ss";
        fs.TimeSeparator = ':';
        fs.DecimalSeparator = '.';
        nv::SetFormatSettings(fs);
        nv::SetPrompt(&prompt);
        store().Clear();
        store().DateFrom = store().DateTo = 0;
        store().Progress = nullptr;
        nv::tessaly::FilterActive = false;
        nv::tessaly::ScriptMode = false;
        nv::tessaly::ScriptFileName.clear();
        nv::tessaly::ScriptLogFileName.clear();
        nv::tessaly::AnalyzerSettings() = nv::tessaly::TAnalyzerSettings();
    }
    void TearDown() override {
        nv::SetPrompt(nullptr);
        nv::SetFormatSettings(savedFormats_);
        store().Clear();
        nv::tessaly::FilterActive = false;
        nv::tessaly::ScriptMode = false;
    }
    static nv::tessaly::TLogStorage& store() { return nv::tessaly::LogStorage(); }
    std::string Write(const std::string& name, const std::string& bytes) {
        nv::WriteFileAtomic(home.File(name), bytes);
        return home.File(name);
    }
    // The messages the prompt was given, in order.
    std::vector<std::string> Messages() const {
        std::vector<std::string> m;
        for (const auto& a : prompt.asked) m.push_back(a.text);
        return m;
    }

    TempHome home;
    nv::ScriptedPrompt prompt;

private:
    nv::TFormatSettings savedFormats_;
};

}  // namespace nvtest
