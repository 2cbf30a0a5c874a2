/*
 * Edits report profiles in place: a panel beside the name list shows one profile, and its widgets
 * are copied back into the same record. ShowCurrent fills the panel and keeps the row in shown_;
 * StoreCurrent is the way back. Field moves and a newly picked palette go into the profile at
 * once, while the kind, file names and ticks wait in the widgets until StoreCurrent runs. Row
 * numbers carry meaning throughout: a combo row is the kind, a list row is a flag bit or a layout
 * entry.
 */
#include "dialogs/profiles/reports_form.h"

#include "core/files/keyed_string_bound.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/base/prompt.h"
#include "core/base/product_basics.h"
#include "core/lists/palette_list.h"
#include "core/model/column_layout.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "dialogs/editor_entry.h"
#include "dialogs/profiles/palettes_form.h"
#include "widgets/screen_fit_scroll.h"
#include "widgets/text_fields.h"

namespace nv::dialogs {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Under the default policy a right click arrives as a ContextMenu event, which the form's
// eventFilter turns into the PopupFor menu.
QListWidget* CheckList(const char* name, QWidget* parent) {
    auto* l = new QListWidget(parent);
    l->setObjectName(QString::fromUtf8(name));
    l->setContextMenuPolicy(Qt::DefaultContextMenu);
    return l;
}
// Passing the list as parent appends the item. The check state has to be set explicitly, as Qt
// draws no check box for an item without one.
void AddChecked(QListWidget* list, const QString& text) {
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}
// The row must exist, since item() gives nullptr outside the list; callers loop up to count().
bool Checked(QListWidget* list, int row) { return list->item(row)->checkState() == Qt::Checked; }
void SetChecked(QListWidget* list, int row, bool on) { list->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }
}  // namespace

