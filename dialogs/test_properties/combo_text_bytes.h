#pragma once
// A combo's items and edit text taken from outside bytes (a list an agent or a computer sent, a stored
// field): they show as the views show outside text, control bytes and bytes that are no UTF-8 escaped,
// and keep the bytes they came as. A chosen item, or a loaded text left as it was, reads back as those
// bytes, never as its escaped or decoded form; a text the user typed reads as typed.
#include <string>
#include <vector>

class QComboBox;

namespace nv::dialogs {

// Replaces the combo's items (the edit line is the caller's).
void SetComboItemBytes(QComboBox* combo, const std::vector<std::string>& items);
// The bytes of every item: as they came, for items set here, else the item's text.
std::vector<std::string> ComboItemBytes(const QComboBox* combo);
// Shows bytes in the edit line, escaped where needed.
void SetComboTextBytes(QComboBox* combo, const std::string& bytes);
// The edit line's value: the bytes of the item or loaded text it still shows, else its text.
std::string ComboTextBytes(const QComboBox* combo);

}  // namespace nv::dialogs
