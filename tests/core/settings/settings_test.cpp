/*
 * Checks that settings survive the trip between a TSettings and an INI file: defaults, value
 * ranges, problem messages, passwords, log names and keys the program does not own. The
 * SettingsFile tests mostly write a norvan.ini, load it through the fixture, then save and read
 * the raw keys back. The ProcessSettings tests work on the settings, file name and formats shared
 * by the whole process, so their fixture resets these afterwards. Python, crudini and Perl serve
 * as second readers, so that a mistake made alike in reading and writing still shows. The service
 * password takes another path, through a registry held in memory.
 */
#include "core/settings/settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "core/base/cipher.h"
#include "core/base/exceptions.h"
#include "core/base/ini_file.h"
#include "core/settings/settings_helpers.h"
#include "core/settings/settings_keys.h"
#include "core/settings/settings_registry.h"
#include "core/settings/start_switches.h"
#include "core/base/strings.h"
#include "tests/core/settings_test_home.h"

using namespace nv;

namespace {

// A registry held in memory, standing in for the platform's store; it can refuse to open.
class FakeRegistry : public TSettingsRegistry {
public:
    // A refusal returns before out is touched, so the caller keeps whatever it passed in.
    bool ReadValues(TRegistryValues& out) override {
        if (!readable) return false;
        out = values;
        return true;
    }
    // A refused write leaves values as they were. The service password test counts on this when it
    // looks for the old password after a failed save.
    bool WriteValues(const TRegistryValues& v) override {
        if (!writable) return false;
        values = v;
        ++writes;
        return true;
    }
    TRegistryValues values;
    // The two flags are independent: the store can turn down reads while it still takes writes,
    // and the reverse.
    bool readable = true;
    bool writable = true;
    int writes = 0;
};

// Gives two lower-case digits per byte, high half first, so 0xC3 becomes "c3". The loop variable
// is unsigned because a signed char above 0x7F would be negative, and c >> 4 would then index
// before the start of digits.
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The test i + 1 < size drops an odd last digit and copes with an empty text, where size() - 1
// would wrap around. A pair such as "zz" makes std::stoi throw, which fails the calling test.
std::string Unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// The Perl reference cipher (Crypt::Twofish, Digest::SHA) over one key text and data.
std::string PerlCipher(const char* mode, const std::string& keyText, const std::string& data) {
    // Key text and data travel as hex, so a quote or a control character in them cannot break the
    // quoted command line. The tool's reply is hex as well.
    std::string out = nvtest::RunTool(std::string("perl ") + NV_SOURCE_DIR + "/tests/support/twofish_cfb8.pl " + mode +
                                      " '" + Hex(keyText) + "' '" + Hex(data) + "'");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return Unhex(out);
}

// An empty text passes too, which is why the round-trip test for passwords compares the filler's
// length as well.
bool AllDigits(const std::string& s) {
    return s.find_first_not_of("0123456789") == std::string::npos;
}

// Fixture for tests that name the file themselves. Load and Save go straight to norvan.ini in the
// fixture's folder and leave the published process-wide settings out of it.
class SettingsFile : public nv::testing::TempHome {
protected:
    // Starts from a fresh TSettings, so a second Load in the same test cannot pass on values left
    // over from the first.
    TSettings Load(TSettingsRegistry* reg = nullptr) {
        TSettings s;
        LoadSettingsFile(s, Path("norvan.ini"), reg);
        return s;
    }
    void Save(TSettings& s, TSettingsRegistry* reg = nullptr) { SaveSettingsFile(s, Path("norvan.ini"), reg); }
    // Opens the file anew and returns the stored text, before any range check or decryption. The
    // fallback "<missing>" tells an absent key from one stored with an empty value, a difference
    // several tests rely on.
    std::string Key(const std::string& section, const std::string& key) {
        return TIniFile(Path("norvan.ini")).ReadString(section, key, "<missing>");
    }
};

}  // namespace