TRepProfWin::TRepProfWin(TReportsEditorModel& model, QWidget* parent)
    : TListEditorFrame(model, QStringLiteral("RepProfWin"), QStringLiteral("Report profiles"),
                       "profiles.htm#Reports", QStringLiteral("Report profiles"), parent),
      reports_(model) {
    SetColumns(Settings()->Misc.RPColumns);
    group_ = new QGroupBox(this);
    group_->setObjectName(QStringLiteral("ParamsGroup"));
    kind_ = new QComboBox(group_);
    kind_->setObjectName(QStringLiteral("KindCombo"));
    // The combo row is stored as the profile's kind and compared with the rk constants, so
    // ReportKindNames has to keep their order.
    for (const char* k : ReportKindNames) kind_->addItem(QString::fromUtf8(k));
    // activated fires on a user's choice and not on setCurrentIndex, so ShowCurrent can select a
    // kind without opening a dialog. The choice is still in the combo alone at this point: p->Kind
    // keeps its former value until StoreCurrent.
    connect(kind_, &QComboBox::activated, this, [this](int kind) {
        UpdateKindControls();
        if (kind == rkCompactHTML) EditButtonReportAttributes();
        if (kind == rkCustomHTML) EditReportTemplates();
    });

    headerCheck_ = new QCheckBox(QStringLiteral("Use external header"), group_);
    headerCheck_->setObjectName(QStringLiteral("HeaderCheck"));
    footerCheck_ = new QCheckBox(QStringLiteral("Use external footer"), group_);
    footerCheck_->setObjectName(QStringLiteral("FooterCheck"));
    headerEdit_ = AnyLength(new QLineEdit(group_));
    headerEdit_->setObjectName(QStringLiteral("HeaderEdit"));
    footerEdit_ = AnyLength(new QLineEdit(group_));
    footerEdit_->setObjectName(QStringLiteral("FooterEdit"));
    headerBrowse_ = new QPushButton(QStringLiteral("..."), group_);
    footerBrowse_ = new QPushButton(QStringLiteral("..."), group_);
    connect(headerBrowse_, &QPushButton::clicked, this, [this] { BrowseFile(headerEdit_); });
    connect(footerBrowse_, &QPushButton::clicked, this, [this] { BrowseFile(footerEdit_); });

    status_ = CheckList("StatusList", group_);
    // Row i stands for bit i of StatusFlags, so reordering these names would change what existing
    // profiles select.
    for (const char* s : ReportStatusNames) AddChecked(status_, QString::fromUtf8(s));
    types_ = CheckList("TypesList", group_);
    for (const char* t : TestMethodNames) AddChecked(types_, QString::fromUtf8(t));
    fields_ = CheckList("FieldsList", group_);
    fields_->setDragDropMode(QAbstractItemView::InternalMove);
    fields_->setDefaultDropAction(Qt::MoveAction);
    // A field dragged to another place moves there with its layout entry.
    connect(fields_->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                if (fillingFields_) return;
                // Qt counts the destination row before the dragged row is taken out, so a downward
                // move is one too high. Dragging row 2 below row 5 reports 6 and must end at 5;
                // dragging row 5 above row 2 reports 2, which is already right.
                if (TReportProfile* p = Shown()) TReportsEditorModel::MoveColumn(*p, start, row > start ? row - 1 : row);
            });
    for (QListWidget* l : {status_, types_, fields_}) l->installEventFilter(this);
    fieldsLabel_ = new QLabel(QStringLiteral("Include these fields to report:"), group_);

    paletteLabel_ = new QLabel(QStringLiteral("Color scheme"), group_);
    palette_ = AnyLength(new QLineEdit(group_));
    palette_->setObjectName(QStringLiteral("PaletteEdit"));
    // The profile holds a palette id and this text is just its name, so it can be changed through
    // the button but not typed.
    palette_->setReadOnly(true);
    paletteButton_ = new QPushButton(QStringLiteral("..."), group_);
    paletteButton_->setObjectName(QStringLiteral("PaletteButton"));
    connect(paletteButton_, &QPushButton::clicked, this, [this] { EditPalette(); });
    attributes_ = new QPushButton(QStringLiteral("Attributes"), group_);
    attributes_->setObjectName(QStringLiteral("AttributesButton"));
    connect(attributes_, &QPushButton::clicked, this, [this] {
        // Goes by the combo, not the stored kind, so the button fits a kind picked a moment ago.
        if (kind_->currentIndex() == rkCustomHTML) EditReportTemplates();
        else EditButtonReportAttributes();
    });
    menu_ = new QMenu(this);

    auto* grid = new QGridLayout(group_);
    grid->addWidget(new QLabel(QStringLiteral("Report type:"), group_), 0, 0);
    grid->addWidget(kind_, 0, 1);
    grid->addWidget(attributes_, 0, 2);
    grid->addWidget(headerCheck_, 1, 0);
    grid->addWidget(headerEdit_, 1, 1);
    grid->addWidget(headerBrowse_, 1, 2);
    grid->addWidget(footerCheck_, 2, 0);
    grid->addWidget(footerEdit_, 2, 1);
    grid->addWidget(footerBrowse_, 2, 2);
    grid->addWidget(paletteLabel_, 3, 0);
    grid->addWidget(palette_, 3, 1);
    grid->addWidget(paletteButton_, 3, 2);
    auto* lists = new QHBoxLayout;
    // Puts a caption above a list. An existing label can be handed in, which the field list needs
    // because UpdateKindControls later greys its caption together with the list.
    const auto column = [&lists, this](const QString& label, QWidget* list, QLabel* existing = nullptr) {
        auto* box = new QVBoxLayout;
        box->addWidget(existing ? existing : new QLabel(label, group_));
        box->addWidget(list);
        lists->addLayout(box);
    };
    column(QStringLiteral("Include these hosts to report:"), status_);
    column(QStringLiteral("Include these tests to report:"), types_);
    column({}, fields_, fieldsLabel_);
    grid->addLayout(lists, 4, 0, 1, 3);
    // The panel scrolls on a screen too small for the window, beside the names; OK, Cancel and Help stay.
    SetEditorPanel(new TScreenFitScroll(group_, this));
    resize(820, 560);
}

