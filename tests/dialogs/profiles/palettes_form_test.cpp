// The colour profiles editor driven as a user would on the offscreen platform: the list commands,
// colours picked on the sample panel through the colour dialog, OK read back by Python, Cancel leaving
// the file as it was, the rules of "<Default>" and of names as tables, and the custom colours kept in
// the settings file.
#include "dialogs/profiles/palettes_form.h"

#include <QFrame>
#include <QJsonArray>
#include <QPushButton>
#include <QTest>

#include "core/base/ini_file.h"
#include "front/ui/ui_colors.h"
#include "tests/dialogs/dialogs_fixture.h"

using namespace nv;
using namespace nv::dialogs;
using nvtest::Messages;
using nvtest::ModalDriver;

namespace {

// Each such element e gets kMarked + e as text and kMarked - e as background. The pairs all
// differ, so a value lost, swapped or moved to another element shows up in the file.
constexpr TColor kMarked = 0x123456;  // what the elements without a sample hold in the fixture

class PalettesFormTest : public nvtest::DialogsTest {
protected:
    // "Dark" starts with the built-in colours except for the elements that have no sample on the
    // panel, and is saved so that file and list agree before the window opens.
    void SetUp() override {
        DialogsTest::SetUp();
        TPaletteRec dark;
        dark.Name = "Dark";
        dark.Colors = DefaultPaletteColors;
        for (int e : {7, 17, 18, 19, 20, 21, 22, 23, 24, 25})
            dark.Colors[static_cast<size_t>(e)] = {kMarked + e, kMarked - e};
        PalettesList->Add(dark, false);
        darkId = PalettesList->FindByName("Dark")->ID;
        PalettesList->SaveToFile(PalettesFile());
    }
    std::string PalettesFile() const { return File("Palettes.lst"); }

