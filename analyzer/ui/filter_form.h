#pragma once
// The date filter dialog of the main window: all records, or the records within two dates (either may be
// left empty, an open bound).
#include <QDialog>

#include "core/base/datetime.h"

class QRadioButton;
class QLineEdit;

namespace nv::tessaly {

class TFilterForm : public QDialog {
    Q_OBJECT
public:
    explicit TFilterForm(QWidget* parent = nullptr);

    // Presets the choice and the dates (0: empty field).
    void SetValues(bool range, TDateTime from, TDateTime to);
    bool RangeChosen() const;
    TDateTime From() const { return from_; }
    TDateTime To() const { return to_; }

    QRadioButton* AllButton = nullptr;
    QRadioButton* RangeButton = nullptr;
    QLineEdit* FromEdit = nullptr;
    QLineEdit* ToEdit = nullptr;

    // The OK button: reads the dates and refuses an unreadable one or From after To; true when accepted.
    bool TryAccept();

private:
    TDateTime from_ = 0, to_ = 0;
};

}  // namespace nv::tessaly
