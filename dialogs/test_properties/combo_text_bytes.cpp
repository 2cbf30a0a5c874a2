/*
 * Ties each text a combo displays to the raw bytes behind it: item bytes sit in an item data role,
 * those of the loaded edit line in a property of the combo. ComboTextBytes renders the stored
 * bytes again and returns them only while the result matches the text on show, so an edit by the
 * user wins.
 */
#include "dialogs/test_properties/combo_text_bytes.h"

#include <QByteArray>
#include <QComboBox>
#include <QVariant>
#include <string_view>

#include "widgets/display_text.h"

namespace nv::dialogs {

namespace {

// Where an item keeps its bytes, and the combo the bytes its edit line was loaded with.
constexpr int kBytesRole = Qt::UserRole + 0x4E56;
constexpr const char* kTextBytes = "nvTextBytes";

// The length is passed along, so zero bytes inside the value survive both conversions.
QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }
std::string Bytes(const QByteArray& b) { return std::string(b.constData(), static_cast<size_t>(b.size())); }

using TShow = QString (*)(std::string_view);

// The bytes shown as text, when text is what show makes of them (blanks around it trimmed away count
// too: the editors trim some fields before they store them).
bool ShownAs(const std::string& bytes, const QString& text, TShow show, std::string& value) {
    const QString shown = show(bytes);
    if (shown == text) {
        value = bytes;
        return true;
    }
    if (shown.trimmed() != text) return false;
    // Bytes "  a b " under the text "a b" give "a b". Only spaces are cut here while trimmed()
    // drops other white space too, so the cut bytes are rendered again and must match.
    const size_t first = bytes.find_first_not_of(' ');
    if (first == std::string::npos) return false;
    const std::string trimmed = bytes.substr(first, bytes.find_last_not_of(' ') - first + 1);
    if (show(trimmed) != text) return false;
    value = trimmed;
    return true;
}

// Items and the edit line are rendered by different functions; each comparison needs the one that
// produced its text.
QString ShowItem(std::string_view s) { return DisplayText(s); }
QString ShowText(std::string_view s) { return EscapedText(s); }

}  // namespace

void SetComboItemBytes(QComboBox* combo, const std::vector<std::string>& items) {
    if (!combo) return;
    combo->clear();
    for (const std::string& item : items) {
        combo->addItem(DisplayText(item));
        combo->setItemData(combo->count() - 1, Bytes(item), kBytesRole);
    }
}

std::vector<std::string> ComboItemBytes(const QComboBox* combo) {
    std::vector<std::string> out;
    for (int i = 0; combo && i < combo->count(); ++i) {
        const QVariant bytes = combo->itemData(i, kBytesRole);
        out.push_back(bytes.isValid() ? Bytes(bytes.toByteArray()) : combo->itemText(i).toStdString());
    }
    return out;
}

void SetComboTextBytes(QComboBox* combo, const std::string& bytes) {
    if (!combo) return;
    combo->setProperty(kTextBytes, Bytes(bytes));
    combo->setEditText(EscapedText(bytes));
}

std::string ComboTextBytes(const QComboBox* combo) {
    if (!combo) return {};
    const QString text = combo->currentText();
    std::string value;
    const int i = combo->currentIndex();
    // The current index can outlive edits to the line, so the item counts only while its text
    // still shows.
    if (const QVariant item = i >= 0 ? combo->itemData(i, kBytesRole) : QVariant();
        item.isValid() && ShownAs(Bytes(item.toByteArray()), text, ShowItem, value))
        return value;
    if (const QVariant loaded = combo->property(kTextBytes); loaded.isValid() && ShownAs(Bytes(loaded.toByteArray()), text, ShowText, value))
        return value;
    return text.toStdString();
}

}  // namespace nv::dialogs
