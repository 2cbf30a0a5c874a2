// The splash and the installation wizard on Qt's offscreen platform over a fixture distribution: the
// page order for the packages, the components page and its summary, the confirmation, the hint window,
// the destination field, and an installation through the buttons up to the links.
// With NORVANE_UI_SHOTS set, the splash and every page are saved as pictures.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/base/prompt.h"
#include "setup/install/setup_component_sizes.h"
#include "setup/install/setup_components.h"
#include "setup/install/splash_form.h"
#include "setup/install/wizard_form.h"
#include "tests/support/qt_app.h"
#include "tests/support/x_clipboard.h"
#include "tests/setup/install/setup_sandbox.h"

using namespace nv::setup;
using namespace nvtest::setup;

namespace {

namespace fs = std::filesystem;

class Wizard : public ::testing::Test {
protected:
    void SetUp() override {
        nvtest::QtApp();
        nv::SetPrompt(&prompt);
        LayOutFixtureDistribution(dist, kFixtureScript);
    }
    void TearDown() override {
        form.reset();
        model.reset();
        nv::SetPrompt(nullptr);
    }
    void Open(const std::string& script = kFixtureScript) {
        LayOutFixtureDistribution(dist, script);
        model = std::make_unique<TWizardModel>(dist, box.Path("opt/norvane4/"));
        model->Installer.ProgramFile = NV_SETUP_PROGRAM;
        model->Installer.Sleep = [](int) {};
        form = std::make_unique<TWizardForm>(*model);
        form->show();
    }
    int Page() const { return form->Pages->currentIndex(); }
    std::string Confirm() const { return form->ConfirmMemo->toPlainText().toStdString(); }
    void Shot(const char* name) { nvtest::SaveShot(*form, name); }
    // From the first page through the buttons to the process page, with the package given.
    void InstallWith(int package, int mode = 0) {
        (mode == 0 ? form->ModeRadio1 : form->ModeRadio2)->click();
        QTest::mouseClick(form->NextBtn, Qt::LeftButton);
        form->PackageButtons[package]->click();
        QTest::mouseClick(form->NextBtn, Qt::LeftButton);
        if (package == kCustomPackage) QTest::mouseClick(form->NextBtn, Qt::LeftButton);
        ASSERT_EQ(Page(), wpConfirm);
        QTest::mouseClick(form->NextBtn, Qt::LeftButton);
        ASSERT_EQ(Page(), wpProcess);
    }

