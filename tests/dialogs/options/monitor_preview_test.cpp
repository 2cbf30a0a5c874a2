// The options dialog's preview of the test list: its eight columns and four sample rows, each row drawn
// in the colours of its palette element (2, 5, 3, 4), read back from the pixels of the drawn window for
// the palette the dialog starts with and for one chosen with the colour profiles button; the style, grid
// and font controls change it at once.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "core/lists/palette_list.h"
#include "dialogs/options/monitor_preview.h"
#include "dialogs/options/options_rows.h"
#include "front/ui/editor_slots.h"
#include "front/ui/ui_colors.h"
#include "tests/dialogs/options/options_fixture.h"

namespace {

// A colour written as 0xRRGGBB, stored in the settings' byte order (red lowest).
constexpr nv::TColor Rgb(uint32_t hex) {
    return static_cast<nv::TColor>(((hex >> 16) & 0xFF) | (hex & 0xFF00) | ((hex & 0xFF) << 16));
}

class MonitorPreviewTest : public nvtest::OptionsFixture {
protected:
    void SetUp() override {
        OptionsFixture::SetUp();
        saved_ = nv::ui::EditorSlots();
        nv::ui::EditorSlots() = {};
        savedPalettes_ = nv::PalettesList;
        nv::PalettesList = &palettes_;
        palettes_.EnsureDefaultPalette();
        nv::TPaletteRec contrast = nv::DefaultPalette();
        contrast.Name = "Contrast";
        // Pairs are {text, background}.
        contrast.Colors[0] = {Rgb(0xFFFFFF), Rgb(0x202020)};
        contrast.Colors[2] = {Rgb(0xFFFFFF), Rgb(0x008000)};
        contrast.Colors[5] = {Rgb(0x000000), Rgb(0x00C0C0)};
        contrast.Colors[3] = {Rgb(0xFFFF00), Rgb(0x000080)};
        contrast.Colors[4] = {Rgb(0x000000), Rgb(0xC000C0)};
        contrastId_ = palettes_.Item(palettes_.Add(contrast, false))->ID;
    }
    void TearDown() override {
        nv::PalettesList = savedPalettes_;
        nv::ui::EditorSlots() = saved_;
        OptionsFixture::TearDown();
    }
    // The colour drawn near the right end of a cell, away from its text and the grid.
    static QColor CellBackground(const QImage& image, QTableWidget& table, int row, int column) {
        const QRect r = table.visualItemRect(table.item(row, column));
        const QPoint p = table.viewport()->mapTo(&table, QPoint(r.right() - 3, r.center().y()));
        return image.pixelColor(p);
    }
    // Whether some pixel of the first cell's text is close to the colour (the glyphs are smoothed).
    static bool TextDrawnIn(const QImage& image, QTableWidget& table, int row, const QColor& color) {
        const QRect r = table.visualItemRect(table.item(row, 0));
        const QPoint origin = table.viewport()->mapTo(&table, r.topLeft());
        for (int y = origin.y(); y < origin.y() + r.height(); ++y)
            for (int x = origin.x() + 20; x < origin.x() + r.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                        std::abs(c.blue() - color.blue()) < 60)
                    return true;
            }
        return false;
    }
    void ExpectRowsIn(nv::TOptionsForm& form, const nv::TPaletteRec& palette, const char* shot) {
        auto* preview = static_cast<nv::dialogs::TMonitorPreview*>(form.Control("MonitorPreview"));
        ASSERT_NE(preview, nullptr);
        QTableWidget& table = preview->Report();
        nvtest::SaveShot(form, shot);
        const QImage image = table.grab().toImage();
        for (int r = 0; r < 4; ++r) {
            SCOPED_TRACE(r);
            const nv::TColorPair& pair = palette.Colors[static_cast<size_t>(nv::dialogs::TMonitorPreview::kRowElements[r])];
            EXPECT_EQ(CellBackground(image, table, r, 3).name(), nv::ui::ToQColor(pair.Background).name());
            EXPECT_EQ(CellBackground(image, table, r, 1).name(), nv::ui::ToQColor(pair.Background).name());
            EXPECT_TRUE(TextDrawnIn(image, table, r, nv::ui::ToQColor(pair.Text)));
        }
    }

    nv::ui::TEditorSlots saved_;
    nv::TPalettesList palettes_;
    nv::TPalettesList* savedPalettes_ = nullptr;
    int32_t contrastId_ = -1;
};

TEST_F(MonitorPreviewTest, RowsTakeTheirPaletteElementsForTheStartingAndTheChosenPalette) {
    nv::ui::EditorSlots().ShowColorProfiles = [this](int) { return contrastId_; };
    nv::TOptionsForm form;
    form.show();
    form.LoadActivationPhase();
    form.SelectNode(0);
    auto* preview = static_cast<nv::dialogs::TMonitorPreview*>(form.Control("MonitorPreview"));
    ASSERT_NE(preview, nullptr);
    QTableWidget& table = preview->Report();
    ASSERT_EQ(table.columnCount(), 8);
    ASSERT_EQ(table.rowCount(), 4);
    const char* columns[] = {"Host", "Status", "Reply time", "Last access time", "Interval", "Test method", "Retries",
                             "Comment"};
    for (int c = 0; c < 8; ++c) EXPECT_EQ(table.horizontalHeaderItem(c)->text(), columns[c]);
    ExpectRowsIn(form, nv::DefaultPalette(), "options_preview_default");

    static_cast<QPushButton*>(form.Control("InterfaceColorBtn"))->click();
    const nv::TPaletteRec* contrast = palettes_.PaletteByID(contrastId_, true);
    ASSERT_NE(contrast, nullptr);
    ExpectRowsIn(form, *contrast, "options_preview_contrast");
    // The list's own background follows the chosen palette's element 0.
    const QImage image = table.grab().toImage();
    const QPoint below = table.viewport()->mapTo(&table, QPoint(5, table.viewport()->height() - 3));
    EXPECT_EQ(image.pixelColor(below).name(), nv::ui::ToQColor(contrast->Colors[0].Background).name());
}

TEST_F(MonitorPreviewTest, StyleGridAndFontFollowTheirControls) {
    nv::TOptionsForm form;
    form.show();
    form.LoadActivationPhase();
    auto* preview = static_cast<nv::dialogs::TMonitorPreview*>(form.Control("MonitorPreview"));
    ASSERT_NE(preview, nullptr);
    auto* grid = static_cast<QCheckBox*>(form.Control("ShowGridChk"));
    grid->setChecked(false);
    EXPECT_FALSE(preview->Report().showGrid());
    grid->setChecked(true);
    EXPECT_TRUE(preview->Report().showGrid());
    static_cast<QSpinBox*>(form.Control("WinFontSize"))->setValue(14);
    EXPECT_EQ(preview->Report().font().pointSize(), 14);
    // The style radio: list, icons and small icons show the sample rows by their host names.
    auto* style = form.Control("MonitorStyleRadio");
    ASSERT_NE(style, nullptr);
    const QList<QAbstractButton*> buttons = style->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 4);
    buttons[2]->click();
    EXPECT_EQ(preview->currentWidget(), &preview->Icons());
    EXPECT_EQ(preview->Icons().viewMode(), QListView::IconMode);
    EXPECT_EQ(preview->Icons().count(), 4);
    nvtest::SaveShot(form, "options_preview_icons");
    buttons[0]->click();
    EXPECT_EQ(preview->currentWidget(), &preview->Report());
}

}  // namespace
