#pragma once
// The colour profiles editor "Color profiles": the palette list (Palettes.lst) edited in place on a
// sample panel drawn like a small report; a click on a sample picks the colour of its element (left
// button the text, right button the background, on the panel itself the page background).
#include <QColorDialog>
#include <QLabel>
#include <vector>

#include "dialogs/list_editor_frame.h"
#include "dialogs/profiles/palettes_editor_model.h"

class QFrame;
class QGridLayout;

namespace nv::dialogs {

// The property each sample widget carries its display element in.
inline constexpr char kPaletteElementProperty[] = "tag";

// Paints panel as palette shows it: the panel in the background colour of its own element, every
// label on it in the text and background colours of its element.
void ApplyPaletteToPanel(const TPaletteRec& palette, QWidget* panel);
// The reverse: the panel's and the labels' colours into palette (labels of one element alike, so the
// last one wins); elements without a sample keep their colours.
void StorePanelToPalette(QWidget* panel, TPaletteRec& palette);

class TPalettesWin : public TListEditorFrame {
    Q_OBJECT
public:
    TPalettesWin(TPalettesEditorModel& model, QWidget* parent = nullptr);

    // Selects the palette of that id, else the first; after OK the selected palette's id (-1 with
    // none), else -1.
    int Execute(int32_t paletteId);

    QFrame* Panel() const { return panel_; }
    // The sample labels of an element (none for elements without a sample).
    std::vector<QLabel*> Samples(int element) const;
    QColorDialog* ColorDialog() const { return colorDialog_; }

    // A mouse button released on the panel or on a sample: picks that colour (other buttons nothing).
    void PickColor(QWidget* target, Qt::MouseButton button);
    // The colour dialog's custom colours back into [HTML Colors] of the settings file.
    void SaveCustomColors() const;

protected:
    bool StoreCurrent() override;
    void ShowCurrent(int index) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* Sample(QGridLayout* grid, int row, int column, const QString& text, int element, const QString& hint = {});

    TPalettesEditorModel& palettes_;
    int shown_ = -1;
    QFrame* panel_;
    std::vector<QLabel*> labels_;
    QColorDialog* colorDialog_;
};

// The entry point: right "manage colour profiles" (asked for when missing), Palettes.lst in the program
// folder; afterwards the main window applies its settings again so changed colours show at once. The
// selected palette's id after OK, -1 after Cancel or when refused.
int ShowColorProfiles(int32_t paletteId);

}  // namespace nv::dialogs
