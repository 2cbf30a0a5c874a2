/*
 * Shows the pause settings held by TPauseModel and hands the edited values back on OK. Check
 * boxes, dates and times stay in the controls until accept() copies them to the model, while a
 * profile picked in a combo or in the editor goes to the model at once. One lambda builds both
 * groups. Their profile rows are addressed by a slot, the index shared by Checks, Combos,
 * AlertBtns, the name tables and the model's Profile.
 */
#include "front/ui/pause_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/base/prompt.h"
#include "core/settings/settings_helpers.h"
#include "engine/actions/actions_list.h"
#include "front/ui/editor_slots.h"

namespace nv {

namespace {

QDate ToQDate(TDateTime d) {
    int y = 0, m = 0, day = 0;
    DecodeDate(d, y, m, day);
    return QDate(y, m, day);
}
// The milliseconds are decoded but dropped, as the edits work in whole seconds: 10:15:30.750 comes
// back from the dialog as 10:15:30.
QTime ToQTime(TDateTime t) {
    int h = 0, mi = 0, s = 0, ms = 0;
    DecodeTime(t, h, mi, s, ms);
    return QTime(h, mi, s);
}
TDateTime FromQDate(const QDate& d) { return EncodeDate(d.year(), d.month(), d.day()); }
TDateTime FromQTime(const QTime& t) { return EncodeTime(t.hour(), t.minute(), t.second()); }

// These tables are indexed by slot: stop and start of monitoring, then stop and start of alerting.
// Their order must agree with the slot constants used in Activate() and ReadControls().
const char* const kCheckNames[4] = {"MonStopAlertChk", "MonStartAlertChk", "AlertStopChk", "AlertStartChk"};
const char* const kComboNames[4] = {"MonStopAlertCombo", "MonstartAlertCombo", "AlertStopCombo", "AlertStartCombo"};
const char* const kCheckTexts[4] = {"Start action profile every time monitoring is stopped/paused",
                                    "Start action profile every time monitoring is started/resumed",
                                    "Start action profile every time alerting is stopped/paused",
                                    "Start action profile every time alerting is started/resumed"};

}  // namespace

TPauseForm::TPauseForm(QWidget* parent) : QDialog(parent) {
    setObjectName("PauseForm");
    setWindowTitle("Pause monitoring/alerting");
    auto* layout = new QVBoxLayout(this);
    // Builds one group and hands its check box, date and time edits back through the reference
    // parameters, so the members are set once the call returns.
    const auto group = [&](const char* name, const char* title, const char* chkName, const char* chkText,
                           const char* dateName, const char* timeName, int firstSlot, QCheckBox*& chk,
                           QDateEdit*& date, QTimeEdit*& time) {
        auto* box = new QGroupBox(title, this);
        box->setObjectName(name);
        auto* grid = new QGridLayout(box);
        chk = new QCheckBox(chkText, box);
        chk->setObjectName(chkName);
        date = new QDateEdit(box);
        date->setObjectName(dateName);
        date->setCalendarPopup(true);
        time = new QTimeEdit(box);
        time->setObjectName(timeName);
        time->setDisplayFormat("HH:mm:ss");
        grid->addWidget(chk, 0, 0);
        grid->addWidget(date, 0, 1);
        grid->addWidget(time, 0, 2);
        for (int i = 0; i < 2; ++i) {
            // The stop slot comes first and the start slot is the next number, so the two
            // constants of a group must be consecutive.
            const int slot = firstSlot + i;
            Checks[slot] = new QCheckBox(kCheckTexts[slot], box);
            Checks[slot]->setObjectName(kCheckNames[slot]);
            Combos[slot] = new QComboBox(box);
            Combos[slot]->setObjectName(kComboNames[slot]);
            Combos[slot]->setMinimumWidth(160);
            AlertBtns[slot] = new QToolButton(box);
            AlertBtns[slot]->setObjectName(QString("AlertBtn%1").arg(slot + 1));
            AlertBtns[slot]->setText("...");
            // Row 0 holds the pause line, so the first slot takes rows 1 and 2 and the second
            // takes rows 3 and 4, the check box above its combo.
            grid->addWidget(Checks[slot], 1 + 2 * i, 0, 1, 3);
            grid->addWidget(Combos[slot], 2 + 2 * i, 0, 1, 2);
            grid->addWidget(AlertBtns[slot], 2 + 2 * i, 2, Qt::AlignLeft);
            // The slot is captured by value because the loop variable is gone when the signal
            // arrives. The model may answer a choice with a text, which Warn() shows.
            connect(Combos[slot], &QComboBox::activated, this, [this, slot](int index) {
                if (!filling_) Warn(model_.ChooseProfile(slot, index));
            });
            connect(AlertBtns[slot], &QToolButton::clicked, this, [this, slot] { AlertBtnClick(slot); });
        }
        layout->addWidget(box);
        return box;
    };
    MonGroup = group("MonGroup", "Monitoring", "PauseMonChk", "Pause monitoring till", "MonStopTillDate",
                     "MonStopTillTime", kMonStopSlot, PauseMonChk, MonStopTillDate, MonStopTillTime);
    AlertGroup = group("AlertGroup", "Alerting", "PauseAlertChk", "Pause alerting till", "AlertStopTillDate",
                       "AlertStopTillTime", kAlertStopSlot, PauseAlertChk, AlertStopTillDate, AlertStopTillTime);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("Ok", QDialogButtonBox::AcceptRole)->setObjectName("OkBtn");
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("CancelBtn");
    QPushButton* help = buttons->addButton("&Help", QDialogButtonBox::HelpRole);
    help->setObjectName("HelpBtn");
    connect(help, &QPushButton::clicked, this, [] {
        const std::string error = ShowHelpTopic(HelpFile() + "::/HTML/mframe.htm#pausedlg.htm");
        if (!error.empty()) CurrentPrompt().ShowMessage(error);
    });
    // QDialog::accept is virtual, so this connection reaches TPauseForm::accept() and its checks
    // before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Disabling affects input alone: ReadControls() still reads a disabled group and passes its
// displayed values to the model.
void TPauseForm::EnableGroups(bool monitoring, bool alerting) {
    MonGroup->setEnabled(monitoring);
    AlertGroup->setEnabled(alerting);
}

// Loading at the show event lets a reused dialog start from the model's fresh state and not from
// edits left by a cancelled run.
void TPauseForm::showEvent(QShowEvent* event) {
    Activate();
    QDialog::showEvent(event);
}

void TPauseForm::Activate() {
    model_.Activate();
    const auto show = [](const TPauseGroup& g, QCheckBox* chk, QDateEdit* date, QTimeEdit* time) {
        chk->setChecked(g.Paused);
        // The minimum goes first, since the edit clamps a date to its current limits and one left
        // from an earlier activation could shift the new date. A date before MinDate shows as
        // MinDate.
        date->setMinimumDate(ToQDate(g.MinDate));
        date->setDate(ToQDate(g.Date));
        time->setTime(ToQTime(g.Time));
    };
    show(model_.Monitor, PauseMonChk, MonStopTillDate, MonStopTillTime);
    show(model_.Alerts, PauseAlertChk, AlertStopTillDate, AlertStopTillTime);
    Checks[kMonStopSlot]->setChecked(model_.Monitor.UseStop);
    Checks[kMonStartSlot]->setChecked(model_.Monitor.UseStart);
    Checks[kAlertStopSlot]->setChecked(model_.Alerts.UseStop);
    Checks[kAlertStartSlot]->setChecked(model_.Alerts.UseStart);
    FillCombos();
}

// Rebuilds the four combos from one reading of the profile names and selects what the model holds
// for each slot. While filling_ is set, the combo handler passes nothing to the model.
void TPauseForm::FillCombos() {
    filling_ = true;
    const std::vector<std::string> names = TPauseModel::ProfileNames();
    for (int slot = 0; slot < 4; ++slot) {
        Combos[slot]->clear();
        for (const std::string& n : names) Combos[slot]->addItem(QString::fromStdString(n));
        Combos[slot]->setCurrentIndex(model_.ComboIndex(slot));
    }
    filling_ = false;
}

// Copies the controls into the model for Ok(). The combos are left out because ChooseProfile() and
// EditedProfile() have already stored their profiles.
void TPauseForm::ReadControls() {
    const auto read = [](TPauseGroup& g, QCheckBox* chk, QDateEdit* date, QTimeEdit* time) {
        g.Paused = chk->isChecked();
        g.Date = FromQDate(date->date());
        g.Time = FromQTime(time->time());
    };
    read(model_.Monitor, PauseMonChk, MonStopTillDate, MonStopTillTime);
    read(model_.Alerts, PauseAlertChk, AlertStopTillDate, AlertStopTillTime);
    model_.Monitor.UseStop = Checks[kMonStopSlot]->isChecked();
    model_.Monitor.UseStart = Checks[kMonStartSlot]->isChecked();
    model_.Alerts.UseStop = Checks[kAlertStopSlot]->isChecked();
    model_.Alerts.UseStart = Checks[kAlertStartSlot]->isChecked();
}

// Opens the profile editor on the slot's current profile; without a registered editor the click
// does nothing. The answer is a list index, which is turned into the profile's Id for the model.
// With three profiles, index 2 gives the third one's Id, while 3 or -1 gives -1.
void TPauseForm::AlertBtnClick(int slot) {
    const auto& edit = ui::EditorSlots().EditActionProfilesById;
    if (!edit) return;
    const int index = edit(model_.Profile[slot]);
    // The editor answers with the list index of the profile chosen, -1 for none.
    const int32_t id = ActionsList && index >= 0 && index < ActionsList->Count() ? ActionsList->Item(index)->Id : -1;
    const std::string warning = model_.EditedProfile(slot, id);
    // All four combos are refilled, as they share one list of names, and this comes before the
    // warning so that the dialog behind the message is up to date.
    FillCombos();
    Warn(warning);
}

void TPauseForm::Warn(const std::string& text) {
    if (!text.empty()) CurrentPrompt().ShowMessage(text);
}

// The model judges the values, so they must be read into it first. On refusal the dialog stays
// open with the input intact and the focus moves to the control named in the answer.
void TPauseForm::accept() {
    ReadControls();
    const TPauseModel::TOkAnswer answer = model_.Ok();
    if (!answer.Accepted) {
        CurrentPrompt().ShowMessage(answer.Message);
        if (answer.Focus == TPauseModel::kMonitorTime) MonStopTillTime->setFocus();
        if (answer.Focus == TPauseModel::kAlertsTime) AlertStopTillTime->setFocus();
        // Focus values from kCombo0 up carry a slot: kCombo0 + 2 focuses Combos[2]. The time
        // values must therefore lie below kCombo0, and nothing may exceed kCombo0 + 3.
        if (answer.Focus >= TPauseModel::kCombo0) Combos[answer.Focus - TPauseModel::kCombo0]->setFocus();
        return;
    }
    QDialog::accept();
}

}  // namespace nv
