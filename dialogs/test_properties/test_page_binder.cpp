/*
 * Turns a page description, a table of rows, into a widget page and moves values between that page
 * and a test record. The constructor builds the controls and registers them by name in controls_,
 * the map through which the other methods and the page's own rules reach them. Load copies record
 * fields into the controls and Store writes them back, each row's optional converters translating
 * on the way. A change in a control leads to Refresh, which updates enabling and runs the page's
 * Changed rule. Store neither trims nor checks, so TrimFields and Validate have to be called
 * before it where that matters.
 */
#include "dialogs/test_properties/test_page_binder.h"

#include "dialogs/test_properties/combo_text_bytes.h"
#include "dialogs/test_properties/page_control_helpers.h"
#include "dialogs/test_subdialogs/background_request.h"
#include "platform/app_exceptions.h"
#include "widgets/text_fields.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <stdexcept>


namespace nv::dialogs {

namespace {

// Counts all entries of a combo, including those its row supplied from the start.
constexpr int kMaxHistory = 20;
constexpr int kTextFieldWidth = 260;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A field name missing from the record is a mistake in the page's table, not in user input, hence
// the logic_error that names both record and field.
size_t FieldIndex(const TRecordView& record, const char* field) {
    const int i = record.Desc().IndexOf(field);
    if (i < 0) throw std::logic_error(std::string("The record ") + record.Desc().Name + " has no field " + field);
    return static_cast<size_t>(i);
}


// Entering an empty key field gives it the test's title.
class TTitleFiller : public QObject {
public:
    // The title function is held by reference to the binder's member, so one assigned after the
    // page is built is still found when focus arrives.
    TTitleFiller(QObject* parent, std::function<QString()>& title) : QObject(parent), title_(title) {}
    // Returning false lets the focus event continue to the combo. Only combos are filled, and only
    // when the text is truly empty: a single space counts as content.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::FocusIn && title_)
            if (auto* c = qobject_cast<QComboBox*>(o); c && c->currentText().isEmpty()) c->setEditText(title_().trimmed());
        return false;
    }

private:
    std::function<QString()>& title_;
};

// A combo that runs its row's fill just before its list opens; a fill that reads beside the window
// opens the list itself once the items are in.
class TFillingCombo : public QComboBox {
public:
    // Returns true when the items are ready and the list may open now, false when the list must
    // stay closed for the moment.
    std::function<bool()> OnDropDown;
    void showPopup() override {
        if (OnDropDown && !OnDropDown()) return;
        QComboBox::showPopup();
    }
    // Skips OnDropDown, so opening the list after a delayed fill does not start another fill.
    void ShowFilled() { QComboBox::showPopup(); }
};

// Real spins take this range on both sides instead of the row's Min and Max.
constexpr double kRealSpinLimit = 1e15;

// The value a real spin shows for v (its own rounding to the decimals).
double ShownReal(double v, int decimals) { return QString::number(v, 'f', decimals).toDouble(); }

}  // namespace

// A filling combo must be opened through ShowFilled, since its showPopup would run the fill again.
// Other combos open normally and null is ignored.
void OpenFilledList(QComboBox* combo) {
    if (auto* filling = dynamic_cast<TFillingCombo*>(combo)) filling->ShowFilled();
    else if (combo) combo->showPopup();
}

