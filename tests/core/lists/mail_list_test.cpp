/*
 * Checks how TMailsList loads and saves its list file, against files that a Python script builds,
 * so the expected bytes do not come from the C++ writer. F hands out those files by name; the file
 * tests write one into a temporary home, load it through Load and compare records, count and error
 * text. A loaded list that is saved again must give back the Python bytes exactly.
 */
#include "core/lists/mail_list.h"

#include <gtest/gtest.h>

#include "core/base/atomic_file.h"
#include "tests/support/load_error_text.h"
#include "tests/support/list_file_py.h"
#include "tests/support/temp_home.h"
#include "tests/support/truncation.h"

using namespace nv;

namespace {

const std::string& F(const std::string& name) {
    // The static map is filled on the first call only, so the script runs once for all tests and
    // the returned reference stays valid between them. A name the script does not emit makes at()
    // throw.
    static const std::map<std::string, std::string> files = nvtest::PythonFiles(R"(
K = KEYS["mails"]
def mail(name, mid, charset, body, rbyte=0, reserved=("", "", ""), rbytes=bytes(33)):
    return (ks(name, K) + struct.pack("<i", mid) + ks(charset, K) + ks(body, K) + struct.pack("<B", rbyte) +
            b"".join(ks(t, K) for t in reserved) + rbytes)
def mails(version, recs, lastid, count=None, sig="YqNvMail"):
    return frame(sig, version, len(recs) if count is None else count, lastid if version >= 7 else None) + b"".join(recs)
alert = mail("Alert", 4, "iso-8859-1", "Test %Name% is %Status%\r\nReply: %Reply%\r\n", 7, ("a", "b", "c"), bytes(range(33)))
empty = mail("Empty", 5, "utf-8", "")
emit(mails(7, [alert, empty], 5), "v7")
emit(mails(6, [alert, empty], 0), "v6")
emit(mails(8, [], 0), "v8")
emit(mails(7, [], 0, sig="YqNvMails"), "wrong_sig")
emit(mails(7, [alert], 5, count=4), "short")
emit(mails(7, [alert, mail("Huge", 9, "", "x" * 65536)], 9), "huge")
)");
    return files.at(name);
}

// Turns the outcome into text: "" means no EInOutError was raised, otherwise the fixed part of the
// message comes back without the details of how much was read. Any other exception passes through
// and fails the test.
std::string Load(TMailsList& list, const std::string& path) {
    try {
        list.LoadFromFile(path);
    } catch (const EInOutError& e) {
        return nvtest::FixedLoadText(e.what());
    }
    return "";
}

}  // namespace

TEST(MailsFile, LoadsPythonFilesAndSavesThemBack) {
    nvtest::TempHome home;
    const std::string path = home.File("MailList.lst");
    WriteFileAtomic(path, F("v7"));
    TMailsList list;
    EXPECT_EQ(Load(list, path), "");
    ASSERT_EQ(list.Count(), 2);
    const TMailRec* alert = list.FindByID(4);
    EXPECT_EQ(alert->Name, "Alert");
    EXPECT_EQ(alert->Charset, "iso-8859-1");
    EXPECT_EQ(alert->Body, "Test %Name% is %Status%\r\nReply: %Reply%\r\n");
    EXPECT_EQ(alert->ReservedByte, 7);
    EXPECT_EQ(alert->ReservedTexts[1], "b");
    EXPECT_EQ(list.FindByName("EMPTY")->Body, "");
    EXPECT_EQ(list.IndexOfID(99), -1);
    list.SaveToFile(path);
    // Comparing whole files also covers the reserved texts and the 33 reserved bytes, which are
    // not checked one by one above.
    EXPECT_EQ(ReadWholeFile(path), F("v7"));

    WriteFileAtomic(path, F("v6"));
    TMailsList fresh;
    EXPECT_EQ(Load(fresh, path), "");
    // A version 6 header stores no LastID, so it is taken from the highest record id, here 5 out
    // of 4 and 5.
    EXPECT_EQ(fresh.LastID, 5);
}

TEST(MailsFile, FailuresAndTheLengthLimit) {
    nvtest::TempHome home;
    const std::string path = home.File("MailList.lst");
    // Records read before the error stay in the list: "short" announces 4 but holds 1, and "huge"
    // fails in its second record, whose body is one byte over the limit of 65535.
    struct Case {
        const char* file;
        std::string message;
        int loaded;
    } cases[] = {
        {"v8", "Unsupported file version, please download the latest version of Norvane", 0},
        {"wrong_sig", "File is corrupt, or is not a mail profile file", 0},
        {"short", "Cannot read list of mail templates. File may be corrupt", 1},
        {"huge", "String is too long. File may be corrupt.", 1},
    };
    for (const auto& c : cases) {
        WriteFileAtomic(path, F(c.file));
        TMailsList list;
        EXPECT_EQ(Load(list, path), c.message) << c.file;
        EXPECT_EQ(list.Count(), c.loaded) << c.file;
    }
    // A body no reader would take back is refused on saving, and the file stays as it was.
    WriteFileAtomic(path, F("v7"));
    TMailsList list;
    TMailRec huge;
    huge.Name = "Huge";
    huge.Body = std::string(65536, 'x');
    list.Add(huge, false);
    // The length is checked while saving, not by Add.
    EXPECT_THROW(list.SaveToFile(path), EInOutError);
    EXPECT_EQ(ReadWholeFile(path), F("v7"));
}

TEST(MailsListTruncation, EveryPrefixFailsCleanly) {
    nvtest::LoadEveryPrefix<TMailsList>(F("v7"));
}
