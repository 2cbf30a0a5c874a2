#pragma once
// "Text Log: Display mode": what a text-log test reports as its reply (the found text, its offset or the
// file size) and which part of the found line.
#include <QDialog>

#include "core/model/test_records.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QRadioButton;
class QSpinBox;

namespace nv {

class TTextLogForm : public QDialog {
    Q_OBJECT
public:
    explicit TTextLogForm(QWidget* parent = nullptr);

    void LoadFrom(const TTextLogRec& rec);
    // The OK rule: first and last word (and position) in order.
    void Normalize();
    // Mode, filter and the numbers of the chosen filter; a control the record's value could not be shown
    // in, and that was not touched, leaves the value as it was.
    void StoreTo(TTextLogRec& rec) const;

    QButtonGroup* Mode() const { return mode_; }
    QButtonGroup* Filter() const { return filter_; }
    QSpinBox* Word() const { return word_; }
    QSpinBox* WordFromEnd() const { return wordFromEnd_; }
    QSpinBox* FirstWord() const { return firstWord_; }
    QSpinBox* LastWord() const { return lastWord_; }
    QSpinBox* FirstPos() const { return firstPos_; }
    QSpinBox* LastPos() const { return lastPos_; }

private:
    void UpdateEnabled();

    QButtonGroup* mode_;
    QButtonGroup* filter_;
    QGroupBox* filterBox_;
    QSpinBox* word_;
    QSpinBox* wordFromEnd_;
    QSpinBox* firstWord_;
    QSpinBox* lastWord_;
    QSpinBox* firstPos_;
    QSpinBox* lastPos_;
    TTextLogRec loaded_{};
    int shown1_ = 0, shown2_ = 0;  // the spin values the loaded numbers were shown as
};

// The dialog over a text-log test's record; true after OK.
bool EditTextLogDisplayMode(TTextLogRec& rec, QWidget* parent = nullptr);

}  // namespace nv
