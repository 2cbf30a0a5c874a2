// The SMTP, POP3, IMAP and LDAP pages: their checks, proposed names, histories, enabling, the POP3 size in
// megabytes, the IMAP limit that stands for the size or the message count, and LDAP's trimming.
#include <QCheckBox>
#include <QLabel>

#include "tests/dialogs/test_properties/page_check_cases.h"
#include "core/files/test_list_file.h"
#include "tests/support/qt_app.h"
#include "tests/support/nvl_reader.h"

using namespace nv;
using namespace nv::dialogs;

namespace {

// Drives the dialog pages of methods 23, 24, 25 and 27 through their widgets and compares what
// they leave in a test's parameter record. Most cases prepare a test or clear the list, open the
// dialog with a lambda that sets controls and presses Ok, and read the record only after the
// dialog has returned. The fixture's helpers reach record fields by name, while the dialog runners
// and the shared test list come from the base class. Since the list outlives each dialog, loops
// that look at test 0 clear it first. The final case also writes the list to a file and compares
// what a separate reader finds there.
constexpr int64_t kMB = 1048576;

// Record access goes through a short-lived view fetched anew on each call, so a read made after a
// dialog closes sees what that dialog stored.
class MailPagesTest : public nvtest::PageChecksTest {
protected:
    // The name has to be a field of this record's own description: the result is cast and used as
    // an index without a check.
    static size_t Index(const TRecordView& r, const char* name) { return static_cast<size_t>(r.Desc().IndexOf(name)); }
    static std::string Text(TCustomTest& t, const char* name) {
        const TRecordView r = t.Params();
        return r.GetText(Index(r, name));
    }
    static int64_t Int(TCustomTest& t, const char* name) {
        const TRecordView r = t.Params();
        return r.GetInt(Index(r, name));
    }
    static void SetInt(TCustomTest& t, const char* name, int64_t v) {
        // The view is a local that is dropped on return, yet the write has to land in the test
        // itself, because callers open the dialog on that test right afterwards.
        TRecordView r = t.Params();
        r.SetInt(Index(r, name), v);
    }
    // setChecked signals only when the state changes, so setting a box to the state it already has
    // triggers no page logic.
    static void Check(TNorvanDlg& d, const char* name, bool on) { Find<QCheckBox>(d, name)->setChecked(on); }
};

TEST_F(MailPagesTest, ChecksGiveTheirMessageAndFocus) {
    // Each row gives a label, the method, the preparation, the expected message and the control
    // that should get the focus. An empty message with a null control means the page must pass.
    RunChecks({
        {"smtp without a server", 23, [](TNorvanDlg&) {}, "Please, specify a server", "smtpServerEdit"},
        {"smtp VRFY without a user", 23,
         [](TNorvanDlg& d) {
             SetText(d, "smtpServerEdit", "mx");
             Check(d, "smtpVRFYchk", true);
             // Two spaces rather than nothing: a blank user name has to count as missing. The next
             // row leaves the server out as well, which fixes the order, with the server reported
             // before the user.
             SetText(d, "smtpUserEdit", "  ");
         },
         "Please, provide user name", "smtpUserEdit"},
        {"smtp server first", 23, [](TNorvanDlg& d) { Check(d, "smtpVRFYchk", true); }, "Please, specify a server",
         "smtpServerEdit"},
        {"smtp without VRFY", 23, [](TNorvanDlg& d) { SetText(d, "smtpServerEdit", "mx"); }, "", nullptr},
        {"pop3 without a server", 24, [](TNorvanDlg& d) { SetText(d, "popServerEdit", " "); }, "Please, specify a server",
         "popServerEdit"},
        {"pop3 with a server", 24, [](TNorvanDlg& d) { SetText(d, "popServerEdit", "pop"); }, "", nullptr},
        {"imap without a server", 25, [](TNorvanDlg&) {}, "Please, specify a server", "imapServerEdit"},
        {"imap mailbox empty", 25,
         [](TNorvanDlg& d) {
             SetText(d, "imapServerEdit", "imap");
             Check(d, "imapChk1", true);
             // A new IMAP page starts with the mailbox "Inbox", so it has to be blanked here or
             // the check would find a name and pass.
             SetText(d, "imapMailboxEdit", " ");
         },
         "Please, specify a mailbox", "imapMailboxEdit"},
        {"imap mailbox not checked", 25,
         [](TNorvanDlg& d) {
             SetText(d, "imapServerEdit", "imap");
             // The mailbox is empty as in the row above, but its box stays off, so no message may
             // appear.
             SetText(d, "imapMailboxEdit", "");
         },
         "", nullptr},
        {"ldap without a server", 27, [](TNorvanDlg&) {}, "Please, specify a server", "ldapServerEdit"},
        {"ldap search without a filter", 27,
         [](TNorvanDlg& d) {
             SetText(d, "ldapServerEdit", "dir");
             // The filter is left untouched: it starts empty, and turning the search on is what
             // makes that an error.
             Check(d, "ldapSearchChk", true);
         },
         "Please, provide search filter", "ldapSFilterEdit"},
        {"ldap search off, filter empty", 27, [](TNorvanDlg& d) { SetText(d, "ldapServerEdit", "dir"); }, "", nullptr},
    });
}

TEST_F(MailPagesTest, NewTestsProposeNamesAndStartFromTheFormsValues) {
    struct Case {
        int method;
        const char* serverControl;
        std::string name;
        std::vector<std::pair<const char*, int64_t>> numbers;
    };
    // Sizes are expected in bytes, so the 50 megabytes of POP3 are 52428800 in the record. IMAP
    // starts with the size limit selected although its mailbox check is off.
    const std::vector<Case> cases = {
        {23, "smtpServerEdit", "SMTP: mx.example", {{"Port", 25}, {"Timeout", 60}, {"VRFY", 0}}},
        {24, "popServerEdit", "POP3: mx.example",
         {{"Port", 110}, {"Timeout", 60}, {"UseMsgsLimit", 0}, {"MsgsLimit", 100}, {"UseSizeLimit", 0},
          {"SizeLimit", 50 * kMB}}},
        {25, "imapServerEdit", "IMAP: mx.example",
         {{"Port", 143}, {"Timeout", 60}, {"CheckMailBox", 0}, {"UseSizeLimit", 1}, {"UseMsgsLimit", 0},
          {"SizeLimit", 100 * kMB}, {"MsgsLimit", 0}}},
        {27, "ldapServerEdit", "LDAP: mx.example", {{"Port", 389}, {"Timeout", 60}, {"Search", 0}, {"ResultsLimit", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // Without this the previous row's test would still be in the list, and both the count of
        // one and test 0 below would be wrong.
        tests.Clear(true);
        RunNew(c.method, [&](TNorvanDlg& d) {
            // Only the server is typed, so every number compared below comes from the page's
            // starting values, and the title from the proposal built on the server.
            SetText(d, c.serverControl, "mx.example");
            Ok(d);
        });
        // An assertion rather than an expectation, since taking test 0 from an empty list must not
        // be tried.
        ASSERT_EQ(tests.Count(), 1);
        TCustomTest& t = *tests.GetTest(0);
        EXPECT_EQ(t.Title, c.name);
        EXPECT_EQ(t.Comment, c.name);
        EXPECT_EQ(Text(t, "Server"), "mx.example");
        for (const auto& [field, value] : c.numbers) EXPECT_EQ(Int(t, field), value) << field;
        if (c.method == 25) {
            EXPECT_EQ(Text(t, "MailBox"), "Inbox");
        }
    }
}

TEST_F(MailPagesTest, HistoriesTakeTheListsValues) {
    for (int m : {23, 24, 25, 27}) {
        SCOPED_TRACE(m);
        tests.Clear(true);
        // The fixture test has to be in the list before the dialog opens, as its field values are
        // what the histories are expected to offer.
        TCustomTest& fixture = AddFixtureTest(m, "history " + std::to_string(m));
        RunNew(m, [&](TNorvanDlg& d) {
            // The page description itself names the fields and the controls they feed, so a feed
            // added there is covered without a change here. findText gives -1 for a missing text,
            // hence the comparison with 0.
            for (const THistoryFeed& feed : PageDesc(m).History)
                for (const char* control : feed.Controls)
                    EXPECT_GE(Find<QComboBox>(d, control)->findText(QString::fromStdString(Text(fixture, feed.Field))), 0)
                        << control;
        });
    }
}

// The check boxes enable their fields and those fields' labels.
TEST_F(MailPagesTest, ChecksEnableTheirFieldsAndLabels) {
    struct Case {
        int method;
        const char* check;
        std::vector<const char*> controls;
        std::vector<const char*> labels;
    };
    const std::vector<Case> cases = {
        {23, "smtpVRFYchk", {"smtpUserEdit"}, {"User name"}},
        {25, "imapChk1", {"imapMailboxEdit", "imapRecentChk", "imapAlertCombo", "imapLimitEdit"}, {}},
        {27, "ldapSearchChk", {"ldapObjectEdit", "ldapSFilterEdit"}, {"Base object", "Search filter", "Res limit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.check);
        RunNew(c.method, [&](TNorvanDlg& d) {
            // The boxes start off, so the first pass checks the state the page opens with, the
            // second the enabling, and the third that switching off disables the fields again.
            for (bool on : {false, true, false}) {
                Check(d, c.check, on);
                for (const char* name : c.controls) EXPECT_EQ(Find<QWidget>(d, name)->isEnabled(), on) << name;
                for (const char* text : c.labels) {
                    QLabel* found = nullptr;
                    // These labels are found by their text, and only within this method's page, so
                    // an equal text on another page cannot be picked up. If two on the page match,
                    // the last one is tested.
                    for (auto* l : d.Page(c.method).Page()->findChildren<QLabel*>())
                        if (l->text() == text) found = l;
                    ASSERT_NE(found, nullptr) << text;
                    EXPECT_EQ(found->isEnabled(), on) << text;
                }
                if (c.method == 25) {
                    // This label is looked up by object name because its text changes between "MB"
                    // and "msgs" with the alert mode.
                    EXPECT_EQ(Find<QLabel>(d, "Label107")->isEnabled(), on);
                }
            }
            // The dialog holds the controls of the other pages too, so all three password fields
            // can be checked whichever method is open.
            EXPECT_EQ(Find<QLineEdit>(d, "popPswdEdit")->echoMode(), QLineEdit::Password);
            EXPECT_EQ(Find<QLineEdit>(d, "imapPswdEdit")->echoMode(), QLineEdit::Password);
            EXPECT_EQ(Find<QLineEdit>(d, "ldapPswdEdit")->echoMode(), QLineEdit::Password);
        });
    }
}

// POP3's size limit: megabytes on the page, bytes in the record.
TEST_F(MailPagesTest, PopSizeIsStoredInBytes) {
    struct Case {
        int64_t stored;
        int shown;
        int set;
        int64_t storedAfter;
    };
    // The second row stores 1000000 megabytes, 1048576000000 bytes, which needs 64 bits and a spin
    // box range that reaches that far. The third starts at 3.5 megabytes, 3670016 bytes, and is
    // shown as 3; setting 3 again changes nothing on the page, yet Ok stores 3145728, so the
    // fraction is lost.
    for (const Case& c : {Case{50 * kMB, 50, 3, 3 * kMB}, Case{3 * kMB, 3, 1000000, 1000000 * kMB},
                          Case{3 * kMB + kMB / 2, 3, 3, 3 * kMB}}) {
        SCOPED_TRACE(c.stored);
        TCustomTest& t = AddFixtureTest(24, "pop " + std::to_string(c.stored));
        SetInt(t, "SizeLimit", c.stored);
        RunEdit(t, [&](TNorvanDlg& d) {
            auto* spin = Find<QSpinBox>(d, "popSizeLimit");
            EXPECT_EQ(spin->value(), c.shown);
            spin->setValue(c.set);
            Ok(d);
        });
        // Read through the reference taken before the dialog, so the edit has to change the
        // existing test in place.
        EXPECT_EQ(Int(t, "SizeLimit"), c.storedAfter);
    }
}

// One limit for two fields: the mode shows the stored limit of that mode, and stores only into it.
TEST_F(MailPagesTest, ImapLimitFollowsTheAlertMode) {
    struct Case {
        const char* name;
        int mode;        // chosen on the page; -1 leaves it
        int value;       // set into the limit; -1 leaves it
        int shownMode;   // after loading
        int shown;       // the limit shown after the mode is chosen
        const char* unit;
        int64_t msgs, size;
        int useMsgs, useSize;
    };
    // Mode 0 is the size and mode 1 the message count. In "size changed" the page opens on 500
    // messages, shows 20 after the switch, is set to 30 and stores 31457280 bytes, while the count
    // stays 500.
    const std::vector<Case> cases = {
        {"switched to the size", 0, -1, 1, 20, "MB", 500, 20 * kMB, 0, 1},
        {"count kept", -1, -1, 1, 500, "msgs", 500, 20 * kMB, 1, 0},
        {"count changed", -1, 600, 1, 500, "msgs", 600, 20 * kMB, 1, 0},
        {"size changed", 0, 30, 1, 20, "MB", 500, 30 * kMB, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomTest& t = AddFixtureTest(25, c.name);
        // All rows start from the same record, counting messages, with both limits filled in so
        // that a write into the wrong field shows up.
        SetInt(t, "UseMsgsLimit", 1);
        SetInt(t, "UseSizeLimit", 0);
        SetInt(t, "MsgsLimit", 500);
        SetInt(t, "SizeLimit", 20 * kMB);
        RunEdit(t, [&](TNorvanDlg& d) {
            auto* mode = Find<QComboBox>(d, "imapAlertCombo");
            auto* limit = Find<QSpinBox>(d, "imapLimitEdit");
            EXPECT_EQ(mode->currentIndex(), c.shownMode);
            // Always 500 here, since the mode has not been touched yet; the row's own number
            // applies only after the switch below.
            EXPECT_EQ(limit->value(), 500);
            // The combo box signals the change before this call returns, so the limit and its unit
            // can be read straight away.
            if (c.mode >= 0) mode->setCurrentIndex(c.mode);
            EXPECT_EQ(limit->value(), c.shown);
            EXPECT_EQ(Find<QLabel>(d, "Label107")->text(), c.unit);
            if (c.value >= 0) limit->setValue(c.value);
            Ok(d);
        });
        // Both limits are compared in every row, because the one that was not chosen has to keep
        // its stored value.
        EXPECT_EQ(Int(t, "MsgsLimit"), c.msgs);
        EXPECT_EQ(Int(t, "SizeLimit"), c.size);
        EXPECT_EQ(Int(t, "UseMsgsLimit"), c.useMsgs);
        EXPECT_EQ(Int(t, "UseSizeLimit"), c.useSize);
    }
    // Back and forth: each mode shows what the test holds for it.
    TCustomTest& t = AddFixtureTest(25, "both ways");
    SetInt(t, "UseMsgsLimit", 0);
    SetInt(t, "MsgsLimit", 77);
    SetInt(t, "SizeLimit", 9 * kMB);
    RunEdit(t, [&](TNorvanDlg& d) {
        auto* mode = Find<QComboBox>(d, "imapAlertCombo");
        auto* limit = Find<QSpinBox>(d, "imapLimitEdit");
        EXPECT_EQ(mode->currentIndex(), 0);
        EXPECT_EQ(limit->value(), 9);
        mode->setCurrentIndex(1);
        EXPECT_EQ(limit->value(), 77);
        EXPECT_EQ(Find<QLabel>(d, "Label107")->text(), "msgs");
        // Going back must bring 9 again, not the 77 just shown: a number displayed for one mode
        // may not leak into the other. Ok is never pressed, so this is about the loaded values
        // only.
        mode->setCurrentIndex(0);
        EXPECT_EQ(limit->value(), 9);
        nvtest::SaveShot(d, "test_properties_page_25_size");
    });
}

// Texts trimmed only while their check is on.
TEST_F(MailPagesTest, MailboxAndSearchTextsTrimmedWhenTheirCheckIsOn) {
    struct Case {
        int method;
        const char* check;
        bool on;
        std::vector<std::pair<const char*, const char*>> set;  // control, field
        std::string typed, stored;
    };
    // The same typed text is run with the check on and off: " Sent " becomes "Sent" with it on and
    // keeps both spaces with it off.
    const std::vector<Case> cases = {
        {25, "imapChk1", true, {{"imapMailboxEdit", "MailBox"}}, " Sent ", "Sent"},
        {25, "imapChk1", false, {{"imapMailboxEdit", "MailBox"}}, " Sent ", " Sent "},
        {27, "ldapSearchChk", true, {{"ldapObjectEdit", "BaseObject"}, {"ldapSFilterEdit", "SearchFilter"}}, " (cn=a) ",
         "(cn=a)"},
        {27, "ldapSearchChk", false, {{"ldapObjectEdit", "BaseObject"}, {"ldapSFilterEdit", "SearchFilter"}}, " (cn=a) ",
         " (cn=a) "},
        // Always trimmed: servers and user names.
        {23, "smtpVRFYchk", true, {{"smtpServerEdit", "Server"}, {"smtpUserEdit", "Username"}}, " x ", "x"},
        {23, "smtpVRFYchk", false, {{"smtpServerEdit", "Server"}, {"smtpUserEdit", "Username"}}, " x ", "x"},
        {24, "popCntChk", false, {{"popServerEdit", "Server"}, {"popUserEdit", "Username"}}, " x ", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.check) + (c.on ? " on" : " off"));
        tests.Clear(true);
        RunNew(c.method, [&](TNorvanDlg& d) {
            SetText(d, "HostTitleEd", "t");
            // Every page's server is filled so that whichever method is open passes its server
            // check. This has to come before the row's own texts, which replace the server with "
            // x " in some rows.
            for (const char* server : {"smtpServerEdit", "popServerEdit", "imapServerEdit", "ldapServerEdit"})
                SetText(d, server, "srv");
            Check(d, c.check, c.on);
            for (const auto& [control, field] : c.set) SetText(d, control, QString::fromStdString(c.typed));
            Ok(d);
        });
        ASSERT_EQ(tests.Count(), 1);
        for (const auto& [control, field] : c.set) EXPECT_EQ(Text(*tests.GetTest(0), field), c.stored) << field;
    }
}

// The port buttons stand beside their port, enabled; the pick lands in the port field.
TEST_F(MailPagesTest, PortButtonsStandBesideTheirPort) {
    // The first element spells out std::tuple so that the type of the list is known; the second
    // can then be a plain brace list.
    for (auto [method, button, port] : {std::tuple{23, "smtpPortBtn", "smtpPortEdit"}, {27, "ldapPortBtn", "ldapPortEdit"}}) {
        SCOPED_TRACE(button);
        RunNew(method, [&](TNorvanDlg& d) {
            auto* b = Find<QPushButton>(d, button);
            ASSERT_NE(b, nullptr);
            EXPECT_TRUE(b->isEnabled());
            // Being beside each other is tested as having the same parent widget, not by position.
            EXPECT_EQ(b->parentWidget(), Find<QSpinBox>(d, port)->parentWidget());
        });
    }
}

TEST_F(MailPagesTest, PagesAreDrawn) {
    for (int m : {23, 24, 25, 27}) {
        RunNew(m, [&](TNorvanDlg& d) {
            SetText(d, "HostTitleEd", "drawn");
            // The method number is part of the picture's name, so the four pages do not overwrite
            // each other. Ok is not pressed, so nothing is added to the list.
            nvtest::SaveShot(d, ("test_properties_page_" + std::to_string(m)).c_str());
        });
    }
}

}  // namespace

namespace {

// The limits as the program's list writer saves them, read back by the Python reader.
TEST_F(MailPagesTest, SavedListReadByPython) {
    TCustomTest& imap = AddFixtureTest(25, "imap");
    SetInt(imap, "UseMsgsLimit", 1);
    SetInt(imap, "UseSizeLimit", 0);
    SetInt(imap, "MsgsLimit", 500);
    SetInt(imap, "SizeLimit", 20 * kMB);
    RunEdit(imap, [&](TNorvanDlg& d) {
        // Only the mode is switched; the limit itself is not typed, so the saved size must be the
        // 20 megabytes set above and the count must still be 500.
        Find<QComboBox>(d, "imapAlertCombo")->setCurrentIndex(0);
        Ok(d);
    });
    RunNew(24, [&](TNorvanDlg& d) {
        SetText(d, "popServerEdit", "pop.example");
        Check(d, "popSizeChk", true);
        Find<QSpinBox>(d, "popSizeLimit")->setValue(3);
        Ok(d);
    });
    RunNew(27, [&](TNorvanDlg& d) {
        SetText(d, "ldapServerEdit", "dir.example");
        // The search stays off, so the spaces around the filter are kept and have to survive the
        // file as well.
        SetText(d, "ldapSFilterEdit", " (cn=x) ");
        Ok(d);
    });
    // The fixture test comes first and the two new ones follow in the order they were made; the
    // expected rows below rely on that order.
    ASSERT_EQ(tests.Count(), 3);
    const std::string path = home_->Path() + "/saved.nvl";
    SaveTestListFile(path, folders, tests);
    const auto saved = nvtest::ReadNvlWithPython(path);
    // Has to stop the test on a mismatch, because the loop below indexes the saved entries by
    // position.
    ASSERT_EQ(saved.size(), 3u);
    // Values are compared as text, with sizes written out in bytes: 20 megabytes are 20971520 and
    // 3 are 3145728. Fields not listed are not compared.
    const std::vector<std::map<std::string, std::string>> expected = {
        {{"UseMsgsLimit", "0"}, {"UseSizeLimit", "1"}, {"MsgsLimit", "500"}, {"SizeLimit", "20971520"}},
        {{"Server", "pop.example"}, {"UseSizeLimit", "1"}, {"SizeLimit", "3145728"}, {"Port", "110"}},
        {{"Server", "dir.example"}, {"Search", "0"}, {"SearchFilter", " (cn=x) "}, {"Port", "389"}},
    };
    for (size_t i = 0; i < expected.size(); ++i)
        for (const auto& [field, value] : expected[i]) EXPECT_EQ(saved[i].Params.at(field), value) << i << " " << field;
    // The title was never typed, so this is the name proposed from the server; it is kept among
    // the common values, apart from the method's parameters.
    EXPECT_EQ(saved[1].Common.at("Title"), "POP3: pop.example");
}

}  // namespace