// Adds the trimmed value at the end of the list. Blank values and exact duplicates, compared with
// case, are ignored; once the list is full, new values are dropped and old ones stay.
void AddHistoryItem(QComboBox* combo, const std::string& value) {
    if (!combo) return;
    const QString v = Q(TrimmedText(value));
    if (v.isEmpty() || combo->count() >= kMaxHistory) return;
    if (combo->findText(v, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) return;
    // Adding the first item to an empty combo selects it and so replaces the edit text, which is
    // why the text is saved and put back.
    const QString text = combo->currentText();
    combo->addItem(v);
    combo->setEditText(text);
}

// Build comes first because Setup may look controls up by name; the closing Refresh gives the
// initial values their enabling. Page names count from 1, so method 0 becomes "TabSheet1".
TPageBinder::TPageBinder(const TPageDesc& desc) : desc_(desc), page_(new QWidget) {
    page_->setObjectName(QString("TabSheet%1").arg(desc.Method + 1));
    Build();
    if (desc_.Setup) desc_.Setup(*this);
    Refresh();
}

// Each control gets its initial value before ConnectChanges is called for it, so those values
// cause no Refresh while controls_ is still incomplete.
void TPageBinder::Build() {
    auto* form = new QFormLayout(page_);
    auto* filler = new TTitleFiller(page_, title_);
    QWidget* lastLine = nullptr;
    for (const TPageRow& row : desc_.Rows) {
        QWidget* control = nullptr;
        QString label = row.Label;
        switch (row.Kind) {
        case TRowControl::Line: control = AnyLength(new QLineEdit); break;
        case TRowControl::Combo: {
            QComboBox* c = nullptr;
            if (row.DropDown) {
                auto* f = new TFillingCombo;
                // The handler keeps a reference to the row itself, so the rows in desc_ must stay
                // in place as long as the page can call it. The button handler below depends on
                // the same.
                f->OnDropDown = [this, &row] { return row.DropDown(*this); };
                c = f;
            } else {
                c = new QComboBox;
            }
            SetEditableAnyLength(c);
            c->setInsertPolicy(QComboBox::NoInsert);
            for (const char* item : row.Items) c->addItem(item);
            // Adding items selects the first one; clearing the text makes the box start blank.
            c->setEditText(QString());
            control = c;
            break;
        }
        case TRowControl::Spin: {
            // Decimals decides the widget: above 0 the row gets a real spin, and its Min, Max and
            // Step are not used. The range is set before the value because a spin box limits
            // values to the range in force, by default 0 to 99.99 here.
            if (row.Decimals > 0) {
                auto* r = new QDoubleSpinBox;
                r->setDecimals(row.Decimals);
                r->setRange(-kRealSpinLimit, kRealSpinLimit);
                r->setValue(row.Initial);
                control = r;
                break;
            }
            auto* s = new QSpinBox;
            s->setRange(row.Min, row.Max);
            s->setSingleStep(row.Step);
            s->setValue(row.Initial);
            control = s;
            break;
        }
        case TRowControl::Check: {
            // The box carries the label itself, so the form's label is cleared to avoid showing it
            // twice. Buttons and radio groups do the same.
            control = new QCheckBox(row.Label);
            label.clear();
            break;
        }
        case TRowControl::List: {
            auto* c = new QComboBox;
            for (const char* item : row.Items) c->addItem(item);
            c->setCurrentIndex(row.Initial);
            control = c;
            break;
        }
        case TRowControl::Button: {
            auto* b = new QPushButton(row.Label);
            // A failure of the button's work is said here, before it could unwind through the button.
            if (row.Clicked)
                QObject::connect(b, &QPushButton::clicked, page_, [this, &row] { RunGuarded([&] { row.Clicked(*this); }); });
            control = b;
            label.clear();
            break;
        }
        case TRowControl::Radio: {
            auto* g = new QGroupBox(row.Label);
            auto* box = new QHBoxLayout(g);
            // Each button is registered under its own object name, while the group goes under
            // row.Control further down. Load, Store and Number find the buttons by those names, so
            // ObjectNames and Values must run parallel to Items. The first button starts checked.
            for (size_t i = 0; i < row.Items.size(); ++i) {
                auto* b = new QRadioButton(row.Items[i]);
                if (i < row.ObjectNames.size()) b->setObjectName(row.ObjectNames[i]);
                b->setChecked(i == 0);
                box->addWidget(b);
                controls_[b->objectName().toStdString()] = b;
            }
            label.clear();
            control = g;
            break;
        }
        }
        control->setObjectName(row.Control);
        // Text fields (hosts, URLs, paths) are wide enough to read what they hold.
        if (row.Kind == TRowControl::Line || row.Kind == TRowControl::Combo) control->setMinimumWidth(kTextFieldWidth);
        controls_[row.Control] = control;
        if (row.TakesTitle) control->installEventFilter(filler);
        // Each row is a line of its own (control, unit); a Beside row joins the previous line.
        QHBoxLayout* line = nullptr;
        // A Beside row with no line before it starts its own. lastLine is not changed here, so
        // several Beside rows in a row join the same line; their form label is not shown.
        if (row.Beside && lastLine) {
            line = static_cast<QHBoxLayout*>(lastLine->layout());
            // The stretch is always the last item, so inserting at count - 1 keeps it there. A
            // line of control and stretch has count 2: the new control goes in at 1 and the
            // stretch moves to 2. The suffix label below is placed the same way.
            line->insertWidget(line->count() - 1, control);
        } else {
            auto* field = new QWidget;
            line = new QHBoxLayout(field);
            line->setContentsMargins(0, 0, 0, 0);
            line->addWidget(control);
            line->addStretch();
            if (label.isEmpty()) form->addRow(field);
            else form->addRow(label, field);
            lastLine = field;
        }
        // Controls that share a line map to the same widget.
        lines_[row.Control] = lastLine;
        if (row.Suffix) line->insertWidget(line->count() - 1, new QLabel(row.Suffix));
        ConnectChanges(control);
    }
}

// The page is the context of these connections, so they end with it. A combo needs both signals,
// as typing changes the text without a selection; one pick may therefore refresh twice. A group
// box is connected through its radio buttons, which must already be inside it. Push buttons hold
// no value and get no connection.
void TPageBinder::ConnectChanges(QWidget* control) {
    auto refresh = [this] { Refresh(); };
    if (auto* check = qobject_cast<QCheckBox*>(control)) QObject::connect(check, &QCheckBox::toggled, page_, refresh);
    else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        QObject::connect(combo, &QComboBox::currentIndexChanged, page_, refresh);
        QObject::connect(combo, &QComboBox::editTextChanged, page_, refresh);
    } else if (auto* spin = qobject_cast<QSpinBox*>(control))
        QObject::connect(spin, &QSpinBox::valueChanged, page_, refresh);
    else if (auto* real = qobject_cast<QDoubleSpinBox*>(control))
        QObject::connect(real, &QDoubleSpinBox::valueChanged, page_, refresh);
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        QObject::connect(edit, &QLineEdit::textChanged, page_, refresh);
    else if (qobject_cast<QGroupBox*>(control))
        for (auto* b : control->findChildren<QRadioButton*>()) QObject::connect(b, &QRadioButton::toggled, page_, refresh);
}

