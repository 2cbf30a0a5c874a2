/*
 * Adjusts built method pages by control name and runs their slow work beside the window. The
 * widget helpers look controls up through the binder and do nothing when the name or the widget's
 * type does not match. Background work goes through TBackgroundRequest, addressed by page: a
 * button's request uses the page alone, a list read adds the key kListRead, so each has its own
 * busy and stop calls. A second click on a running button stops its work, while a second list read
 * replaces the first.
 */
#include "dialogs/test_properties/page_control_helpers.h"

#include <QComboBox>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "dialogs/test_properties/page_dialog_context.h"
#include "dialogs/test_subdialogs/background_request.h"
#include "front/ui/port_list_form.h"
#include "widgets/text_fields.h"

namespace nv::dialogs {

namespace {

// Serves both as the key of the list read's request and as the page property that marks its
// sources as connected.
constexpr const char* kListRead = "nvListRead";

// A combo that is not editable has no line edit, so it gives nullptr just as a missing control
// does.
QLineEdit* LineOf(const TPageBinder& b, const char* control) {
    QWidget* c = b.Control(control);
    if (auto* l = qobject_cast<QLineEdit*>(c)) return l;
    if (auto* combo = qobject_cast<QComboBox*>(c)) return combo->lineEdit();
    return nullptr;
}

}  // namespace

void MaskControl(TPageBinder& b, const char* control) {
    if (QLineEdit* l = LineOf(b, control)) l->setEchoMode(QLineEdit::Password);
}

void LimitTyping(TPageBinder& b, const char* control, int max) {
    if (QWidget* c = b.Control(control)) LimitLength(c, max);
}

QWidget* RowLabel(const TPageBinder& b, const char* control) {
    QWidget* c = b.Control(control);
    auto* form = b.Page() ? qobject_cast<QFormLayout*>(b.Page()->layout()) : nullptr;
    if (!c || !form) return nullptr;
    // The form's field is the line widget holding the control, not the control itself, hence the
    // lookup by parent.
    return form->labelForField(c->parentWidget());
}

void EnableRowLabel(const TPageBinder& b, const char* control, bool enabled) {
    if (QWidget* l = RowLabel(b, control)) l->setEnabled(enabled);
}

QLabel* NameSuffixLabel(TPageBinder& b, const char* control, const char* name) {
    QWidget* c = b.Control(control);
    if (!c || !c->parentWidget()) return nullptr;
    // The unit label is the first label after the control on its line.
    bool after = false;
    // Relies on children() listing siblings in the order they were added: labels before the
    // control are skipped.
    for (QObject* o : c->parentWidget()->children()) {
        if (o == c) after = true;
        else if (auto* l = qobject_cast<QLabel*>(o); l && after) {
            l->setObjectName(name);
            return l;
        }
    }
    return nullptr;
}

// The click handler keeps the portControl pointer, not a copy of the text, so pass a string
// literal or something that lives as long as the row.
TPageRow PortButtonRow(const char* control, const char* portControl) {
    return {.Field = nullptr, .Control = control, .Label = "...", .Kind = TRowControl::Button,
            .Clicked = [portControl](TPageBinder& b) {
                if (auto* spin = qobject_cast<QSpinBox*>(b.Control(portControl)))
                    spin->setValue(TPortListForm::SelectPort(spin->value(), b.Page()));
            },
            .Beside = true};
}

std::string TrimmedText(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    // For " ab " first is 1 and the last non-blank is 2, so 2 - 1 + 1 = 2 characters are kept.
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

void CopyRecordFields(const TRecordView& from, TRecordView& to) {
    // Fields are matched by index alone, and the shorter record ends the copy.
    for (size_t i = 0; i < from.Count() && i < to.Count(); ++i) CopyRecordField(from, to, i);
}

void RunPageRequest(TPageBinder& b, const char* buttonControl,
                    std::function<std::function<void()>(const std::function<bool()>&)> work) {
    auto* button = qobject_cast<QPushButton*>(b.Control(buttonControl));
    TBackgroundRequest& request = TBackgroundRequest::Of(b.Page());
    if (request.Busy()) {
        // Another button's click during the request is ignored: it neither stops the work nor
        // queues its own.
        if (request.Button() == button) request.Stop();
        return;
    }
    // OnIdle holds the binder by reference, so the binder must outlive the request.
    if (!work) return;
    // The page's rules give the button its state again once the request is over.
    request.OnIdle = [&b] { b.Refresh(); };
    request.Start(button, std::move(work));
}

bool PageRequestBusy(TPageBinder& b) { return TBackgroundRequest::Of(b.Page()).Busy(); }

void StopPageRequest(TPageBinder& b) { TBackgroundRequest::StopOn(b.Page()); }

}  // namespace nv::dialogs

namespace nv::dialogs {

void ReadPageListBeside(TPageBinder& b, std::initializer_list<const char*> sources,
                        std::function<std::function<void()>(const std::function<bool()>&)> work) {
    QWidget* page = b.Page();
    TBackgroundRequest& read = TBackgroundRequest::Of(page, kListRead);
    // The sources are watched from the page's first read on: a change of one drops what it reads.
    if (!page->property(kListRead).toBool()) {
        // Set once per page so that repeated reads do not stack connections; the sources of the
        // first call are therefore the ones watched, and later calls should name the same.
        page->setProperty(kListRead, true);
        const auto drop = [page] { TBackgroundRequest::StopOn(page, kListRead); };
        for (const char* name : sources) {
            QWidget* c = b.Control(name);
            // A control of the page wins over one of the same name in the dialog.
            if (!c) c = DialogControl(b, name);
            if (auto* combo = qobject_cast<QComboBox*>(c)) {
                QObject::connect(combo, &QComboBox::currentIndexChanged, &read, drop);
                // Typing in an editable combo can change its text without changing the index.
                if (combo->isEditable()) QObject::connect(combo, &QComboBox::editTextChanged, &read, drop);
            } else if (auto* line = qobject_cast<QLineEdit*>(c)) {
                QObject::connect(line, &QLineEdit::textChanged, &read, drop);
            } else if (auto* check = qobject_cast<QCheckBox*>(c)) {
                QObject::connect(check, &QCheckBox::toggled, &read, drop);
            }
        }
    }
    // The newest choice is the one the page waits for.
    read.Stop();
    // With empty work the call just drops the running read.
    if (work) read.Start(nullptr, std::move(work));
}

bool PageListReadBusy(TPageBinder& b) {
    const TBackgroundRequest* read = TBackgroundRequest::Find(b.Page(), kListRead);
    return read && read->Busy();
}

void StopPageListRead(TPageBinder& b) { TBackgroundRequest::StopOn(b.Page(), kListRead); }

}  // namespace nv::dialogs
