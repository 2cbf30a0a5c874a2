// The buttons of the test editors' sub-dialogs that open another window: the URL dialog's port list
// (with the port's description beside it) and the Help buttons, each opening its page of the program's
// help through the desktop's opener (a stand-in on PATH records what it was given).
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "core/base/prompt.h"
#include "core/lists/global_lists.h"
#include "core/settings/settings_helpers.h"
#include "dialogs/test_subdialogs/agents_form.h"
#include "dialogs/test_subdialogs/comment_form.h"
#include "dialogs/test_subdialogs/event_test_dlg.h"
#include "dialogs/test_subdialogs/http_test_form.h"
#include "widgets/oxa_params_dlg.h"
#include "dialogs/test_subdialogs/proxy_form.h"
#include "dialogs/test_subdialogs/script_form.h"
#include "dialogs/test_subdialogs/sql_test_form.h"
#include "dialogs/test_subdialogs/text_log_form.h"
#include "dialogs/test_subdialogs/url_dlg.h"
#include "front/ui/port_list_form.h"
#include "tests/support/modal_driver.h"
#include "tests/support/qt_app.h"
#include "tests/support/program_on_path.h"
#include "tests/support/temp_home.h"

namespace nv {
namespace {

class SubdialogButtons : public ::testing::Test {
protected:
    void SetUp() override {
        nvtest::QtApp();
        SetPrompt(&prompt);
        CreateGlobalLists();
        TPortListForm::Discard();
    }
    void TearDown() override {
        TPortListForm::Discard();
        DestroyGlobalLists();
        SetPrompt(nullptr);
    }
    nvtest::TempHome home;
    ScriptedPrompt prompt;
};

TEST_F(SubdialogButtons, UrlPortListPicksThePortAndTheLabelDescribesIt) {
    {
        const std::string in = home.File("services");
        std::ofstream(in) << "ssh\t\t22/tcp\t\t\t\t# SSH Remote Login Protocol\n"
                             "http\t\t80/tcp\t\twww\t\t# WorldWideWeb HTTP\n"
                             "https\t\t443/tcp\t\t\t\t# http protocol over TLS/SSL\n";
        const std::string cmd = "python3 " NV_SOURCE_DIR "/tests/support/services_lst_oracle.py '" + in + "' '" +
                                home.File("services.lst") + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    TURLDlg d;
    d.SetUrl("http://www.example.com/index.html");
    d.show();
    EXPECT_EQ(d.PortDescription()->text(), "WorldWideWeb HTTP");
    ASSERT_TRUE(d.PortListButton()->isEnabled());
    nvtest::ModalDriver driver;
    driver.Then([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "Port List");
        auto* tree = w->findChild<QTreeWidget*>();
        ASSERT_NE(tree, nullptr);
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(1) == "22/tcp") tree->setCurrentItem(tree->topLevelItem(i));
        QTest::keyClick(tree, Qt::Key_Return);
    });
    d.PortListButton()->click();
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(d.PortSpin()->value(), 22);
    EXPECT_EQ(d.PortDescription()->text(), "SSH Remote Login Protocol");
    EXPECT_EQ(d.Url(), "http://www.example.com:22/index.html");
    // The type's own port brings its description along.
    d.TypeCombo()->setCurrentIndex(3);
    EXPECT_EQ(d.PortDescription()->text(), "http protocol over TLS/SSL");
    d.PortSpin()->setValue(8081);
    EXPECT_EQ(d.PortDescription()->text(), "");
}

QAbstractButton* HelpButton(QWidget& w) {
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>())
        if (b->window() == &w && b->text().remove('&') == "Help") return b;
    return nullptr;
}

TEST_F(SubdialogButtons, HelpButtonsOpenTheirPagesOfTheHelp) {
    nvtest::RecordingProgramOnPath opener(home.Path() + "/", "xdg-open");
    std::filesystem::create_directories(home.File("help/HTML"));
    for (const char* page : {"mframe.htm", "cmtdlg.htm"}) std::ofstream(home.File("help/HTML/") + page) << "<html></html>";
    const std::string help = "file://" + home.Path() + "/help/HTML/";
    TAgentsForm agents;
    const struct {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
        QWidget* existing;
        std::string page;
    } cases[] = {
        {"comment editor", [] { return std::make_unique<TCommentForm>(); }, nullptr, "cmtdlg.htm"},
        {"script editor", [] { return std::make_unique<TScriptForm>(); }, nullptr, "mframe.htm#tests.htm#script"},
        {"HTTP dialog", [] { return std::make_unique<ThttpTestForm>(); }, nullptr, "mframe.htm#tests.htm#http"},
        {"proxies list", [] { return std::make_unique<TProxyForm>(); }, nullptr, "mframe.htm#tests.htm#httpproxy"},
        {"event-log dialog", [] { return std::make_unique<TEventTestDlg>(); }, nullptr, "mframe.htm#tests.htm#chkNTLog"},
        {"agents chooser", nullptr, &agents, "mframe.htm#tests.htm#agentlist"},
        {"agent parameters from the chooser", nullptr, agents.ParamsDialog(), "mframe.htm#tests.htm#agent_how_add"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> made = c.make ? c.make() : nullptr;
        QWidget& w = made ? *made : *c.existing;
        QAbstractButton* b = HelpButton(w);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isEnabled());
        opener.Forget();
        b->click();
        EXPECT_EQ(opener.Args(), help + c.page + "\n");
    }
    EXPECT_TRUE(prompt.asked.empty());

    // F1 in the proxies list, or in a box of the shown proxy, opens the list's page as its Help button does.
    {
        TProxyForm proxies;
        proxies.show();
        for (QWidget* focus : std::initializer_list<QWidget*>{proxies.List(), proxies.Address()}) {
            opener.Forget();
            QTest::keyClick(focus, Qt::Key_F1);
            EXPECT_EQ(opener.Args(), help + "mframe.htm#tests.htm#httpproxy\n") << focus->metaObject()->className();
        }
    }
    EXPECT_TRUE(prompt.asked.empty());

    // Without the help folder the button says so.
    std::filesystem::remove_all(home.File("help"));
    TCommentForm comment;
    HelpButton(comment)->click();
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, kHelpNotAvailableText);

    // An agent parameters dialog without a topic does nothing; the ODBC and text-log dialogs have none.
    ToxaParamsDlg bare;
    HelpButton(bare)->click();
    EXPECT_EQ(prompt.asked.size(), 1u);
    TSQLTestForm sql;
    TTextLogForm textLog;
    EXPECT_FALSE(HelpButton(sql)->isEnabled());
    EXPECT_FALSE(HelpButton(textLog)->isEnabled());
}

}  // namespace
}  // namespace nv