// Changed may set controls itself, and their signals lead back here; refreshing_ makes such nested
// calls return at once, which prevents endless recursion. They are dropped, not queued.
void TPageBinder::Refresh() {
    if (refreshing_) return;
    refreshing_ = true;
    UpdateEnabling();
    if (desc_.Changed) desc_.Changed(*this);
    refreshing_ = false;
}

// Enabling follows only whether the named check box is ticked, not whether that box is itself
// enabled. Rows whose EnabledBy does not name a check box are left alone.
void TPageBinder::UpdateEnabling() {
    for (const TPageRow& row : desc_.Rows) {
        if (!row.EnabledBy) continue;
        auto* check = qobject_cast<QCheckBox*>(Control(row.EnabledBy));
        if (QWidget* c = Control(row.Control); c && check) c->setEnabled(check->isChecked());
    }
}

// Returns null for an unknown name. The qobject_cast calls on its result pass null through,
// whereas the static_casts in Load and Store rely on Build having made the control of that row.
QWidget* TPageBinder::Control(const char* name) const {
    const auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second;
}

TPageBinder::~TPageBinder() {
    // The page's request may end after this binder (its helper lives with the page's widget).
    if (TBackgroundRequest* request = TBackgroundRequest::Find(page_)) request->OnIdle = nullptr;
    // A list read's answer goes to this binder's page rules: it has nowhere to go now.
    StopPageListRead(*this);
}