// The members go before the base class, so the two dialogs held by unique_ptr are deleted first
// and leave this window's child list; QWidget then does not delete them a second time.
TRepProfWin::~TRepProfWin() = default;

// The index is checked against the list on every call, so a row left over after deletions gives
// nullptr instead of an access outside the list.
TReportProfile* TRepProfWin::Shown() const {
    return shown_ >= 0 && shown_ < reports_.Count() ? reports_.List().Item(shown_) : nullptr;
}

ThtmlRepWin* TRepProfWin::CompactDialog() {
    if (!compact_) compact_ = std::make_unique<ThtmlRepWin>(this);
    return compact_.get();
}

Thtml3RepWin* TRepProfWin::TemplatesDialog() {
    if (!templates_) templates_ = std::make_unique<Thtml3RepWin>(this);
    return templates_.get();
}

// Reads the combo rather than the profile, so the controls follow a new choice before it is
// stored. ShowCurrent must therefore set the combo before calling this.
void TRepProfWin::UpdateKindControls() {
    const TReportKindControls c = ControlsOfKind(kind_->currentIndex());
    for (QWidget* w : std::initializer_list<QWidget*>{headerCheck_, footerCheck_, headerEdit_, footerEdit_,
                                                       headerBrowse_, footerBrowse_})
        w->setEnabled(c.ExternalFiles);
    for (QWidget* w : std::initializer_list<QWidget*>{paletteLabel_, palette_, paletteButton_}) w->setEnabled(c.Palette);
    fields_->setEnabled(c.Fields);
    fieldsLabel_->setEnabled(c.Fields);
    attributes_->setEnabled(c.Attributes);
}

// Blank without a profile or for a kind that uses no palette. An id that finds no palette, or a
// palette list that does not exist, gives the warning text in place of a name.
void TRepProfWin::ShowPaletteName() {
    const TReportProfile* p = Shown();
    if (!p || !ControlsOfKind(p->Kind).Palette) {
        palette_->clear();
        return;
    }
    const TPaletteRec* pal = PalettesList ? PalettesList->PaletteByID(p->PaletteID, true) : nullptr;
    palette_->setText(pal ? Q(pal->Name)
                          : QStringLiteral("Warning: The palette specified was deleted by user. Please select another one"));
}

// Both file names are checked before the first assignment, so a refusal returns false with the
// profile's fields untouched here and the focus on the offending edit. With no profile shown there
// is nothing to store, which counts as success.
bool TRepProfWin::StoreCurrent() {
    TReportProfile* p = Shown();
    if (!p) return true;
    const std::string header = TReportsEditorModel::StoredFileName(S(headerEdit_->text()));
    const std::string footer = TReportsEditorModel::StoredFileName(S(footerEdit_->text()));
    if (const int at = RefuseLongTextAt({{"The header file name", &header}, {"The footer file name", &footer}});
        at >= 0) {
        (at == 0 ? headerEdit_ : footerEdit_)->setFocus();
        return false;
    }
    p->Kind = static_cast<uint8_t>(kind_->currentIndex());
    p->UseExtHeader = headerCheck_->isChecked() ? 1 : 0;
    p->UseExtFooter = footerCheck_->isChecked() ? 1 : 0;
    p->ExtHeaderFile = header;
    p->ExtFooterFile = footer;
    // The flags are rebuilt from zero: ticks on rows 0 and 2 give 1 | 4 = 5. The cast keeps eight
    // bits, so a ninth status row would be lost without a wider type.
    p->StatusFlags = 0;
    for (int i = 0; i < status_->count(); ++i)
        if (Checked(status_, i)) p->StatusFlags |= static_cast<uint8_t>(1u << i);
    p->TestTypes = {};
    // Eight methods share a byte, lowest bit first: row 10 sets bit 2 of byte 1, which is the
    // value 4.
    for (int i = 0; i < types_->count(); ++i)
        if (Checked(types_, i)) p->TestTypes[static_cast<size_t>(i / 8)] |= static_cast<uint8_t>(1u << (i % 8));
    // Row i is written to layout entry i, which is right only while list and layout are in the
    // same order; MoveField and the rowsMoved handler keep them so. Entries past the shown ones
    // are left alone.
    for (int i = 0; i < fields_->count() && i < kReportShownColumns; ++i)
        p->Columns[static_cast<size_t>(i)].Include = Checked(fields_, i) ? 1 : 0;
    return true;
}