TEST_F(SettingsFile, NoFileGivesTheDefaults) {
    const TSettings s = Load();
    EXPECT_EQ(s.Norvan.MaxThreads, 32);
    EXPECT_EQ(s.RCI.Port, 1054);
    // A newly constructed TSettings holds the bare name; loading turns it into a full path even
    // when there is no file, hence the two different expectations.
    EXPECT_EQ(TSettings().Norvan.LogFileName, "nvmonitor.txt");
    EXPECT_EQ(s.Norvan.LogFileName, Folder() + "nvmonitor.txt");  // resolved in the program folder
    EXPECT_EQ(s.Norvan.LogFile2Name, Folder() + "%mmyyyy%-log.txt");
    EXPECT_EQ(s.Environ.FontName, "Sans Serif");
    EXPECT_EQ(s.Environ.StartStopMode, 2);
    EXPECT_EQ(s.Environ.WinStatusMode, 3);
    EXPECT_TRUE(s.Environ.AutoSave);
    EXPECT_EQ(s.PingTrace.TTL, 255);
    EXPECT_EQ(s.IPMonitor.Color[14], 9);
    EXPECT_EQ(s.Norvan.MastersLifetime, 300);
    EXPECT_EQ(s.Logging.odbcLogTimeout, 10);
    EXPECT_EQ(s.LogViewers.TextViewerCmd, "xdg-open %log%");
    EXPECT_EQ(s.SMTP.Account[1].Port, 25);
    EXPECT_EQ(s.SMTP.Account[0].SendMethod, 1);
    EXPECT_EQ(s.Norvan.ProxyPort, 1080);
    EXPECT_EQ(s.Pagers.pgBoudRate, "2400");
    EXPECT_EQ(s.Reports.ActionsProfile, -1);
    EXPECT_EQ(s.Misc.DefAgentName, "YQNorvane:/1.0");
    EXPECT_EQ(s.Misc.SPColumns, 0);
    EXPECT_EQ(s.Misc.APColumns, 3);
    EXPECT_EQ(s.Misc.CPUTimeSpan, 1350);
    EXPECT_TRUE(s.Norvan.CheckInternetConnection);
    EXPECT_EQ(s.RCI.MaxClients, 4);
    EXPECT_EQ(s.RCI.Timeout, 300);
    EXPECT_EQ(s.Scheduler.Slot[4].Interval, 60);
    EXPECT_EQ(s.Scheduler.Slot[4].SchedAlerts, -1);
    EXPECT_EQ(s.AlertsPause.StartProfile, -1);
    EXPECT_EQ(s.SortingColumns.Count, 0);
    EXPECT_EQ(s.MonitorColumns.Layout[37].Width, 120);
    EXPECT_EQ(s.MonitorColumns.Name[0], "Test name");
    EXPECT_FALSE(std::filesystem::exists(Path("norvan.ini")));  // loading never creates the file
}