void TPageBinder::Load(const TRecordView& given) {
    const TRecordView record = given;  // given may be this page's own record
    // A request the page's button started for the test shown so far has no place in another one.
    TBackgroundRequest::StopOn(page_);
    StopPageListRead(*this);
    // The copy above matters here: emplace first destroys what record_ holds, which may be the
    // very object given.
    record_.emplace(record);
    // Setting the controls below still fires their signals and so Refresh, which does not look at
    // this flag; Changed can therefore run while only some fields are loaded.
    loading_ = true;
    for (const TPageRow& row : desc_.Rows) {
        if (!row.Field) continue;
        const size_t f = FieldIndex(record, row.Field);
        QWidget* c = Control(row.Control);
        // Both readers are lambdas so that a field is read as text or as a number only in the
        // branch that needs it.
        const auto text = [&] { return Q(row.TextToControl ? row.TextToControl(record.GetText(f)) : record.GetText(f)); };
        const auto number = [&] { return row.ToControl ? row.ToControl(record.GetInt(f)) : record.GetInt(f); };
        switch (row.Kind) {
        case TRowControl::Line: static_cast<QLineEdit*>(c)->setText(text()); break;
        case TRowControl::Combo:
            SetComboTextBytes(static_cast<QComboBox*>(c),
                              row.TextToControl ? row.TextToControl(record.GetText(f)) : record.GetText(f));
            break;
        case TRowControl::Spin:
            // A real spin takes the field's value directly, without the row's ToControl.
            if (auto* r = qobject_cast<QDoubleSpinBox*>(c)) r->setValue(record.GetFloat(f));
            else static_cast<QSpinBox*>(c)->setValue(static_cast<int>(number()));
            break;
        case TRowControl::Check: static_cast<QCheckBox*>(c)->setChecked(number() != 0); break;
        case TRowControl::Button: break;
        case TRowControl::List: {
            auto* l = static_cast<QComboBox*>(c);
            const int64_t v = number();
            // A value without an entry, such as 5 in a list of three, selects nothing. Store skips
            // an index of -1, so the record keeps its 5.
            l->setCurrentIndex(v >= 0 && v < l->count() ? static_cast<int>(v) : -1);
            break;
        }
        case TRowControl::Radio: {
            // A stored value no button stands for leaves the buttons as they are.
            const int64_t v = number();
            for (size_t i = 0; i < row.Values.size() && i < row.ObjectNames.size(); ++i)
                if (row.Values[i] == v) static_cast<QRadioButton*>(Control(row.ObjectNames[i]))->setChecked(true);
            break;
        }
        }
    }
    // Runs after the rows, so it can build on or replace what they loaded.
    if (desc_.LoadFields) desc_.LoadFields(*this, record);
    loading_ = false;
    // With the flag cleared, the page's rules run once more over the complete set of values.
    Refresh();
}

// The counterpart of Load: rows without a field are skipped, and StoreFields runs last, so it can
// overwrite what the rows wrote.
void TPageBinder::Store(TRecordView& record) const {
    for (const TPageRow& row : desc_.Rows) {
        if (!row.Field) continue;
        const size_t f = FieldIndex(record, row.Field);
        // ToField has to undo the row's ToControl, or loading and storing an untouched page would
        // change the record.
        const auto setNumber = [&](int64_t v) { record.SetInt(f, row.ToField ? row.ToField(v) : v); };
        switch (row.Kind) {
        case TRowControl::Line:
        case TRowControl::Combo: {
            const std::string t = Text(row.Control);
            record.SetText(f, row.TextToField ? row.TextToField(t) : t);
            break;
        }
        case TRowControl::Spin:
            if (auto* r = qobject_cast<QDoubleSpinBox*>(Control(row.Control))) {
                // The spin shows the stored value rounded to its decimals: while it still shows that,
                // the stored value is kept whole.
                const double stored = record.GetFloat(f);
                // With 2 decimals a stored 0.126 is shown as 0.13; ShownReal gives 0.13 too, so
                // nothing is written and 0.126 survives. If the user sets 0.14, the values differ
                // and 0.14 is stored.
                if (r->value() != ShownReal(stored, r->decimals())) record.SetFloat(f, r->value());
                break;
            }
            setNumber(Number(row.Control));
            break;
        case TRowControl::Check: setNumber(Number(row.Control)); break;
        case TRowControl::Button: break;
        case TRowControl::List: {
            // No selection keeps the stored value.
            if (const int i = Number(row.Control); i >= 0) setNumber(i);
            break;
        }
        case TRowControl::Radio: {
            for (size_t i = 0; i < row.Values.size() && i < row.ObjectNames.size(); ++i)
                if (static_cast<QRadioButton*>(Control(row.ObjectNames[i]))->isChecked()) setNumber(row.Values[i]);
            break;
        }
        }
    }
    if (desc_.StoreFields) desc_.StoreFields(*this, record);
}