// shown_ is set first because Shown and ShowPaletteName depend on it. An index without a profile
// disables the panel and leaves it blank.
void TRepProfWin::ShowCurrent(int index) {
    shown_ = index;
    const TReportProfile* p = Shown();
    group_->setEnabled(p != nullptr);
    // A kind beyond the combo's entries is shown as the first one, and the next StoreCurrent then
    // writes 0.
    kind_->setCurrentIndex(p && p->Kind < kind_->count() ? p->Kind : 0);
    const bool files = p && ControlsOfKind(p->Kind).ExternalFiles;
    headerCheck_->setChecked(files && p->UseExtHeader);
    footerCheck_->setChecked(files && p->UseExtFooter);
    headerEdit_->setText(files ? Q(p->ExtHeaderFile) : QString());
    footerEdit_->setText(files ? Q(p->ExtFooterFile) : QString());
    ShowPaletteName();
    // The reverse of StoreCurrent: flags of 5 tick rows 0 and 2. Testing p first keeps the shift
    // from being reached without a profile.
    for (int i = 0; i < status_->count(); ++i) SetChecked(status_, i, p && (p->StatusFlags >> i) & 1);
    for (int i = 0; i < types_->count(); ++i) SetChecked(types_, i, p && p->TakesMethod(i));
    {
        // The view must hear of the new rows (a blocked model leaves a list shown empty), only the
        // layout must not take the refill for a move.
        fillingFields_ = true;
        fields_->clear();
        if (p)
            for (int i = 0; i < kReportShownColumns; ++i) {
                // The caption comes from the entry's field code, so rows appear in the profile's
                // own order, not in a fixed one.
                AddChecked(fields_, Q(DefaultColumnTitle(p->Columns[static_cast<size_t>(i)].Code)));
                SetChecked(fields_, i, p->Columns[static_cast<size_t>(i)].Include != 0);
            }
        fillingFields_ = false;
    }
    UpdateKindControls();
}

// Changes the ticks alone; the profile gets them with the next StoreCurrent.
void TRepProfWin::MarkAll(QListWidget* list, bool checked) {
    for (int i = 0; i < list->count(); ++i) SetChecked(list, i, checked);
}

// Here to is the final row, because the item is inserted after its old row has closed up: from 2
// to 5 ends at 5 without the correction a drag needs. Targets outside the list are ignored, such
// as -1 from moving row 0 up. The same item is put back, so its tick travels with it.
void TRepProfWin::MoveField(int from, int to) {
    TReportProfile* p = Shown();
    if (!p || from == to || from < 0 || to < 0 || from >= fields_->count() || to >= fields_->count()) return;
    fillingFields_ = true;
    QListWidgetItem* item = fields_->takeItem(from);
    fields_->insertItem(to, item);
    fields_->setCurrentRow(to);
    fillingFields_ = false;
    TReportsEditorModel::MoveColumn(*p, from, to);
}

