/*
 * Lets the user choose between all log records and those within two typed dates. The radio buttons
 * decide, and the date fields can be edited only while the range is chosen. OK closes the dialog
 * only when TryAccept returns true, and TryAccept is what puts the typed dates into from_ and to_.
 * A caller therefore presets with SetValues, runs the dialog, then reads RangeChosen, From and To.
 */
#include "analyzer/ui/filter_form.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/base/prompt.h"

namespace nv::tessaly {

TFilterForm::TFilterForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Filter");
    auto* layout = new QVBoxLayout(this);
    AllButton = new QRadioButton("Display all records from the log", this);
    RangeButton = new QRadioButton("Display records within specified range", this);
    AllButton->setChecked(true);
    layout->addWidget(AllButton);
    layout->addWidget(RangeButton);
    auto* dates = new QFormLayout;
    FromEdit = new QLineEdit(this);
    ToEdit = new QLineEdit(this);
    FromEdit->setObjectName("From");
    ToEdit->setObjectName("To");
    dates->addRow("From", FromEdit);
    dates->addRow("To", ToEdit);
    layout->addLayout(dates);
    auto enable = [this] {
        FromEdit->setEnabled(RangeButton->isChecked());
        ToEdit->setEnabled(RangeButton->isChecked());
    };
    connect(RangeButton, &QRadioButton::toggled, this, enable);
    // Called once by hand: the "all" button is checked before the connection is made, so no signal
    // comes to disable the date fields.
    enable();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (TryAccept()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TFilterForm::SetValues(bool range, TDateTime from, TDateTime to) {
    (range ? RangeButton : AllButton)->setChecked(true);
    FromEdit->setText(from != 0 ? QString::fromStdString(DateToStr(from)) : QString());
    ToEdit->setText(to != 0 ? QString::fromStdString(DateToStr(to)) : QString());
    // Kept beside the fields, so that a date that cannot be read under "all records" still falls
    // back to the one preset here.
    from_ = from;
    to_ = to;
}

bool TFilterForm::RangeChosen() const { return RangeButton->isChecked(); }

bool TFilterForm::TryAccept() {
    if (!RangeChosen()) {
        // The range is not used now, but the dates typed are what the dialog offers next time; one that
        // does not read as a date keeps the one offered before.
        TDateTime date = 0;
        const std::string texts[2] = {FromEdit->text().trimmed().toStdString(), ToEdit->text().trimmed().toStdString()};
        TDateTime* kept[2] = {&from_, &to_};
        for (int i = 0; i < 2; ++i) {
            if (texts[i].empty())
                *kept[i] = 0;
            else if (TryStrToDate(texts[i], date, *FormatSettings()))
                *kept[i] = date;
        }
        return true;
    }
    TDateTime dates[2] = {0, 0};
    QLineEdit* edits[2] = {FromEdit, ToEdit};
    for (int i = 0; i < 2; ++i) {
        const std::string text = edits[i]->text().trimmed().toStdString();
        // An empty field leaves its date at 0, the open bound; after trimming, a field of blanks
        // counts as empty too.
        if (text.empty()) continue;
        if (!TryStrToDate(text, dates[i], *FormatSettings())) {
            CurrentPrompt().MessageDlg("'" + text + "' is not a valid date", TMsgDlgType::mtError, mbOK);
            edits[i]->setFocus();
            return false;
        }
    }
    // Equal dates pass, and so does a pair with an open bound: without the tests for 0, an empty
    // To would compare as earlier than From.
    if (dates[0] != 0 && dates[1] != 0 && dates[1] < dates[0]) {
        CurrentPrompt().MessageDlg("Warning: \"From\" date cannot be greater than \"To\" date",
                                   TMsgDlgType::mtWarning, mbOK);
        return false;
    }
    // Stored only after both checks, so a refused OK leaves the earlier dates in place.
    from_ = dates[0];
    to_ = dates[1];
    return true;
}

}  // namespace nv::tessaly