// Changes the visible controls, not the record, so the user sees the trimmed text too. Tidy runs
// afterwards and can count on it.
void TPageBinder::TrimFields() {
    for (const TPageRow& row : desc_.Rows) {
        if (!row.Trim) continue;
        if (auto* c = qobject_cast<QComboBox*>(Control(row.Control))) c->setEditText(c->currentText().trimmed());
        else if (auto* l = qobject_cast<QLineEdit*>(Control(row.Control))) l->setText(l->text().trimmed());
    }
    if (desc_.Tidy) desc_.Tidy(*this);
}

// Checks run in table order and the first that fails decides the message and the focus. Both
// outputs are untouched when the page passes, and focus is null if the check names no known
// control.
bool TPageBinder::Validate(std::string& message, QWidget*& focus) const {
    for (const TPageCheck& check : desc_.Checks) {
        if (!check.Fails(*this)) continue;
        message = check.MessageOf ? check.MessageOf(*this) : check.Message;
        focus = Control(check.Focus);
        return false;
    }
    return true;
}

// Only combos and line edits are emptied; key controls of other kinds keep their value. The first
// key control gets the focus, and AfterAdd runs last so that it can move the focus elsewhere. An
// empty combo that takes the title is filled again when the focus enters it.
void TPageBinder::ClearKeyFields() {
    for (const char* name : desc_.KeyControls) {
        if (auto* c = qobject_cast<QComboBox*>(Control(name))) c->setEditText(QString());
        else if (auto* l = qobject_cast<QLineEdit*>(Control(name))) l->clear();
    }
    if (!desc_.KeyControls.empty())
        if (QWidget* c = Control(desc_.KeyControls.front())) c->setFocus();
    if (desc_.AfterAdd) desc_.AfterAdd(*this);
}

// Gives an empty string for an unknown name or a control that holds no text. Combos are read with
// ComboTextBytes, the partner of the SetComboTextBytes call in Load.
std::string TPageBinder::Text(const char* control) const {
    QWidget* c = Control(control);
    if (auto* combo = qobject_cast<QComboBox*>(c)) return ComboTextBytes(combo);
    if (auto* line = qobject_cast<QLineEdit*>(c)) return line->text().toStdString();
    return {};
}

// A combo yields its selected index, -1 for none, not its text. Unknown names and controls without
// a number yield 0.
int TPageBinder::Number(const char* control) const {
    QWidget* c = Control(control);
    if (auto* s = qobject_cast<QSpinBox*>(c)) return s->value();
    // The clamp keeps the result within int, as the spin itself goes up to 1e15: 3e12 becomes
    // 2000000000. Halves round away from zero, so 2.5 gives 3.
    if (auto* r = qobject_cast<QDoubleSpinBox*>(c)) return static_cast<int>(std::lround(std::clamp(r->value(), -2e9, 2e9)));
    if (auto* b = qobject_cast<QCheckBox*>(c)) return b->isChecked() ? 1 : 0;
    if (auto* l = qobject_cast<QComboBox*>(c)) return l->currentIndex();
    // A radio group's widget has no value of its own, so its row is looked up by name and the
    // value paired with the checked button is returned.
    for (const TPageRow& row : desc_.Rows)
        if (row.Kind == TRowControl::Radio && std::string(row.Control) == control)
            for (size_t i = 0; i < row.Values.size() && i < row.ObjectNames.size(); ++i)
                if (static_cast<QRadioButton*>(Control(row.ObjectNames[i]))->isChecked()) return row.Values[i];
    return 0;
}

// Makes a rule for a page's AfterAdd. Only the pointer to the name is captured, so the string must
// outlive the returned function, as a literal does.
std::function<void(TPageBinder&)> FocusAfterAdd(const char* control) {
    return [control](TPageBinder& b) {
        if (QWidget* c = b.Control(control)) c->setFocus();
    };
}

}  // namespace nv::dialogs