// One menu object serves the three lists and is rebuilt on each call, so a pointer to an earlier
// action must not be kept.
QMenu* TRepProfWin::PopupFor(QListWidget* list) {
    menu_->clear();
    menu_->addAction(QStringLiteral("&Mark all"), this, [this, list] { MarkAll(list, true); });
    menu_->addAction(QStringLiteral("&Clear all"), this, [this, list] { MarkAll(list, false); });
    if (list == fields_) {
        // Without a current row the move commands would have nothing to act on, so the first field
        // is selected.
        if (fields_->currentRow() < 0 && fields_->count() > 0) fields_->setCurrentRow(0);
        const int row = fields_->currentRow();
        menu_->addSeparator();
        // The row is read when the command is triggered, not when the menu is built.
        QAction* up = menu_->addAction(QStringLiteral("Move &Up"), this, [this] {
            MoveField(fields_->currentRow(), fields_->currentRow() - 1);
        });
        QAction* down = menu_->addAction(QStringLiteral("Move &Down"), this, [this] {
            MoveField(fields_->currentRow(), fields_->currentRow() + 1);
        });
        // The ends of the list close one direction each; in an empty list row is -1 and both stay
        // disabled.
        up->setEnabled(row > 0);
        down->setEnabled(row >= 0 && row < fields_->count() - 1);
    }
    return menu_;
}

bool TRepProfWin::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu) {
        for (QListWidget* l : {status_, types_, fields_})
            if (watched == l) {
                l->setFocus();
                // The event type was tested above, which makes the cast valid. popup() returns at
                // once, and returning true keeps the event from being handled again.
                PopupFor(l)->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
                return true;
            }
    }
    return TListEditorFrame::eventFilter(watched, event);
}

void TRepProfWin::EditButtonReportAttributes() {
    Guard([this] {
        if (TReportProfile* p = Shown()) CompactDialog()->Execute(*p);
    });
}

void TRepProfWin::EditReportTemplates() {
    Guard([this] {
        if (TReportProfile* p = Shown()) TemplatesDialog()->Execute(*p);
    });
}

void TRepProfWin::EditPalette() {
    Guard([this] {
        TReportProfile* p = Shown();
        if (!p) return;
        const int id = ShowColorProfiles(p->PaletteID);
        // -1 means nothing was chosen and keeps the old id. The name is refreshed in either case,
        // as the palette itself may have been renamed or deleted meanwhile.
        if (id != -1) p->PaletteID = id;
        ShowPaletteName();
    });
}

// Only fills the edit; the path takes its stored form when StoreCurrent passes it through
// StoredFileName. Cancelling leaves the text as it was.
void TRepProfWin::BrowseFile(QLineEdit* edit) {
    Guard([this, edit] {
        OpenDialogRequest r;
        r.filter = "HTML files|*.htm; *.html|All files (*.*)|*.*";
        r.defaultExt = "htm";
        r.fileMustExist = true;
        r.initialDir = ProgramFolder();
        r.fileName = S(edit->text());
        std::string chosen;
        if (CurrentPrompt().OpenDialog(r, chosen)) edit->setText(Q(chosen));
    });
}

// An unknown id falls back to the first row, and an empty list leaves the index negative.
int TRepProfWin::Execute(int32_t profileId) {
    int index = reports_.List().IndexOfID(profileId);
    if (index < 0 && reports_.Count() > 0) index = 0;
    // Forgets the row of an earlier run, so a StoreCurrent that comes before the first ShowCurrent
    // finds no profile and cannot write old widget contents into one.
    shown_ = -1;
    if (TListEditorFrame::Execute(index, profileId == -1 ? nullptr : status_) != QDialog::Accepted) return -1;
    const int selected = SelectedIndex();
    return selected >= 0 ? reports_.List().Item(selected)->ID : -1;
}

int EditReportProfiles(int32_t profileId) {
    return RunEditorEntry(urManageReportProfiles, -1, [profileId] {
        // The model works on the global list itself, not on a copy. It is declared before the
        // window, which holds a reference to it and so has to be destroyed first.
        TReportsEditorModel model(*ReportsList, ProgramFolder() + "RepPList.lst");
        TRepProfWin win(model, QApplication::activeWindow());
        return win.Execute(profileId);
    });
}

}  // namespace nv::dialogs