TEST_F(SettingsFile, EveryKindKeepsItsRangeWhenRead) {
    // One file feeds the whole table below. SMTP, scheduler and report keys count from 1 or leave
    // out the first number, while the arrays count from 0: SMTPPort is Account[0], SMTPPort2 is
    // Account[1], Time1 is Slot[0].
    WriteFile(Path("norvan.ini"),
              "[Environ]\nAutoSave=2\nMinToTray=1\nFontName=" + std::string(70, 'f') + "\nStartStopMode=300\n"
              "ErrorHandlerMode=-1\nFontSize=abc\n"
              "[Ping_Trace]\nStopTrace=2\n"
              "[Norvan]\nMsgWinXPos=70000\nMsgWinYPos=-5\nMaxThreads= 64 \n"
              "[SMTP]\nSMTPPort=65535\nSMTPPort2=65536\n"
              "[Misc]\nSPColumns=1\nAPColumns=2\nRPColumns=-4\nSizeUnitThreshold=32768\n"
              "[SortingColumns]\nCount=15\n"
              "[Scheduler]\nTime1=0930\nTime2=093000\nTime3=0930xx\nTime4=250000\n"
              "ExecutedAt1=05032024143000\nExecutedAt2=32132024000000\nExecutedAt3=\n"
              "[MonitorPause]\nPausedTime=garbage\n");
    const TSettings s = Load();
    // Integers that do not fit are cut to their width, not refused: StartStopMode=300 keeps its
    // low byte, 300 - 256 = 44, and MsgWinXPos=70000 becomes 4464. Times need six digits that form
    // a real time, so "0930" and "250000" both read as 0. Stamps put the day first: 05032024143000
    // is 5 March 2024, 14:30:00.
    struct Case {
        const char* what;
        // A double holds these flags and integers exactly and also carries date-times, so one
        // comparison serves the whole table.
        double got, want;
    } cases[] = {
        {"flag 2 is off", s.Environ.AutoSave ? 1.0 : 0.0, 0},
        {"flag 1 is on", s.Environ.MinToTray ? 1.0 : 0.0, 1},
        {"bool 2 is on", s.PingTrace.StopTrace ? 1.0 : 0.0, 1},
        {"text cut to 60", static_cast<double>(s.Environ.FontName.size()), 60},
        {"byte keeps its low bits", static_cast<double>(s.Environ.StartStopMode), 300 & 0xFF},
        {"byte of -1", static_cast<double>(s.Environ.ErrorHandlerMode), 255},
        {"malformed int gives the default", static_cast<double>(s.Environ.FontSize), 8},
        {"blanks around a number", static_cast<double>(s.Norvan.MaxThreads), 64},
        {"16-bit signed", static_cast<double>(s.Norvan.MsgWinXPos), 70000 - 65536},
        {"16-bit negative", static_cast<double>(s.Norvan.MsgWinYPos), -5},
        {"16-bit signed overflow", static_cast<double>(s.Misc.SizeUnitThreshold), -32768},
        {"port 65535", static_cast<double>(s.SMTP.Account[0].Port), 65535},
        {"port 65536", static_cast<double>(s.SMTP.Account[1].Port), 0},
        {"SPColumns 1 reads 0", static_cast<double>(s.Misc.SPColumns), 0},
        {"APColumns 2 stays", static_cast<double>(s.Misc.APColumns), 2},
        {"RPColumns -4 reads 0", static_cast<double>(s.Misc.RPColumns), 0},
        {"sorting count at most 10", static_cast<double>(s.SortingColumns.Count), 10},
        {"HHNNSS of 4 characters", s.Scheduler.Slot[0].Time, 0},
        {"HHNNSS 093000", s.Scheduler.Slot[1].Time, EncodeTime(9, 30, 0)},
        {"HHNNSS not digits", s.Scheduler.Slot[2].Time, 0},
        {"HHNNSS impossible", s.Scheduler.Slot[3].Time, 0},
        {"stamp", s.Scheduler.Slot[0].ExecutedAt, EncodeDate(2024, 3, 5) + EncodeTime(14, 30, 0)},
        {"impossible stamp", s.Scheduler.Slot[1].ExecutedAt, 0},
        {"empty stamp", s.Scheduler.Slot[2].ExecutedAt, 0},
        {"malformed pause time", s.MonitorPause.PausedTime, 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.got, c.want) << c.what;
    // Count=15 is lowered to 10, which makes Entry[9] the last one in use. The file has no key for
    // it, and its default field is its own 1-based number.
    EXPECT_EQ(s.SortingColumns.Entry[9].Field, 10);  // missing entries take their defaults
}

// Both ends of a range belong to it: Timeout 1 and MaxClients 128 are taken. Text that is not a
// number gets the same treatment as a number out of range.
TEST_F(SettingsFile, CountsAndTimeOutsOutOfRangeAreNamedAndTakeTheDefault) {
    // Each value: what the program runs with, and the text that names it (empty: taken as it is).
    const struct {
        const char* section;
        const char* key;
        const char* value;
        int used;
        const char* named;  // "<file>: " + this; nullptr when the value is taken
    } rows[] = {
        {"Norvan", "MaxThreads", "0", 32, "[Norvan] MaxThreads=0 is not a number from 1 to 10000; 32 is used."},
        {"Norvan", "MaxThreads", "-5", 32, "[Norvan] MaxThreads=-5 is not a number from 1 to 10000; 32 is used."},
        {"Norvan", "MaxThreads", "abc", 32, "[Norvan] MaxThreads=abc is not a number from 1 to 10000; 32 is used."},
        {"Norvan", "MaxThreads", "1000", 1000, nullptr},
        {"RCI", "Timeout", "0", 300, "[RCI] Timeout=0 is not a number from 1 to 36000; 300 is used."},
        {"RCI", "Timeout", "-1", 300, "[RCI] Timeout=-1 is not a number from 1 to 36000; 300 is used."},
        {"RCI", "Timeout", "2147484", 300, "[RCI] Timeout=2147484 is not a number from 1 to 36000; 300 is used."},
        {"RCI", "Timeout", "1", 1, nullptr},
        {"RCI", "MaxClients", "0", 4, "[RCI] MaxClients=0 is not a number from 1 to 128; 4 is used."},
        {"RCI", "MaxClients", "128", 128, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.key) + "=" + row.value);
        WriteFile(Path("norvan.ini"), std::string("[") + row.section + "]\n" + row.key + "=" + row.value + "\n");
        const TSettings s = Load();
        // A key other than MaxThreads and Timeout is looked up as MaxClients, so a row for a new
        // key needs its own branch here.
        const int used = std::string(row.key) == "MaxThreads" ? s.Norvan.MaxThreads
                         : std::string(row.key) == "Timeout"  ? s.RCI.Timeout
                                                              : s.RCI.MaxClients;
        EXPECT_EQ(used, row.used);
        // The whole list is compared, so a second, unexpected message fails the row just as a
        // missing one does.
        const std::vector<std::string> named =
            row.named ? std::vector<std::string>{Path("norvan.ini") + ": " + row.named} : std::vector<std::string>{};
        EXPECT_EQ(s.Problems, named);
        // A save writes the value in use.
        TSettings saved = s;
        // For a refused value the file changes too: MaxThreads=abc is stored as 32 after the save,
        // so the next load has nothing to report. An accepted 1000 stays 1000.
        Save(saved);
        EXPECT_EQ(Key(row.section, row.key), row.named ? std::to_string(row.used) : row.value);
    }
    // Keys that are missing take their defaults without a word.
    WriteFile(Path("norvan.ini"), "[Norvan]\n");
    EXPECT_TRUE(Load().Problems.empty());
}

TEST_F(SettingsFile, SortingCountIsWrittenBackLowered) {
    WriteFile(Path("norvan.ini"), "[SortingColumns]\nCount=15\nField3=7\nOrder3=1\n");
    TSettings s = Load();
    // The lowered count also limits what is written. Field10 was absent and is stored with its
    // default, 10, while nothing is written for an eleventh entry. Field3 and Order3 pass through
    // unchanged.
    Save(s);
    EXPECT_EQ(Key("SortingColumns", "Count"), "10");
    EXPECT_EQ(Key("SortingColumns", "Field10"), "10");
    EXPECT_EQ(Key("SortingColumns", "Field3"), "7");
    EXPECT_EQ(Key("SortingColumns", "Order3"), "1");
    EXPECT_EQ(Key("SortingColumns", "Field11"), "<missing>");
}