    // Drives the modal editor as a user would: the driver is armed first, since ShowColorProfiles
    // does not return until the window is closed, and step then runs inside it. A window that step
    // leaves open is rejected so the test cannot hang.
    int Run(int32_t paletteId, const std::function<void(TPalettesWin&)>& step) {
        ModalDriver driver;
        driver.Then([&](QWidget* w) {
            auto* win = qobject_cast<TPalettesWin*>(w);
            EXPECT_NE(win, nullptr) << w->windowTitle().toStdString();
            if (win) step(*win);
            if (w->isVisible()) {
                if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            }
        });
        const int result = ShowColorProfiles(paletteId);
        EXPECT_TRUE(driver.Done());
        EXPECT_TRUE(driver.unexpected.empty());
        return result;
    }
    // Releases button on target; the colour dialog that opens is answered with color (invalid: Cancel).
    static void Pick(TPalettesWin& win, QWidget* target, Qt::MouseButton button, const QColor& color) {
        // A second driver is needed because the colour dialog opens on top of the editor. It has
        // to be waiting before the button is released, as the release returns only after the
        // colour dialog has closed.
        ModalDriver dialog;
        dialog.Then([color](QWidget* w) {
            auto* d = qobject_cast<QColorDialog*>(w);
            ASSERT_NE(d, nullptr);
            // A default QColor is invalid and so can serve as the sign for Cancel; no real colour
            // is lost by this.
            if (!color.isValid()) return d->reject();
            d->setCurrentColor(color);
            d->accept();
        });
        QTest::mouseRelease(target, button, {}, QPoint(2, 2));
        EXPECT_TRUE(dialog.Done());
        (void)win;
    }
    static void Click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    static QStringList Names(const TPalettesWin& w) {
        QStringList out;
        for (int i = 0; i < w.List()->count(); ++i) out << w.List()->item(i)->text();
        return out;
    }
    static QColor TextOf(QWidget* w) { return w->palette().color(QPalette::WindowText); }
    static QColor BackOf(QWidget* w) { return w->palette().color(QPalette::Window); }
    // A colour as the file stores it (blue in the high byte).
    static int Bgr(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

    int32_t darkId = -1;
};

// Goes through picking colours and the four list commands in one session, then compares the file
// with what was shown. The order matters: "Dark" is coloured before it is copied, so the copy must
// carry the same colours.
TEST_F(PalettesFormTest, ListCommandsAndPickedColoursThenOkWriteWhatTheWindowShowed) {
    const QColor red(200, 10, 20), blue(5, 6, 250), green(1, 180, 2);
    QColor headerBack;
    int32_t nightId = -1;
    const int result = Run(darkId, [&](TPalettesWin& w) {
        EXPECT_EQ(w.windowTitle(), "Color profiles");
        EXPECT_EQ(Names(w), QStringList({"<Default>", "Dark"}));
        EXPECT_EQ(w.SelectedIndex(), 1);
        // Element 7 has no label on the panel while element 3 has four, so a colour picked on one
        // of those four must reach the other three.
        EXPECT_EQ(w.Samples(7).size(), 0u);
        EXPECT_EQ(w.Samples(3).size(), 4u);

        // Left button: the text colour of every sample of the element; right button: the background.
        Pick(w, w.Samples(3)[1], Qt::LeftButton, red);
        for (QLabel* l : w.Samples(3)) EXPECT_EQ(TextOf(l), red);
        Pick(w, w.Samples(2)[0], Qt::RightButton, blue);
        for (QLabel* l : w.Samples(2)) EXPECT_EQ(BackOf(l), blue);
        // A cancelled colour dialog and the middle button change nothing.
        Pick(w, w.Samples(2)[0], Qt::RightButton, QColor());
        QTest::mouseRelease(w.Samples(2)[0], Qt::MiddleButton, {}, QPoint(2, 2));
        // Blue from before must still be there: the cancelled dialog gave no colour, and the
        // middle button is tied to neither text nor background.
        EXPECT_EQ(BackOf(w.Samples(2)[0]), blue);

        // New: trimmed name, the built-in colours, appended and selected. Selecting stored Dark first.
        prompt.inputAnswers = {std::string("  Night ")};
        Click(w.NewButton());
        // A fatal check, because the lines below read element 0 of the requests.
        ASSERT_EQ(prompt.inputRequests.size(), 1u);
        EXPECT_EQ(prompt.inputRequests[0].title, "New palette");
        EXPECT_EQ(prompt.inputRequests[0].prompt, "Palette name");
        EXPECT_EQ(Names(w), QStringList({"<Default>", "Dark", "Night"}));
        EXPECT_EQ(w.SelectedIndex(), 2);
        nightId = PalettesList->Item(2)->ID;
        // The red picked for "Dark" must not leak into the new palette, which starts from the
        // built-in text colour of element 3.
        EXPECT_EQ(TextOf(w.Samples(3)[0]), ui::ToQColor(DefaultPaletteColors[3].Text));

        // The page background, then every table item's background but the table header's.
        headerBack = BackOf(w.Samples(12)[0]);
        // Picking the page background leads to a question about the table items, so its answer is
        // queued before the click.
        prompt.answers = {mrYes};
        // On the panel itself the left button sets the background, unlike on a sample, where it
        // sets the text. All this is done to "Night", which is deleted later, so the green must
        // not appear in the file.
        Pick(w, w.Panel(), Qt::LeftButton, green);
        EXPECT_EQ(prompt.asked.back().text, "Change background color for all table items as well?");
        EXPECT_EQ(BackOf(w.Panel()), green);
        EXPECT_EQ(BackOf(w.Samples(3)[0]), green);
        EXPECT_EQ(BackOf(w.Samples(16)[0]), green);
        EXPECT_EQ(BackOf(w.Samples(12)[0]), headerBack);

        // Copy Dark; Rename the copy; Delete Night after its question.
        w.List()->setCurrentRow(1);
        // Shows that the red was stored in "Dark" when the selection moved to the new palette, and
        // is read back on return.
        EXPECT_EQ(TextOf(w.Samples(3)[0]), red);
        prompt.inputAnswers = {std::string("Dark copy")};
        Click(w.CopyButton());
        EXPECT_EQ(prompt.inputRequests.back().title, "Copy palette");
        EXPECT_EQ(prompt.inputRequests.back().prompt, "New palette`s name");
        prompt.inputAnswers = {std::string("Dusk")};
        Click(w.RenameButton());
        EXPECT_EQ(prompt.inputRequests.back().title, "Rename palette");
        EXPECT_EQ(prompt.inputRequests.back().value, "Dark copy");
        // The copy was appended at the end and not put next to its source, and the renaming left
        // it in place.
        EXPECT_EQ(Names(w), QStringList({"<Default>", "Dark", "Night", "Dusk"}));
        w.List()->setCurrentRow(2);
        prompt.answers = {mrYes};
        Click(w.DeleteButton());
        EXPECT_EQ(prompt.asked.back().text, "Are you sure you want to delete palette \"Night\"?");
        EXPECT_EQ(Names(w), QStringList({"<Default>", "Dark", "Dusk"}));
        // "Night" was at position 2 and "Dusk" follows it there, so the index stays the same.
        EXPECT_EQ(w.SelectedIndex(), 2);
        w.List()->setCurrentRow(1);
        nvtest::SaveShot(w, "palettes_form");
        Click(w.OkButton());
    });
    // Row 1 was selected just before OK, so the id of "Dark" comes back, although other palettes
    // were created and selected in between.
    EXPECT_EQ(result, darkId);
    EXPECT_GT(nightId, darkId);

    const QJsonObject file = ReadBack("read_palettes", PalettesFile());
    EXPECT_EQ(file["signature"].toString(), "YqNvPalette");
    EXPECT_EQ(file["version"].toInt(), 5);
    EXPECT_EQ(file["rest"].toInt(), 0);
    const QJsonArray palettes = file["palettes"].toArray();
    ASSERT_EQ(palettes.size(), 3);
    QStringList names;
    for (const auto& p : palettes) names << p.toObject()["name"].toString();
    EXPECT_EQ(names, QStringList({"<Default>", "Dark", "Dusk"}));
    EXPECT_EQ(palettes[0].toObject()["id"].toInt(), 0);
    EXPECT_EQ(palettes[1].toObject()["id"].toInt(), darkId);
    // Position 1 is "Dark" and 2 is its renamed copy; both must hold the picked colours. In the
    // file each element is a pair with the text colour at 0 and the background at 1.
    for (int i : {1, 2}) {
        const QJsonArray colors = palettes[i].toObject()["colors"].toArray();
        EXPECT_EQ(colors[3].toArray()[0].toInt(), Bgr(red));
        EXPECT_EQ(colors[2].toArray()[1].toInt(), Bgr(blue));
        // Elements without a sample are kept as they were.
        for (int e : {7, 17, 18, 19, 20, 21, 22, 23, 24, 25})
            EXPECT_EQ(colors[e].toArray(), QJsonArray({kMarked + e, kMarked - e})) << e;
    }
    // The picks were made while "Dark" was selected, so "<Default>" keeps its built-in text colour
    // for the same element.
    EXPECT_EQ(palettes[0].toObject()["colors"].toArray()[3].toArray()[0].toInt(), DefaultPaletteColors[3].Text);
}

TEST_F(PalettesFormTest, CancelLeavesFileAndListAsTheyWere) {
    const std::string before = ReadWholeFile(PalettesFile());
    // A copy and not a reference: the window changes the palettes in place, and a reference would
    // compare the colours with themselves.
    const TPaletteColors darkBefore = PalettesList->FindByName("Dark")->Colors;
    Run(-1, [&](TPalettesWin& w) {
        EXPECT_EQ(w.SelectedIndex(), 0);  // an unknown id selects the first
        w.List()->setCurrentRow(1);
        // The pick changes "Dark", the new palette moves the selection away, and "Dark" is then
        // deleted, so Cancel has to bring back both a removed entry and its old colours.
        Pick(w, w.Samples(3)[0], Qt::LeftButton, QColor(1, 2, 3));
        prompt.inputAnswers = {std::string("Night")};
        Click(w.NewButton());
        prompt.answers = {mrYes};
        w.List()->setCurrentRow(1);
        Click(w.DeleteButton());
        Click(w.CancelButton());
    });
    EXPECT_EQ(ReadWholeFile(PalettesFile()), before);
    std::vector<std::string> names;
    PalettesList->GetNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"<Default>", "Dark"}));
    // Found again by name after the window has closed, since the entry seen before may have been
    // replaced when the list was restored.
    const TPaletteColors& dark = PalettesList->FindByName("Dark")->Colors;
    for (size_t e = 0; e < dark.size(); ++e) {
        EXPECT_EQ(dark[e].Text, darkBefore[e].Text) << e;
        EXPECT_EQ(dark[e].Background, darkBefore[e].Background) << e;
    }
}

