#include "widgets/box_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>

#include "widgets/display_text.h"

namespace nv {

namespace {

constexpr QChar kWrapPoint(0x200B);

// Whether this program holds what the mode names: only its own copies are made over, never what
// another program put there while the box was open.
bool Owns(const QClipboard& clipboard, QClipboard::Mode mode) {
    switch (mode) {
        case QClipboard::Clipboard: return clipboard.ownsClipboard();
        case QClipboard::Selection: return clipboard.ownsSelection();
        case QClipboard::FindBuffer: return clipboard.ownsFindBuffer();
    }
    return false;
}

// While the box is open, a copy of its text (the label's Ctrl+C or menu, the box's own Ctrl+C, a mouse
// selection) is taken again without the wrap points, as plain text. The label puts its copy on the
// clipboard itself, so the copy is mended where it lands.
void CopiesWithoutWrapPoints(QMessageBox& box) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    QObject::connect(clipboard, &QClipboard::changed, &box, [clipboard](QClipboard::Mode mode) {
        if (!Owns(*clipboard, mode)) return;
        QString text = clipboard->text(mode);
        if (!text.contains(kWrapPoint)) return;
        text.remove(kWrapPoint);
        clipboard->setText(text, mode);  // changes it again, now without a wrap point: no further round
    });
}

}  // namespace

void SetBoxText(QMessageBox& box, std::string_view text, TBoxText kind) {
    box.setTextFormat(Qt::PlainText);
    box.setText(BoxText(text));
    if (kind == TBoxText::Own && !FitsInBox(text)) box.setDetailedText(EscapedText(text, TTextLines::Kept));
    CopiesWithoutWrapPoints(box);
}

}  // namespace nv