TEST_F(SettingsFile, ColumnsTakeTheDefaultLayoutWhereUnset) {
    // These keys count from 0, unlike those of SortingColumns, so Field0 belongs to Layout[0] and
    // Name3 to Name[3]. The columns left out here show the default layout.
    WriteFile(Path("norvan.ini"), "[MonitorColumns]\nField0=3\nWidth0=200\nVisible0=0\nCenter0=1\nName3=Answer\n");
    TSettings s = Load();
    EXPECT_EQ(s.MonitorColumns.Layout[0].FieldId, 3);
    EXPECT_EQ(s.MonitorColumns.Layout[0].Width, 200);
    EXPECT_FALSE(s.MonitorColumns.Layout[0].Visible);
    EXPECT_TRUE(s.MonitorColumns.Layout[0].Centred);
    EXPECT_EQ(s.MonitorColumns.Layout[33].Width, 80);
    EXPECT_FALSE(s.MonitorColumns.Layout[33].Visible);
    EXPECT_TRUE(s.MonitorColumns.Layout[30].Centred);
    EXPECT_EQ(s.MonitorColumns.Name[3], "Answer");
    EXPECT_EQ(s.MonitorColumns.Name[4], "Last test time");
    Save(s);
    EXPECT_EQ(Key("MonitorColumns", "Name3"), "Answer");
    // Key returns an empty text here, not "<missing>": the key is written, but without a value,
    // and a title equal to the built-in one is recognised by that.
    EXPECT_EQ(Key("MonitorColumns", "Name4"), "");  // the built-in title is not stored
    EXPECT_EQ(Key("MonitorColumns", "Width37"), "120");
}

TEST_F(SettingsFile, SavingKeepsForeignSectionsAndHandEditedKeys) {
    const std::string foreign =
        "; kept by the main window\n[Norvane]\nFileList=/srv/a.nvl\nStart=1\n\n[Misc]\nCPUTimeSpan=2000\n"
        "[Telnet]\nHost=x\n[RecentList1]\nCount=1\nFile1=a.nvl\nFolder1=3\n";
    // The file has a [Norvane] section but no [Norvan], so the save has to add the latter without
    // mistaking one for the other.
    WriteFile(Path("norvan.ini"), foreign);
    TSettings s = Load();
    EXPECT_EQ(s.Misc.CPUTimeSpan, 2000);
    s.Norvan.MaxThreads = 12;
    Save(s);
    const std::string text = ReadFile(Path("norvan.ini"));
    // rfind with position 0 can match at the very start only, so this checks that the file still
    // begins with the same bytes, comment line included.
    EXPECT_EQ(text.rfind("; kept by the main window\n[Norvane]\nFileList=/srv/a.nvl\nStart=1\n", 0), 0u);
    EXPECT_NE(text.find("[Telnet]\nHost=x\n"), std::string::npos);
    EXPECT_NE(text.find("[RecentList1]\nCount=1\nFile1=a.nvl\nFolder1=3\n"), std::string::npos);
    EXPECT_EQ(Key("Misc", "CPUTimeSpan"), "2000");  // read, never written: the hand edit stays
    EXPECT_EQ(Key("Norvan", "MaxThreads"), "12");
    // ConfirmReset was not in the file, and the save does not add it.
    EXPECT_EQ(Key("Misc", "ConfirmReset"), "<missing>");
    // The mode is octal: read and write for the owner, nothing for group or others. The file can
    // hold passwords.
    EXPECT_EQ(Mode(Path("norvan.ini")), 0600u);
}