// Each case gives one command and then cancels, so the next one starts again from "<Default>" and
// "Dark" even when the command changed a name. The names are therefore checked before Cancel.
TEST_F(PalettesFormTest, NameAndDeleteRules) {
    struct Case {
        const char* what;
        int row;
        const char* button;  // "new", "rename", "delete"
        // nullopt is a cancelled name question, which differs from a text of blanks; both must
        // leave the list unchanged.
        std::optional<std::string> answer;
        int confirm;  // the answer to the delete question, mrNone when none is expected
        std::vector<std::string> messages;
        QStringList names;
    };
    const std::vector<Case> cases = {
        {"<Default> cannot be deleted", 0, "delete", std::nullopt, mrNone,
         {"You cannot delete <default> color scheme."}, {"<Default>", "Dark"}},
        {"No keeps the palette", 1, "delete", std::nullopt, mrNo,
         {"Are you sure you want to delete palette \"Dark\"?"}, {"<Default>", "Dark"}},
        {"a change of case only is a clash", 1, "rename", std::string("DARK"), mrNone,
         {"Palette \"DARK\" already exists"}, {"<Default>", "Dark"}},
        {"the same name changes nothing", 1, "rename", std::string(" Dark "), mrNone, {}, {"<Default>", "Dark"}},
        {"a clash on New", 1, "new", std::string("<default>"), mrNone,
         {"Palette \"<default>\" already exists"}, {"<Default>", "Dark"}},
        {"an empty answer does nothing", 1, "new", std::string("   "), mrNone, {}, {"<Default>", "Dark"}},
        {"a cancelled question does nothing", 1, "new", std::nullopt, mrNone, {}, {"<Default>", "Dark"}},
        {"<Default> may be renamed", 0, "rename", std::string("Standard"), mrNone, {}, {"Standard", "Dark"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The prompt outlives the cases, so without this the messages of earlier cases would be
        // compared as well.
        prompt.asked.clear();
        Run(-1, [&](TPalettesWin& w) {
            w.List()->setCurrentRow(c.row);
            prompt.inputAnswers = {c.answer};
            // An answer is queued for the cases that expect the question alone; the refusal to
            // delete "<Default>" is a plain message.
            if (c.confirm != mrNone) prompt.answers = {c.confirm};
            const std::string b = c.button;
            Click(b == "new" ? w.NewButton() : b == "rename" ? w.RenameButton() : w.DeleteButton());
            EXPECT_EQ(Names(w), c.names);
            Click(w.CancelButton());
        });
        EXPECT_EQ(Messages(prompt), c.messages);
    }
}

// The counterpart of the mrYes pick above: with No the samples keep their own background. The
// right button is used here, which on the panel sets the background just as the left one does.
TEST_F(PalettesFormTest, PageBackgroundAnsweredNoChangesOnlyThePanel) {
    Run(darkId, [&](TPalettesWin& w) {
        const QColor itemBack = BackOf(w.Samples(2)[0]);
        prompt.answers = {mrNo};
        Pick(w, w.Panel(), Qt::RightButton, QColor(9, 9, 9));
        EXPECT_EQ(BackOf(w.Panel()), QColor(9, 9, 9));
        EXPECT_EQ(BackOf(w.Samples(2)[0]), itemBack);
        Click(w.OkButton());
    });
    // The panel's background is kept as that of element 0. As the three parts are equal, 0x090909
    // is the same in either byte order.
    EXPECT_EQ(PalettesList->FindByID(darkId)->Colors[0].Background, 0x090909);
}

TEST_F(PalettesFormTest, CustomColoursComeFromAndGoBackToTheSettingsFile) {
    {
        // The inner scope ends this object before the window opens. UpdateFile has by then written
        // the keys, so the editor reads them from disk.
        TIniFile ini(SettingsFilePath());
        ini.WriteString("HTML Colors", "ColorA", "0000FF");  // red, blue in the high byte
        ini.WriteString("HTML Colors", "Other", "kept");
        ini.UpdateFile();
    }
    Run(darkId, [&](TPalettesWin& w) {
        // The custom colours of QColorDialog are static and shared by the whole process, so they
        // can be read without the dialog. "0000FF" has 00 for blue, 00 for green and FF for red.
        EXPECT_EQ(QColorDialog::customColor(0), QColor(255, 0, 0));
        nvtest::SaveShot(*w.ColorDialog(), "palettes_color_dialog");
        // Slot 1 is stored as ColorB with blue first: red 11, green 22 and blue 33 become
        // "332211".
        QColorDialog::setCustomColor(1, QColor(0x11, 0x22, 0x33));
        // Custom colours are written even on Cancel, since they belong to the colour dialog and
        // not to the palettes being edited.
        Click(w.CancelButton());
    });
    const TIniFile ini(SettingsFilePath());
    EXPECT_EQ(ini.ReadString("HTML Colors", "ColorA", ""), "0000FF");
    EXPECT_EQ(ini.ReadString("HTML Colors", "ColorB", ""), "332211");
    EXPECT_EQ(ini.ReadString("HTML Colors", "Other", ""), "kept");
    // Qt's colour dialog has 16 custom colours, and with the foreign key "Other" that makes 17.
    // The section is therefore added to and not replaced.
    EXPECT_EQ(ini.ReadSection("HTML Colors").size(), 17u);
}

// Uses a bare frame with one label instead of the editor, which shows that the painting depends on
// the tag property alone. The frame and its child carry different tags and must get different
// colours.
TEST_F(PalettesFormTest, ApplyPaletteToPanelPaintsByTag) {
    QFrame panel;
    panel.setProperty(kPaletteElementProperty, 16);
    auto* label = new QLabel(&panel);
    label->setProperty(kPaletteElementProperty, 3);
    TPaletteRec p = DefaultPalette();
    // Palette values have red in the low byte, so 0x0000FF is red here and 0xFF0000 below is blue.
    // Read the other way round the two would change places and the checks would fail.
    p.Colors[16].Background = 0x0000FF;
    p.Colors[3] = {0x00FF00, 0xFF0000};
    ApplyPaletteToPanel(p, &panel);
    EXPECT_EQ(BackOf(&panel), QColor(255, 0, 0));
    EXPECT_EQ(TextOf(label), QColor(0, 255, 0));
    EXPECT_EQ(BackOf(label), QColor(0, 0, 255));
}

// Without the right ShowColorProfiles must return -1 even though darkId names an existing palette,
// open no window and leave TempUserID alone.
TEST_F(PalettesFormTest, RefusedRightOpensNothing) {
    CurrentUserID = UsersList->FindByName("op1")->ID;
    TempUserID = 77;
    ModalDriver driver;
    EXPECT_EQ(ShowColorProfiles(darkId), -1);
    // The wait handles pending events, so a window that was merely posted for later would be
    // caught too.
    QTest::qWait(20);
    EXPECT_TRUE(driver.seen.empty());
    EXPECT_EQ(TempUserID, 77);
}

}  // namespace
