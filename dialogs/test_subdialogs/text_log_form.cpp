/*
 * Puts a text-log record's reply mode and filter into a modal dialog and writes the user's choice
 * back. EditTextLogDisplayMode drives it: LoadFrom fills the controls and remembers both the
 * record and its numbers as shown, Normalize orders the ranges on OK, and StoreTo checks against
 * what was remembered before it overwrites a number. LoadFrom therefore has to run before StoreTo.
 * The button ids of the two groups are the record's ReplyMode and ReplyFilter values, so
 * reordering the radio buttons changes what is stored.
 */
#include "dialogs/test_subdialogs/text_log_form.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace nv {

namespace {

// setValue clamps to this range silently, and LoadFrom counts on it: in a word field (max 255) a
// stored 0 shows as 1 and a stored 300 as 255.
QSpinBox* Spin(QWidget* parent, int max) {
    auto* s = new QSpinBox(parent);
    s->setRange(1, max);
    s->setValue(1);
    return s;
}

}  // namespace

TTextLogForm::TTextLogForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Text Log: Display mode");
    auto* layout = new QVBoxLayout(this);
    auto* info = new QGroupBox(" Info to display ", this);
    auto* infoLayout = new QVBoxLayout(info);
    mode_ = new QButtonGroup(this);
    int id = 0;
    for (const char* t : {"found", "offset of the found string in the file", "file size"}) {
        auto* b = new QRadioButton(t, info);
        mode_->addButton(b, id++);
        infoLayout->addWidget(b);
    }
    layout->addWidget(info);

    filterBox_ = new QGroupBox(" Filter ", this);
    auto* g = new QGridLayout(filterBox_);
    filter_ = new QButtonGroup(this);
    word_ = Spin(filterBox_, 255);
    wordFromEnd_ = Spin(filterBox_, 255);
    firstWord_ = Spin(filterBox_, 255);
    lastWord_ = Spin(filterBox_, 255);
    firstPos_ = Spin(filterBox_, 1024);
    lastPos_ = Spin(filterBox_, 1024);
    const char* texts[] = {"display whole line", "display word #", "display word #", "display text from word #",
                           "display text from pos #"};
    // The index is the ReplyFilter value and the grid row at once; the spins below are placed by
    // the same row numbers.
    for (int i = 0; i < 5; ++i) {
        auto* b = new QRadioButton(texts[i], filterBox_);
        filter_->addButton(b, i);
        g->addWidget(b, i, 0);
    }
    g->addWidget(word_, 1, 1);
    g->addWidget(wordFromEnd_, 2, 1);
    g->addWidget(new QLabel("counting from the end of line", filterBox_), 2, 2);
    g->addWidget(firstWord_, 3, 1);
    g->addWidget(new QLabel("till word #", filterBox_), 3, 2);
    g->addWidget(lastWord_, 3, 3);
    g->addWidget(firstPos_, 4, 1);
    g->addWidget(new QLabel("till pos #", filterBox_), 4, 2);
    g->addWidget(lastPos_, 4, 3);
    layout->addWidget(filterBox_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Help)->setEnabled(false);  // the text-log dialog has no help topic
    // The ranges are put in order before accept() ends exec(), because StoreTo reads the spins
    // right after that.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Normalize();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(mode_, &QButtonGroup::idToggled, this, [this] { UpdateEnabled(); });
    // No mode is checked yet, so checkedId() is -1 and the filter box starts disabled.
    UpdateEnabled();
}

void TTextLogForm::UpdateEnabled() { filterBox_->setEnabled(mode_->checkedId() == 0); }

void TTextLogForm::LoadFrom(const TTextLogRec& rec) {
    loaded_ = rec;
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while clearing. An id without a button leaves the group empty, and StoreTo then keeps the
    // stored value.
    auto check = [](QButtonGroup* group, int id) {
        group->setExclusive(false);
        for (auto* b : group->buttons()) b->setChecked(false);
        group->setExclusive(true);
        if (auto* b = group->button(id)) b->setChecked(true);
    };
    check(mode_, rec.ReplyMode);
    check(filter_, rec.ReplyFilter);
    // Clears numbers left from an earlier load; the switch then fills just the spins of the stored
    // filter.
    for (auto* s : {word_, wordFromEnd_, firstWord_, lastWord_, firstPos_, lastPos_}) s->setValue(1);
    switch (rec.ReplyFilter) {
    case 1: word_->setValue(rec.ReplyRange1); break;
    case 2: wordFromEnd_->setValue(rec.ReplyRange1); break;
    case 3: firstWord_->setValue(rec.ReplyRange1), lastWord_->setValue(rec.ReplyRange2); break;
    case 4: firstPos_->setValue(rec.ReplyRange1), lastPos_->setValue(rec.ReplyRange2); break;
    default: break;
    }
    // Read back from the spins, not from the record, so that clamping is included: 300 in word_
    // gives shown1_ = 255.
    shown1_ = 0, shown2_ = 0;
    switch (rec.ReplyFilter) {
    case 1: shown1_ = word_->value(); break;
    case 2: shown1_ = wordFromEnd_->value(); break;
    case 3: shown1_ = firstWord_->value(), shown2_ = lastWord_->value(); break;
    case 4: shown1_ = firstPos_->value(), shown2_ = lastPos_->value(); break;
    default: break;
    }
    UpdateEnabled();
}

void TTextLogForm::Normalize() {
    for (auto [first, last] : {std::pair{firstWord_, lastWord_}, std::pair{firstPos_, lastPos_}}) {
        // Swaps a reversed pair through the spins: 5 till 2 becomes 2 till 5. Equal ends stay, as
        // a range of one.
        if (last->value() < first->value()) {
            const int v = first->value();
            first->setValue(last->value());
            last->setValue(v);
        }
    }
}

void TTextLogForm::StoreTo(TTextLogRec& rec) const {
    if (mode_->checkedId() >= 0) rec.ReplyMode = static_cast<uint8_t>(mode_->checkedId());
    const int filter = filter_->checkedId();
    if (filter >= 0) rec.ReplyFilter = static_cast<uint8_t>(filter);
    int v1 = 0, v2 = 0;
    bool two = false;
    switch (filter) {
    case 1: v1 = word_->value(); break;
    case 2: v1 = wordFromEnd_->value(); break;
    case 3: v1 = firstWord_->value(), v2 = lastWord_->value(), two = true; break;
    case 4: v1 = firstPos_->value(), v2 = lastPos_->value(), two = true; break;
    // Filter 0 (whole line) and no filter at all use no numbers, so the record's ranges stay as
    // they are.
    default: return;
    }
    // A number shown clamped into its spin and left alone is kept as the record had it.
    const bool sameFilter = filter == loaded_.ReplyFilter;
    // With 300 loaded and 255 still shown, the record keeps 300. Another filter, another spin
    // value or a changed record number makes the spin value count.
    if (!(sameFilter && v1 == shown1_ && rec.ReplyRange1 == loaded_.ReplyRange1)) rec.ReplyRange1 = v1;
    if (two && !(sameFilter && v2 == shown2_ && rec.ReplyRange2 == loaded_.ReplyRange2)) rec.ReplyRange2 = v2;
}

bool EditTextLogDisplayMode(TTextLogRec& rec, QWidget* parent) {
    TTextLogForm form(parent);
    form.LoadFrom(rec);
    if (form.exec() != QDialog::Accepted) return false;
    form.StoreTo(rec);
    return true;
}

}  // namespace nv