TEST_F(SettingsFile, AnIndependentReaderSeesEverySavedKeyOnce) {
    TSettings s;
    s.Environ.LoadFileName = "/srv/lists/main.nvl";
    // Quotes, commas and percent signs must come through unchanged. The reader below turns
    // interpolation off, since configparser would otherwise treat a percent sign as the start of a
    // reference.
    s.Logging.odbcLogSQLQuery = "Insert into t VALUES ('%Reply%', 100%)";
    s.RCI.Port = 2054;
    s.Scheduler.Slot[2].Time = EncodeTime(23, 5, 9);
    s.Scheduler.Slot[2].ExecutedAt = EncodeDate(2026, 12, 13) + EncodeTime(7, 8, 9);
    Save(s);
    // configparser in strict mode refuses a file with a section or key twice.
    const std::string py =
        "python3 -c \"import configparser,sys\n"
        "c=configparser.ConfigParser(interpolation=None, strict=True); c.optionxform=str; c.read(sys.argv[1])\n"
        "for sec in c.sections():\n"
        "  for k,v in c[sec].items(): print(sec+'|'+k+'='+v)\" " + Path("norvan.ini");
    std::map<std::string, std::string> seen;
    // Error output is merged into the result, so a Python failure arrives as lines too. The first
    // line of a traceback has no equals sign and stops the test below with that line as its
    // message. Setting optionxform to str keeps the case of the keys, which would otherwise be
    // lowered.
    std::istringstream lines(Run(py + " 2>&1"));
    for (std::string line; std::getline(lines, line);) {
        // The split is at the first equals sign, so a value may contain more of them.
        const size_t eq = line.find('=');
        ASSERT_NE(eq, std::string::npos) << line;
        seen[line.substr(0, eq)] = line.substr(eq + 1);
    }
    size_t saved = 0;
    // Walks the program's own key table, so a key added there is checked without a change here.
    // Keys that are read but not saved, and those of the Custom kind, are left out.
    for (const TKeyDef& d : SettingsKeys()) {
        if (!d.Saved || d.Kind == TKeyKind::Custom) continue;
        ++saved;
        EXPECT_TRUE(seen.count(d.Section + "|" + d.Key)) << d.Section << " " << d.Key;
    }
    // Guards the loop above: if the table were empty or its keys were skipped, the loop would pass
    // without checking anything.
    EXPECT_GT(saved, 200u);
    EXPECT_EQ(seen["Environ|LoadFileName"], "/srv/lists/main.nvl");
    EXPECT_EQ(seen["Logging|odbcLogSQLQuery"], "Insert into t VALUES ('%Reply%', 100%)");
    EXPECT_EQ(seen["RCI|Port"], "2054");
    EXPECT_EQ(seen["Norvan|MaxThreads"], "32");
    EXPECT_EQ(seen["Norvan|LogFileName"], Folder() + "nvmonitor.txt");
    EXPECT_EQ(seen["Environ|AutoSave"], "1");
    // Slot[2] is stored under the number 3. The time 23:05:09 becomes 230509, with zeros filled
    // in, and the stamp is day, month, year, then time: 13 12 2026 07 08 09.
    EXPECT_EQ(seen["Scheduler|Time3"], "230509");
    EXPECT_EQ(seen["Scheduler|ExecutedAt3"], "13122026070809");
    EXPECT_EQ(seen["IP_Monitor|ICMPmonX"], "10");
    EXPECT_EQ(seen["Service|SaveMode"], "1");
    EXPECT_EQ(seen["SMTP|smtpPrm12"], "");  // an empty password encrypts to nothing
    EXPECT_EQ(seen.count("Misc|CPUTimeSpan"), 0u);
    // The key texts in use are the built-in ones, and the save does not put them in the file.
    EXPECT_EQ(seen.count("PasswordKeys|SMTP"), 0u);
    EXPECT_EQ(Run("crudini --get " + Path("norvan.ini") + " Norvan LogFile2Name"), Folder() + "%mmyyyy%-log.txt\n");
    // And it all reads back the same.
    const TSettings back = Load();
    EXPECT_EQ(back.Logging.odbcLogSQLQuery, s.Logging.odbcLogSQLQuery);
    // The stamp goes to text and is rebuilt as a sum of date and time, so it is compared with the
    // small tolerance of EXPECT_DOUBLE_EQ.
    EXPECT_DOUBLE_EQ(back.Scheduler.Slot[2].ExecutedAt, s.Scheduler.Slot[2].ExecutedAt);
    EXPECT_EQ(back.RCI.Port, 2054);
}

TEST_F(SettingsFile, PasswordsRoundTripEncrypted) {
    // The lengths cover no password, a single byte, one byte more than Twofish's 16-byte block,
    // and a long text.
    for (size_t len : {0u, 1u, 17u, 200u}) {
        SCOPED_TRACE(len);
        TSettings s;
        std::string pw;
        // Yields byte values from 1 to 255, starting 1, 38, 75, so control characters and bytes
        // above 127 occur but a zero byte does not.
        for (size_t i = 0; i < len; ++i) pw.push_back(static_cast<char>(1 + (i * 37) % 255));
        s.SMTP.Account[0].Password = pw;
        // The different endings make a password stored under the wrong key show up. They also keep
        // these three from being empty when len is 0.
        s.SMTP.Account[1].Password = pw + "2";
        s.Logging.odbcLogPswd = pw + "o";
        s.Norvan.ProxyPswd = pw + "p";
        Save(s);
        const TSettings back = Load();
        EXPECT_EQ(back.SMTP.Account[0].Password, pw);
        EXPECT_EQ(back.SMTP.Account[1].Password, pw + "2");
        EXPECT_EQ(back.Logging.odbcLogPswd, pw + "o");
        EXPECT_EQ(back.Norvan.ProxyPswd, pw + "p");
        // The filler holds twice as many random digits; the encrypted key decrypts with the stored key text.
        const std::string filler = Key("SMTP", "Password1");
        // A password of 17 characters gives 34 digits, as many as the hex text in smtpPrm11, since
        // the cipher adds no bytes.
        EXPECT_EQ(filler.size(), 2 * len);
        EXPECT_TRUE(AllDigits(filler));
        EXPECT_EQ(Key("SMTP", "smtpPrm11").size(), 2 * len);
        // Reading undoes the two steps of saving in reverse: first hex to bytes, then decryption.
        // Logging, proxy and SMTP passwords have separate key texts; the two SMTP accounts share
        // one.
        EXPECT_EQ(DecryptText(UnscrambleFromHex(Key("Logging", "odbcParam1")), "j2iqkrocp8jbepfqtl3zr"), pw + "o");
        EXPECT_EQ(DecryptText(UnscrambleFromHex(Key("Norvan", "ProxyParam2")), "zq4nlgmra9tjbkv6pceyh"), pw + "p");
        EXPECT_EQ(DecryptText(UnscrambleFromHex(Key("SMTP", "smtpPrm12")), "p7mqlrzhaknt4gbj9cvye"), pw + "2");
        // With len 0 the searched text would be the single letter "o", which ordinary keys in the
        // file contain.
        if (len) {
            EXPECT_EQ(ReadFile(Path("norvan.ini")).find(pw + "o"), std::string::npos);
        }
    }
}

