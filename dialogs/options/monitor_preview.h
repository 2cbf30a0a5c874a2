#pragma once
// The options dialog's preview of the test list ("MonitorPreview"): a report list with the eight
// columns of a fresh monitor and four sample rows, each drawn in the colours of the palette element of
// its status (good, checking, bad, unknown), in the style, grid and font the dialog's controls choose.
#include <QStackedWidget>

#include "core/lists/palette_list.h"

class QListWidget;
class QTableWidget;

namespace nv::dialogs {

class TMonitorPreview final : public QStackedWidget {
    Q_OBJECT
public:
    // The palette elements of the four sample rows, in order.
    static constexpr int kRowElements[4] = {2, 5, 3, 4};

    explicit TMonitorPreview(QWidget* parent = nullptr);

    // The rows' colours from the palette; the list's own background and text colour as given.
    void SetPalette(const TPaletteRec& palette, int textElement);
    // 0 report, 1 list, 2 large icons, 3 small icons.
    void SetStyle(int style);
    void SetGrid(bool on);
    void SetFontNameSize(const QString& name, int size);

    QTableWidget& Report() const { return *report_; }
    QListWidget& Icons() const { return *icons_; }

private:
    QTableWidget* report_;
    QListWidget* icons_;
};

}  // namespace nv::dialogs