    SetupSandbox box;
    std::string dist = box.Path("dist/");
    nv::ScriptedPrompt prompt;
    std::unique_ptr<TWizardModel> model;
    std::unique_ptr<TWizardForm> form;
};

TEST_F(Wizard, AFixedPackageSkipsTheComponentsPageBothWays) {
    Open();
    EXPECT_EQ(form->windowTitle(), "Setup Wizard");
    EXPECT_FALSE(form->BackBtn->isEnabled());
    EXPECT_EQ(form->NextBtn->text(), "Next >>");
    EXPECT_TRUE(form->ModeRadio1->isChecked());
    Shot("setup_page0_mode");
    QTest::mouseClick(form->NextBtn, Qt::LeftButton);
    ASSERT_EQ(Page(), wpDestination);
    EXPECT_TRUE(form->BackBtn->isEnabled());
    EXPECT_TRUE(form->PackageButtons[kDefaultPackage]->isChecked());
    Shot("setup_page1_destination");

    form->PackageButtons[0]->click();
    QTest::mouseClick(form->NextBtn, Qt::LeftButton);
    ASSERT_EQ(Page(), wpConfirm);
    EXPECT_EQ(form->NextBtn->text(), "Install");
    EXPECT_EQ(Confirm(), "Mode: Installation\nDestination path: " + box.Path("opt/norvane4/") +
                             "\nThe following components will be installed:\n - Norvane & NVL Manager\n"
                             " - Manual (PDF format)\n - Help files");
    Shot("setup_page3_confirm");
    QTest::mouseClick(form->BackBtn, Qt::LeftButton);
    EXPECT_EQ(Page(), wpDestination);
    QTest::mouseClick(form->BackBtn, Qt::LeftButton);
    EXPECT_EQ(Page(), wpMode);
    EXPECT_FALSE(form->BackBtn->isEnabled());

    // The upgrade is named so on the confirmation, with the second package's components.
    form->ModeRadio2->click();
    QTest::mouseClick(form->NextBtn, Qt::LeftButton);
    form->PackageButtons[1]->click();
    QTest::mouseClick(form->NextBtn, Qt::LeftButton);
    EXPECT_EQ(Confirm(), "Mode: Uprading/Repairing\nDestination path: " + box.Path("opt/norvane4/") +
                             "\nThe following components will be installed:\n - Norvane & NVL Manager\n"
                             " - Quillet\n - Manual (PDF format)\n - Help files");
}

TEST_F(Wizard, CustomShowsTheComponentsWithTheirSummaryAndConfirmsTheChecks) {
    Open();
    QTest::mouseClick(form->NextBtn, Qt::LeftButton);
    form->PackageButtons[kCustomPackage]->click();
    QTest::mouseClick(form->NextBtn, Qt::LeftButton);
    ASSERT_EQ(Page(), wpComponents);
    QTreeWidget* list = form->ComponentList;
    ASSERT_EQ(list->topLevelItemCount(), kComponentCount);
    EXPECT_EQ(list->headerItem()->text(0), "Component");
    EXPECT_EQ(list->headerItem()->text(1), "Size");
    // Each fixture file takes 1 Kb: component 0 copies three, the help page comes with every set.
    EXPECT_EQ(list->topLevelItem(0)->text(1), "3 Kb");
    EXPECT_EQ(list->topLevelItem(3)->text(1), "2 Kb");
    EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
    // The agent and the web front end are not in this distribution: shown, not included, unticked and
    // disabled (the web front end would be ticked at first if it were there).
    for (int row : {2, 5}) {
        EXPECT_EQ(list->topLevelItem(row)->text(1), "not included") << row;
        EXPECT_EQ(list->topLevelItem(row)->checkState(0), Qt::Unchecked) << row;
        EXPECT_FALSE(list->topLevelItem(row)->flags() & Qt::ItemIsEnabled) << row;
        EXPECT_NE(list->topLevelItem(row)->toolTip(0).toStdString().find("Not included in this distribution."),
                  std::string::npos);
    }
    EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
    EXPECT_EQ(form->SummaryLabel->text(), " (5 component(s) selected. Total size: 9 Kb)");
    EXPECT_EQ(form->DescriptionMemo->toPlainText().toStdString(), ComponentTable[0].Description);
    Shot("setup_page2_components");

    // A click on a check box and Space on the selected row both count.
    list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(form->SummaryLabel->text(), " (4 component(s) selected. Total size: 8 Kb)");
    list->setFocus();
    list->setCurrentItem(list->topLevelItem(3));
    EXPECT_EQ(form->DescriptionMemo->toPlainText().toStdString(), ComponentTable[3].Description);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(list->topLevelItem(3)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(form->SummaryLabel->text(), " (3 component(s) selected. Total size: 6 Kb)");
    // A row that is not included cannot even be selected, so no key ticks it.
    list->setCurrentItem(list->topLevelItem(2));
    EXPECT_EQ(list->currentItem(), list->topLevelItem(3));

    QTest::mouseClick(form->NextBtn, Qt::LeftButton);
    ASSERT_EQ(Page(), wpConfirm);
    EXPECT_EQ(Confirm(), "Mode: Installation\nDestination path: " + box.Path("opt/norvane4/") +
                             "\nThe following components will be installed:\n - Norvane & NVL Manager\n"
                             " - NV Telnet Service\n - Manual (PDF format)\n - Help files");
    QTest::mouseClick(form->BackBtn, Qt::LeftButton);
    EXPECT_EQ(Page(), wpComponents);
    // Filled once: going back keeps the operator's checks.
    EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Unchecked);
}

TEST_F(Wizard, SizesAreMeasuredFromWhatEachComponentCopies) {
    // Files of known sizes; a file named twice counts once, a name the distribution lacks nothing, and a
    // component whose only entry is a command has something to install.
    LayOutFixtureDistribution(dist, std::string(kFixtureScript) + "[0]\n1 norvan\n1 missing.bin\n[5]\nR true\n");
    PutFile(dist + "norvan", std::string(2000000, 'n'), 0755);   // 1,954 Kb, rounded up
    PutFile(dist + "tessaly", std::string(3145728, 't'), 0755);  // 3,072 Kb
    model = std::make_unique<TWizardModel>(dist, box.Path("opt/norvane4/"));
    const TComponentSizes& sizes = model->Sizes;
    EXPECT_EQ(sizes.AlwaysKb, 1);
    EXPECT_EQ(sizes.Kb[0], 1954 + 1 + 1);
    EXPECT_EQ(sizes.Kb[1], 3072);
    EXPECT_EQ(sizes.Kb[5], 0);
    EXPECT_EQ(sizes.Included, (std::array<bool, kComponentCount>{true, true, false, true, true, true, true}));
    EXPECT_EQ(model->ComponentSizeText(0), "1,956 Kb");
    EXPECT_EQ(model->ComponentSizeText(2), "not included");
    // Basic: 1 + 1,956 + 1 Kb; Standard with Quillet; Complete with OXA Manager, the telnet service and the
    // command-only component 5 too.
    EXPECT_EQ(model->PackageSizeText(0), "2 Mb");
    EXPECT_EQ(model->PackageSizeText(1), "5 Mb");
    EXPECT_EQ(model->PackageSizeText(2), "5 Mb");
    EXPECT_EQ(model->PackageSizeText(kCustomPackage), "____");
    form = std::make_unique<TWizardForm>(*model);
    form->show();
    QTest::mouseClick(form->NextBtn, Qt::LeftButton);
    Shot("setup_page1_measured_sizes");
    QTest::mouseClick(form->NextBtn, Qt::LeftButton);
    ASSERT_EQ(Page(), wpConfirm);
    EXPECT_NE(Confirm().find(" - NV Web Service\n"), std::string::npos) << Confirm();
    EXPECT_EQ(Confirm().find(" - OXA for Windows"), std::string::npos) << Confirm();
}

TEST_F(Wizard, TheDestinationFieldIsTidiedWhenLeft) {
    Open();
    QTest::mouseClick(form->NextBtn, Qt::LeftButton);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->DirectoryEdit1->setFocus();
    form->DirectoryEdit1->setText("  " + QString::fromStdString(box.Path("srv/a/../nv")) + "  ");
    QTest::keyClick(form->DirectoryEdit1, Qt::Key_Tab);
    EXPECT_EQ(form->DirectoryEdit1->text().toStdString(), box.Path("srv/nv/"));
    form->DirectoryEdit1->setText("");
    QTest::mouseClick(form->NextBtn, Qt::LeftButton);
    EXPECT_EQ(model->Destination, DefaultDestination());
    EXPECT_NE(Confirm().find("Destination path: " + DefaultDestination() + "\n"), std::string::npos);
}

TEST_F(Wizard, TheHintWindowGoesAwayOnAnyOtherClickAndOnAPageChange) {
    Open();
    QTest::mouseClick(form->NextBtn, Qt::LeftButton);
    for (int i = 0; i < kPackageCount; ++i) {
        QTest::mouseClick(form->InfoButtons[i], Qt::LeftButton);
        ASSERT_TRUE(form->HintWindow->isVisible()) << i;
        EXPECT_EQ(form->HintWindow->text().toStdString(), SetupPackages[i].Hint);
    }
    EXPECT_EQ(form->HintWindow->text(), "Use this mode to select list of components to install");
    QTest::mouseClick(form->DirectoryEdit1, Qt::LeftButton);
    EXPECT_FALSE(form->HintWindow->isVisible());
    QTest::mouseClick(form->InfoButtons[0], Qt::LeftButton);
    QTest::mouseClick(form->Pages->currentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(form->HintWindow->isVisible());
    QTest::mouseClick(form->InfoButtons[1], Qt::LeftButton);
    nvtest::SaveShot(*form->HintWindow, "setup_page1_hint_window");
    QTest::mouseClick(form->NextBtn, Qt::LeftButton);
    EXPECT_FALSE(form->HintWindow->isVisible());
}

TEST_F(Wizard, InstallRunsTheScriptOffersTheLinksAndDoneMakesThem) {
    Open();
    InstallWith(kDefaultPackage);
    const std::string log = form->LogMemo->toPlainText().toStdString();
    EXPECT_NE(log.find("copying file norvan .. Ok\n"), std::string::npos) << log;
    EXPECT_NE(log.find("copying UnInstal .. Ok\nregistering uninstaller .. Ok\nDone"), std::string::npos) << log;
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    EXPECT_TRUE(prompt.asked.empty());
    EXPECT_EQ(form->ProgressBar->value(), form->ProgressBar->maximum());
    EXPECT_FALSE(form->BackBtn->isEnabled());
    EXPECT_FALSE(form->ExitBtn->isEnabled());
    EXPECT_TRUE(form->NextBtn->isEnabled());
    EXPECT_EQ(form->NextBtn->text(), "Done");
    for (QCheckBox* c : {form->DesktopCheck, form->GroupCheck, form->RunCheck}) {
        EXPECT_TRUE(c->isEnabled()) << c->text().toStdString();
        EXPECT_TRUE(c->isChecked()) << c->text().toStdString();
    }
    Shot("setup_page4_process");
    form->RunCheck->setChecked(false);
    QTest::mouseClick(form->NextBtn, Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(fs::exists(box.Desktop() + "Norvane.desktop"));
    EXPECT_TRUE(fs::exists(box.Group() + "NVL Manager.desktop"));
    EXPECT_TRUE(fs::exists(box.Path("opt/norvane4/UnInstal")));
}

TEST_F(Wizard, AFailedStepWarnsAndLeavesTheMainProgramChoicesUncheckedButTheGroupWithTheUninstaller) {
    Open(std::string(kFixtureScript) + "[0]\nI false\n");
    InstallWith(kDefaultPackage);
    EXPECT_NE(form->LogMemo->toPlainText().toStdString().find("starting false .. Error: exit status 1\n"),
              std::string::npos);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, SetupErrorsMessage({"starting false"}));
    EXPECT_TRUE(form->DesktopCheck->isEnabled());
    EXPECT_FALSE(form->DesktopCheck->isChecked());
    // The installation is there with its uninstaller: its group is what lets the operator find both.
    EXPECT_TRUE(form->GroupCheck->isEnabled());
    EXPECT_TRUE(form->GroupCheck->isChecked());
    EXPECT_TRUE(form->RunCheck->isEnabled());
    EXPECT_FALSE(form->RunCheck->isChecked());
    QTest::mouseClick(form->NextBtn, Qt::LeftButton);
    EXPECT_TRUE(fs::exists(box.Group() + "UnInstall.desktop"));
    EXPECT_TRUE(fs::exists(box.Group() + "Norvane.desktop"));
    EXPECT_FALSE(fs::exists(box.Desktop() + "Norvane.desktop"));
}

TEST_F(Wizard, AnUpgradeWithoutTheMainProgramOffersNoLinks) {
    Open("1 manual.pdf\n");
    InstallWith(1, 1);
    EXPECT_FALSE(form->DesktopCheck->isEnabled());
    EXPECT_FALSE(form->GroupCheck->isEnabled());
    EXPECT_FALSE(form->RunCheck->isEnabled());
    EXPECT_FALSE(form->DesktopCheck->isChecked());
    EXPECT_FALSE(form->GroupCheck->isChecked());
    EXPECT_TRUE(form->RunCheck->isChecked());
}

TEST_F(Wizard, ExitEndsWithoutInstallingAndIsRefusedWhileInstalling) {
    Open();
    QTest::mouseClick(form->NextBtn, Qt::LeftButton);
    QTest::mouseClick(form->ExitBtn, Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(fs::exists(box.Path("opt/norvane4")));
    // While a command of the script runs, neither the close box nor Escape ends the wizard.
    form.reset();
    Open("R sleep 0.5\n");
    bool tried = false, closed = false;
    QTimer::singleShot(150, form.get(), [&] {
        tried = true;
        closed = form->close();
        QTest::keyClick(form.get(), Qt::Key_Escape);
    });
    InstallWith(kDefaultPackage);
    EXPECT_TRUE(tried);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->NextBtn->text(), "Done");
}

TEST_F(Wizard, TheSplashOpensTheWizardFromItsTimerAndThenCloses) {
    TWizardModel splashModel(dist, box.Path("opt/norvane4/"));
    TForm1 splash(splashModel);
    EXPECT_EQ(splash.windowTitle(), "Norvane Setup");
    EXPECT_EQ(splash.Timer1.interval(), 500);
    int wizards = 0;
    bool shownWhileWizard = true;
    int finished = 0;
    splash.RunWizard = [&] {
        ++wizards;
        shownWhileWizard = splash.isVisible();
    };
    QObject::connect(&splash, &TForm1::Finished, [&] { ++finished; });
    splash.show();
    nvtest::SaveShot(splash, "setup_splash");
    QTest::qWait(50);
    EXPECT_EQ(wizards, 0);
    QTRY_COMPARE_WITH_TIMEOUT(wizards, 1, 3000);
    // The wizard stands alone; when it is done the program is told to end.
    EXPECT_FALSE(shownWhileWizard);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_FALSE(splash.Timer1.isActive());

    // On a low screen the terms follow the features at once.
    TForm1 low(splashModel);
    low.Timer1.stop();
    low.show();
    QApplication::processEvents();
    const int before = low.TermsLabel->geometry().top();
    low.FitScreenHeight(300);
    QApplication::processEvents();
    EXPECT_LT(low.TermsLabel->geometry().top(), before);
    nvtest::SaveShot(low, "setup_splash_low_screen");
    low.close();
}

// On the virtual X display: the log of an installation that copies a file whose name holds a TAB shows
// the TAB as such, as a user copies the log out of the window.
TEST_F(Wizard, ATabOfAFileNameShowsAsATabInTheLogOnTheVirtualDisplay) {
    if (!std::getenv("NVTEST_X_CHILD")) GTEST_SKIP() << "runs in the second run of WizardUnderX only";
    Open(std::string(kFixtureScript) + "[0]\n1 read\tme.txt\n");
    PutFile(dist + "read\tme.txt", "read me\n", 0644);
    InstallWith(kDefaultPackage);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const std::string copied = nvtest::XCopyAll(*form->LogMemo);
    EXPECT_NE(copied.find("copying file read\tme.txt .. Ok\n"), std::string::npos) << copied;
    EXPECT_EQ(copied.find("\\x"), std::string::npos) << copied;
    Shot("setup_log_tab_x");
    form->reject();
}

TEST(WizardUnderX, ATabOfAFileNameShowsAsATabInTheLog) {
    if (!nvtest::HaveXClip() || !nvtest::ExpectCasePassesOnVirtualDisplay("Wizard.ATabOfAFileNameShowsAsATabInTheLogOnTheVirtualDisplay"))
        GTEST_SKIP() << "no xdotool, xclip or virtual X display (Xvfb)";
}

}  // namespace