TEST_F(SettingsFile, StoredPasswordsMatchAnIndependentCipher) {
    for (size_t len : {0u, 1u, 17u, 200u}) {
        SCOPED_TRACE(len);
        std::string pw;
        // Gives printable characters from code 32 to 121. The second one is code 39, a single
        // quote, which would end the quoted argument if PerlCipher passed the text as it is.
        for (size_t i = 0; i < len; ++i) pw.push_back(static_cast<char>(' ' + (i * 7) % 90));
        // What we save, Perl decrypts.
        TSettings s;
        s.SMTP.Account[0].Password = pw;
        s.Norvan.ProxyPswd = pw;
        Save(s);
        // The saved hex is turned back into bytes first, because the Perl side knows the cipher
        // but not the program's own hex form.
        EXPECT_EQ(PerlCipher("dec", "p7mqlrzhaknt4gbj9cvye", UnscrambleFromHex(Key("SMTP", "smtpPrm11"))), pw);
        EXPECT_EQ(PerlCipher("dec", "zq4nlgmra9tjbkv6pceyh", UnscrambleFromHex(Key("Norvan", "ProxyParam2"))), pw);
        // What Perl encrypts, we load.
        WriteFile(Path("norvan.ini"),
                  "[Logging]\nodbcParam1=" + ScrambleToHex(PerlCipher("enc", "j2iqkrocp8jbepfqtl3zr", pw)) +
                      "\nodbcLogPswd=0000\n");
        EXPECT_EQ(Load().Logging.odbcLogPswd, len ? pw : "0000");  // an empty encrypted key reads the filler
    }
}

TEST_F(SettingsFile, APlainFillerIsReadAndReplacedOnTheNextSave) {
    // Covers both ways the encrypted value can be lacking: smtpPrm11 is present but empty, and the
    // proxy password has no encrypted key at all. In both cases the filler is taken as the
    // password.
    WriteFile(Path("norvan.ini"), "[SMTP]\nsmtpPrm11=\nPassword1=old secret\n[Norvan]\nProxyPswd=proxy pw\n");
    TSettings s = Load();
    EXPECT_EQ(s.SMTP.Account[0].Password, "old secret");
    EXPECT_EQ(s.Norvan.ProxyPswd, "proxy pw");
    Save(s);
    EXPECT_TRUE(AllDigits(Key("SMTP", "Password1")));
    EXPECT_TRUE(AllDigits(Key("Norvan", "ProxyPswd")));
    // From now on the password comes from the encrypted key, and the plain text is gone from the
    // filler. The load that follows proves that nothing was lost on the way.
    EXPECT_NE(Key("SMTP", "smtpPrm11"), "");
    EXPECT_EQ(Load().SMTP.Account[0].Password, "old secret");
    // A damaged encrypted value reads as no password rather than failing the whole load.
    WriteFile(Path("norvan.ini"), "[SMTP]\nsmtpPrm11=XYZ\nPassword1=1234\n");
    // The result is empty, not "1234": the filler counts when the encrypted value is empty, not
    // when it is damaged.
    EXPECT_EQ(Load().SMTP.Account[0].Password, "");
}

TEST_F(SettingsFile, TheKeyTextsAreSettings) {
    WriteFile(Path("norvan.ini"), "[PasswordKeys]\nSMTP=another key text\n");
    TSettings s = Load();
    // Setting one key text leaves the others at their built-in values, as the next line shows for
    // ODBC.
    EXPECT_EQ(s.PasswordKeys.SMTP, "another key text");
    EXPECT_EQ(s.PasswordKeys.ODBC, "j2iqkrocp8jbepfqtl3zr");
    s.SMTP.Account[0].Password = "secret";
    Save(s);
    EXPECT_EQ(DecryptText(UnscrambleFromHex(Key("SMTP", "smtpPrm11")), "another key text"), "secret");
    // The key text has to stay in the file beside the password. Without it the next load would try
    // the built-in text and could not recover "secret".
    EXPECT_EQ(Key("PasswordKeys", "SMTP"), "another key text");
    EXPECT_EQ(Load().SMTP.Account[0].Password, "secret");
}

TEST_F(SettingsFile, TheServicePasswordLivesInTheRegistry) {
    FakeRegistry reg;
    TSettings s;
    s.Service.User = "svc";
    s.Service.Pswd = "abc";
    s.Service.InitData3 = "kept as is";
    s.Service.InitData4 = true;
    Save(s, &reg);
    // Stops the test if nothing was written, since the next check dereferences the optional.
    ASSERT_TRUE(reg.values.InitData1.has_value());
    // 'c' = 99 at position 3 comes first: 2*3*99 = 594.
    EXPECT_EQ(*reg.values.InitData1, "000594000392000194");
    // The file gets digits in place of the password, three for each of its characters here, where
    // the other passwords have two.
    EXPECT_EQ(Key("Service", "Pswd").size(), 9u);
    EXPECT_TRUE(AllDigits(Key("Service", "Pswd")));
    const TSettings back = Load(&reg);
    EXPECT_EQ(back.Service.Pswd, "abc");
    EXPECT_EQ(back.Service.InitData3, "kept as is");
    EXPECT_TRUE(back.Service.InitData4);
    // A key that cannot be opened leaves all four empty or off; saving then writes nothing and goes on.
    reg.readable = false;
    const TSettings none = Load(&reg);
    EXPECT_EQ(none.Service.Pswd, "");
    EXPECT_FALSE(none.Service.InitData4);
    reg.writable = false;
    // Starts from the values read while the store still worked and changes the password, so a
    // write that got through would be visible in the registry.
    TSettings t = back;
    t.Service.Pswd = "new";
    EXPECT_NO_THROW(Save(t, &reg));
    // The refused write left the earlier code in place, so it still decodes to the first password.
    EXPECT_EQ(DecodeServicePassword(*reg.values.InitData1), "abc");
}

