// Writes seed inputs for the fuzz targets with the system's own writers: every list file with a few
// records, a test list of many methods in nested folders, its text export, a settings file, a login
// frame, requests and agent replies. Usage: nv_fuzz_seeds <tests/fuzz/corpus folder>. The Python
// fixtures of tests/support add the older file versions.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <type_traits>

#include "core/base/atomic_file.h"
#include "core/base/cipher.h"
#include "core/base/datetime.h"
#include "core/base/rci_protocol.h"
#include "core/files/test_list_file.h"
#include "core/files/test_text_export.h"
#include "core/lists/agent_list.h"
#include "core/lists/holiday_list.h"
#include "core/lists/mail_list.h"
#include "core/lists/palette_list.h"
#include "core/lists/proxy_list.h"
#include "core/lists/report_list.h"
#include "core/lists/schedule_list.h"
#include "core/lists/user_list.h"
#include "core/lists/user_variables_list.h"
#include "core/model/test_methods.h"
#include "core/settings/settings.h"
#include "engine/actions/actions_list.h"
#include "engine/agent/agent_protocol.h"

namespace {

// main sets this once from its argument. Seed puts it in front of each path it builds, so neither
// Seed nor Text and Named, which go through it, may run earlier: with an empty root the path would
// begin at "/".
std::string g_root;

// Makes the target's folder and gives back the path, but does not create the file. A folder that
// already exists is no error, so several seeds can share one target. A failure throws, and main
// ends the run.
std::string Seed(const std::string& target, const std::string& name) {
    const std::string dir = g_root + "/" + target;
    std::filesystem::create_directories(dir);
    return dir + "/" + name;
}

// The bytes may hold NULs, but only if the caller's string was built with an explicit length. A
// plain literal converted to std::string stops at its first NUL.
void Text(const std::string& target, const std::string& name, const std::string& bytes) {
    nv::WriteFileAtomic(Seed(target, name), bytes);
}

// Writes a list of two records. The record type is read off Item(0) inside decltype, which is
// never evaluated, so the list may still be empty at that point.
template <class List>
void Named(const std::string& target, const std::string& file) {
    List list;
    for (const char* name : {"First", "Second entry"}) {
        typename std::remove_reference_t<decltype(*list.Item(0))> rec{};
        // A record type without a Name member still compiles, and its two records then stay
        // value-initialised.
        if constexpr (requires { rec.Name; }) rec.Name = name;
        list.Add(rec, false);
    }
    list.SaveToFile(Seed(target, file));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    g_root = argv[1];
    // Set before the first list or settings object is made, so that whatever consults NORVANE_HOME
    // finds this scratch folder instead of the user's own.
    const std::string home = g_root + "/.home";
    std::filesystem::create_directories(home);
    ::setenv("NORVANE_HOME", home.c_str(), 1);
    try {
        Named<nv::TUsersList>("users_list", "two.lst");
        Named<nv::TOxaList>("agents_list", "two.lst");
        Named<nv::TMailsList>("mail_list", "two.lst");
        Named<nv::TProxiesList>("proxy_list", "two.lst");
        Named<nv::TReportsList>("report_list", "two.lst");
        {
            nv::TDayList days;
            days.Add(nv::EncodeDate(2026, 12, 25));
            days.Add(nv::EncodeDate(2027, 1, 1));
            days.SaveToFile(Seed("holiday_list", "two.lst"));
        }
        Named<nv::TPalettesList>("palette_list", "two.lst");
        {
            nv::TSchedulesList list;
            nv::TSchedule s;
            s.Name = "Work hours";
            s.AddInterval({1, 540, 1079});
            s.AddInterval({8, 0, 1439});
            list.Add(s, false);
            list.SaveToFile(Seed("schedule_list", "work_hours.lst"));
        }
        {
            nv::TUDVList list;
            list.SetValue("Site", "north");
            list.SetValue("Limit", "42");
            list.SaveToFile(Seed("user_variables_list", "two.lst"));
        }
        nv::TActionsList().SaveActionsFile(Seed("actions_list", "empty.lst"));

        nv::TFoldersList folders;
        nv::TTestList tests;
        nv::NewTestList(folders, tests);
        // Each pass moves parent on to the folder just added, so the three form a chain: Web lies
        // in Servers and Front in Web. After the loop parent is the Id of Front.
        int32_t parent = folders.GetFolder(0)->Id;
        for (const char* name : {"Servers", "Web", "Front"}) {
            nv::TFolderRec f;
            f.Name = name;
            f.ParentId = parent;
            f.InheritColumns = f.InheritColors = f.InheritReports = f.InheritStatistics = f.InheritComment = true;
            // The Id is read from the folder held in the list, found by the index AddCopy returns,
            // because f itself is never given one here.
            parent = folders.GetFolder(folders.AddCopy(f, false))->Id;
        }
        for (int method : {0, 1, 2, 13, 24, 28, 36}) {
            auto t = nv::CreateTestByMethod(method);
            if (!t) continue;
            t->Title = "test " + std::to_string(method);
            // Odd methods (1 and 13) go into Front, the deepest folder, and even ones into folder
            // 0.
            t->FolderId = method % 2 ? parent : 0;
            t->Comment = "line one\r\nline two";
            tests.AddTest(std::move(t), false);
        }
        // Has to be saved before the dates are changed below, since both files are written from
        // the same tests.
        nv::SaveTestListFile(Seed("test_list", "v8_methods.nvl"), folders, tests);
        // Dates no calendar holds, as damaged files carry them.
        tests.GetTest(0)->CreatedTime = 1e103;
        // NaN compares false with everything, so a check such as "below the minimum or above the
        // maximum" lets it through. Infinity and the huge finite values are caught by such a
        // check.
        tests.GetTest(0)->LastTestTime = std::numeric_limits<double>::quiet_NaN();
        tests.GetTest(0)->StatusChangedTime = std::numeric_limits<double>::infinity();
        tests.GetTest(1)->FirstTestTime = -1e20;
        nv::SaveTestListFile(Seed("test_list", "v8_damaged_dates.nvl"), folders, tests);
        // The export runs on the same list after the dates were changed, so it is given the
        // damaged values too.
        nv::ExportTestsToFile(Seed("text_import", "export.txt"), nv::TExportMode::AllTests, tests, folders, 0, {},
                              "list.nvl");

        nv::TSettings settings;
        nv::SaveSettingsFile(settings, Seed("ini_file", "norvan.ini"), nullptr);

        std::string key, packet;
        nv::BuildRCILogin("admin", "secret", key, packet);
        Text("rci_login", "login.bin", packet);
        // key and packet are used again, so from here on they belong to this second login. The
        // requests built below are enciphered with its key and have to follow its packet.
        nv::BuildRCILogin("someone", "", key, packet);
        Text("rci_login", "login_empty_password.bin", packet);
        // The connection's stream: two bytes giving the sizes of the pieces the reads bring, then the bytes.
        {
            std::string requests;
            for (const char* text : {"getstatus\n\r", "showfolders\n\r", "help\n\r"})
                requests += nv::EncryptFramed(text, key, 4);
            // The lengths are passed because the first literal begins with NULs. Read as
            // little-endian 32-bit numbers, 00 00 10 00 is 1048576 and ff ff ff ff is -1.
            const std::string length1M("\x00\x00\x10\x00", 4), negative("\xff\xff\xff\xff", 4);
            Text("rci_frames", "login_and_requests_together.bin", "\xff\xff" + packet + requests);
            Text("rci_frames", "byte_by_byte.bin", std::string("\x00\x02", 2) + packet + requests);
            // Four zero bytes are a frame of length 0. The nine bytes at the end are the first
            // request's length field and five bytes of its payload, so the stream stops inside a
            // frame.
            Text("rci_frames", "empty_and_partial.bin",
                 std::string("\x06\x00", 2) + packet + std::string(4, '\0') + requests + requests.substr(0, 9));
            Text("rci_frames", "too_long_before_login.bin", "\x10\x03" + length1M + "xxxx");
            Text("rci_frames", "negative_after_login.bin", "\x20\x20" + packet + negative + requests);
        }
        // The client's stream: two bytes giving the sizes of the pieces, one giving the requests given up
        // (low two bits) and whether the messages are enciphered under the target's key (bit 2).
        {
            // Must equal the key the target uses when bit 2 is set, or these messages would not
            // decipher to the texts written here.
            const std::string k = "sixteen byte key";
            auto message = [&](const char* text) { return nv::EncryptFramed(text, k, 4); };
            const std::string answer = message("200\nMonitoring started.\n\r");
            Text("rci_reply_stream", "answer_and_notice_together.bin", "\xff\xff\x04" + answer + message("701\n\r"));
            // Pieces are one byte longer than the value given: here 2 bytes, and every seventh 1.
            // The first length field therefore arrives in two reads, and the odd piece shifts the
            // later cuts.
            Text("rci_reply_stream", "length_field_cut.bin",
                 std::string("\x01\x00\x04", 3) + answer + message("200\nsecond\n\r") + message("303\n\r"));
            // 5 is bit 2 plus one request given up, so the target skips the first answer and
            // expects only the second.
            Text("rci_reply_stream", "late_answer_then_its_own.bin",
                 std::string("\x08\x02\x05", 3) + message("200\nlate\n\r") + answer);
            // 7 is bit 2 plus three requests given up. The first answer is skipped and leaves two
            // owed, then the 303 notice sets the count to zero, so the last answer is expected
            // although two were still owed.
            Text("rci_reply_stream", "late_answers_and_a_notice.bin",
                 std::string("\x03\x05\x07", 3) + message("200\nlate\n\r") + message("303\n\r") + answer);
            Text("rci_reply_stream", "login_answer_plain.bin",
                 std::string("\x00\x02\x00", 3) + nv::PlainFrame("200\nHello Ann Admin\n\r"));
            // The largest 32-bit signed length: adding the four bytes of the length field to it in
            // an int would overflow.
            Text("rci_reply_stream", "length_2_31_minus_1.bin",
                 std::string("\x10\x10\x04", 3) + answer + std::string("\xff\xff\xff\x7f", 4) + "xxxx");
            Text("rci_reply_stream", "negative_length.bin", std::string("\x02\x02\x00", 3) + "\xff\xff\xff\xff");
        }
        // The NULs are added as characters because one inside a literal would end it. The target
        // hands "ti" to the decipher as it stands and enciphers the other five itself.
        Text("rci_request", "commands.txt",
             std::string("ti\n\r") + '\0' + "cd Servers\n\r" + '\0' + "ls\n\r" + '\0' + "help\n\r" + '\0' +
                 "ver\n\r" + '\0' + "setvar\nSite\nsouth\n\r");

        Text("agent_reply", "info.txt", "200\nName=agent\nPlatform=linux\nTime=13122026101500\nLoad=0.25\n");
        Text("agent_reply", "enciphered.bin", "\x01" + nv::AgentEncrypt("200\nValue=12\n", "key", 0));

        Text("expressions", "arith.txt", "(1+2)*3>=9 and not (4<>4)\nlinux");
        Text("expressions", "match.txt", "error: disk full\n(\"error\" or \"fail\") and not \"ignore\"");
        Text("expressions", "macros.txt", "%TestName% %Folder% 10 MB > 2 KB");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nv_fuzz_seeds: %s\n", e.what());
        return 1;
    }
    std::filesystem::remove_all(home);
    return 0;
}