TEST(ServicePasswordCode, DecodesWhatItEncodesAndRejectsDamage) {
    // The code works on bytes, so a two-byte UTF-8 letter counts as two positions. The last text
    // tests the upper end: 2*200*255 = 102000 still fits in six digits.
    for (const std::string& pw : {std::string(""), std::string("x"), std::string("p\xC3\xA4ss word"), std::string(200, '\xFF')})
        EXPECT_EQ(DecodeServicePassword(EncodeServicePassword(pw)), pw);
    EXPECT_EQ(DecodeServicePassword("000594000392000194"), "abc");
    // Seventeen digits make two full groups, 000594 and 000392, and a rest of five. The check is
    // on the number of characters, not on which ones come out.
    EXPECT_EQ(DecodeServicePassword("00059400039200019").size(), 2u);  // the incomplete last group is ignored
    // A single letter inside a group makes the whole result empty.
    EXPECT_EQ(DecodeServicePassword("00a594"), "");
    // One group stands for position 1, so the code would be 999999 / 2, far above the 255 a byte
    // can hold.
    EXPECT_EQ(DecodeServicePassword("999999"), "");  // no character has that code
}

TEST_F(SettingsFile, AStartSwitchIsNotWrittenBack) {
    WriteFile(Path("norvan.ini"), "[Environ]\nStartStopMode=2\nErrorHandlerMode=0\n");
    TSettings s = Load();
    ApplyStartSwitches({"/stop", "/ErrorHandler=Quit"}, s);
    EXPECT_EQ(s.Environ.StartStopMode, 1);
    EXPECT_EQ(s.Environ.ErrorHandlerMode, 2);
    // The fields hold 1 and 2 from the switches, yet the file keeps its 2 and 0: a value that a
    // switch set for this run is left out of the save.
    Save(s);
    EXPECT_EQ(Key("Environ", "StartStopMode"), "2");
    EXPECT_EQ(Key("Environ", "ErrorHandlerMode"), "0");
    s.Environ.StartStopMode = 0;  // changed in the options since: that is saved
    Save(s);
    EXPECT_EQ(Key("Environ", "StartStopMode"), "0");
}

TEST_F(SettingsFile, LogNamesLoseQuotesAndAreResolved) {
    // The folder must exist before the load. With it, a bare log name goes to Logs; without it, as
    // in the test of the defaults, the name resolves in the program folder.
    std::filesystem::create_directory(Path("Logs"));
    WriteFile(Path("norvan.ini"),
              "[Norvan]\nLogFileName=\"app.log\"\nLogFile2Name=\"/var/log/x y.txt\"\n"
              "[Logging]\nSysLogFileName=sub/sys.txt\n[Reports]\nReportFile2=r.htm\n[Pagers]\npgDebugFile=pager.log\n");
    const TSettings s = Load();
    EXPECT_EQ(s.Norvan.LogFileName, Folder() + "Logs/app.log");
    // An absolute path loses its quotes and is otherwise kept, blank included.
    EXPECT_EQ(s.Norvan.LogFile2Name, "/var/log/x y.txt");
    // A relative name that contains a folder is resolved against the current directory, not the
    // program folder.
    EXPECT_EQ(s.Logging.SysLogFileName, (std::filesystem::current_path() / "sub/sys.txt").string());
    EXPECT_EQ(s.Reports.ReportFile[1], Folder() + "Logs/r.htm");
    // An empty name stays empty rather than becoming the path of a folder.
    EXPECT_EQ(s.Reports.ReportFile[0], "");
    EXPECT_EQ(s.Pagers.pgDebugFile, Folder() + "pager.log");  // not a log: never in the Logs folder
}

// Fixture for tests that call LoadSettings and SaveSettings, which work on the file name and
// settings shared by the process.
class ProcessSettings : public nv::testing::TempHome {
protected:
    // Puts back the file name, the published settings and the formats, since a later test in the
    // same process would otherwise start with this test's values. The override replaces the base
    // method, so that one has to be called here for its own cleanup.
    void TearDown() override {
        SetSettingsFileName("norvan.ini");
        PublishSettings(TSettings());
        ApplyFixedFormats(TSettings());
        TempHome::TearDown();
    }
};

TEST_F(ProcessSettings, TheIniSwitchChoosesTheFileInTheProgramFolder) {
    WriteFile(Path("Other.ini"), "[Norvan]\nMaxThreads=7\n");
    for (const char* sw : {"/ini=Other.ini", "/INI=Other.ini"}) {
        // Undoes the previous round, so the second spelling of the switch cannot pass on the name
        // that the first one set.
        SetSettingsFileName("norvan.ini");
        ApplyIniSwitch({"/start", sw, "/ini=third.ini"});
        EXPECT_EQ(SettingsFilePath(), Folder() + "Other.ini");
        LoadSettings();
        EXPECT_EQ(Settings()->Norvan.MaxThreads, 7);
    }
    // Works on a copy: the published settings are changed by handing an edited copy to
    // SaveSettings, not in place.
    auto s = *Settings();
    s.Norvan.MaxThreads = 9;
    SaveSettings(s);
    EXPECT_EQ(TIniFile(Path("Other.ini")).ReadInteger("Norvan", "MaxThreads", 0), 9);
    EXPECT_FALSE(std::filesystem::exists(Path("norvan.ini")));
}

TEST_F(ProcessSettings, FixedFormatsReachTheFormatSettings) {
    WriteFile(Path("norvan.ini"),
              "[FixedFormats]\nUseFixedFormats=1\nFixedDateFormat=dd.mm.yyyy\nFixedTimeFormat=hh:nn:ss\n"
              "DateSeparator=46\nTimeSeparator=58\n");
    // The separators are stored as character codes: 46 is the full stop and 58 the colon.
    LoadSettings();
    auto fs = FormatSettings();
    EXPECT_EQ(fs->ShortDateFormat, "dd.mm.yyyy");
    EXPECT_EQ(fs->DateSeparator, '.');
    EXPECT_EQ(DateToStr(EncodeDate(2024, 3, 5)), "05.03.2024");
    // The fixed date format is still in the file, but with the flag at 0 the load has to return to
    // the locale's format and not keep the one set by the load before.
    WriteFile(Path("norvan.ini"), "[FixedFormats]\nUseFixedFormats=0\nFixedDateFormat=dd.mm.yyyy\n");
    LoadSettings();
    EXPECT_EQ(FormatSettings()->ShortDateFormat, TFormatSettings::FromLocale().ShortDateFormat);
}

TEST_F(ProcessSettings, ReadersSeeWholeSnapshotsWhileTheMainThreadReloads) {
    TSettings start;
    // The test's rule is that both fields are equal in whatever is published. The defaults, 32 and
    // 1054, would break it and be counted as torn before the first reload.
    start.Norvan.MaxThreads = start.RCI.Port = -1;
    PublishSettings(start);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r)
        readers.emplace_back([&] {
            while (!stop) {
                // Both fields are read from one snapshot. Calling Settings() twice could fall on
                // either side of a reload and count a difference that is no tear.
                auto s = Settings();
                if (s->Norvan.MaxThreads != s->RCI.Port) ++torn;
            }
        });
    // (From 1: a MaxThreads of 0 would be replaced by its default.)
    for (int i = 1; i <= 200; ++i) {
        WriteFile(Path("norvan.ini"), "[Norvan]\nMaxThreads=" + std::to_string(i) + "\n[RCI]\nPort=" + std::to_string(i) + "\n");
        LoadSettings();
    }
    // Must come before the joins, because the readers loop until they see it.
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(Settings()->RCI.Port, 200);
}

// A settings file that cannot be read leaves the settings in force; a start that fell back on the
// defaults never writes them by itself over the file, even once it can be read again.
TEST_F(ProcessSettings, AnUnreadableFileIsReportedAndNeverOverwrittenWithTheDefaults) {
    WriteFile(Path("norvan.ini"), "[Norvan]\nMaxThreads=7\n");
    LoadSettings();
    ASSERT_EQ(Settings()->Norvan.MaxThreads, 7);
    std::filesystem::rename(Path("norvan.ini"), Path("saved.ini"));
    // A folder under the file's name makes reading fail even for a user whom permission bits would
    // not stop.
    std::filesystem::create_directory(Path("norvan.ini"));
    // Caught by hand rather than with EXPECT_THROW, so that the message can be searched for the
    // path.
    try {
        LoadSettings();
        ADD_FAILURE() << "a folder read as settings";
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find(Path("norvan.ini")), std::string::npos) << e.what();
    }
    EXPECT_EQ(Settings()->Norvan.MaxThreads, 7);  // what was in force stays

    // Models a start that could not read its file: the defaults are put in force, and
    // SettingsReadFromFile records that they did not come from the file.
    UseDefaultSettings();
    EXPECT_FALSE(SettingsReadFromFile());
    EXPECT_EQ(Settings()->Norvan.MaxThreads, TSettings().Norvan.MaxThreads);
    // The file comes back while the program runs on the defaults: automatic saves leave it alone.
    std::filesystem::remove(Path("norvan.ini"));
    std::filesystem::rename(Path("saved.ini"), Path("norvan.ini"));
    // SaveSettings without an argument is the automatic save. It throws as long as the settings in
    // force did not come from the file, and the file's text stays as it was.
    EXPECT_THROW(SaveSettings(), EInOutError);
    EXPECT_EQ(ReadFile(Path("norvan.ini")), "[Norvan]\nMaxThreads=7\n");
    // The operator's own save (the options dialog) writes, and from then on the file is the program's.
    auto s = *Settings();
    s.Norvan.MaxThreads = 9;
    // The form with an argument writes in spite of that and sets SettingsReadFromFile, which is
    // why the automatic save at the end goes through.
    SaveSettings(s);
    EXPECT_TRUE(SettingsReadFromFile());
    EXPECT_EQ(TIniFile(Path("norvan.ini")).ReadInteger("Norvan", "MaxThreads", 0), 9);
    EXPECT_NO_THROW(SaveSettings());
}
