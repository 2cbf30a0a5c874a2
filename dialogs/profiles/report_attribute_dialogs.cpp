/*
 * Runs the two modal windows that edit a report profile: the compact report's attributes and the
 * custom report's HTML templates. Each fills its widgets from the caller's profile and writes back
 * only after OK, so Cancel leaves the profile as it was. In the template window a single memo
 * serves all status classes: items_ holds their texts and shownClass_ says whose text the memo
 * contains. The memo must therefore be saved into items_ before the class changes or the templates
 * are collected. Testing and the length check work on copies.
 */
#include "dialogs/profiles/report_attribute_dialogs.h"

#include "core/files/keyed_string_bound.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cerrno>
#include <filesystem>

#include "core/base/prompt.h"
#include "core/base/system_helpers.h"
#include "core/model/column_layout.h"
#include "core/settings/settings_helpers.h"
#include "dialogs/profiles/reports_editor_model.h"
#include "engine/reports/reports.h"

namespace nv::dialogs {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

QPlainTextEdit* Memo(const char* name, QWidget* parent) {
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromUtf8(name));
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    return m;
}
}  // namespace

ThtmlRepWin::ThtmlRepWin(QWidget* parent)
    : TEditorDialog(QStringLiteral("htmlRepWin"), QStringLiteral("HTML report attributes"),
                    "profiles.htm#CompactHTML", parent) {
    style_ = new QComboBox(this);
    style_->setObjectName(QStringLiteral("StyleCombo"));
    // The profile stores the combo index itself, so the order of these names decides what a saved
    // number means.
    for (const char* s : CompactLayoutNames) style_->addItem(QString::fromUtf8(s));
    field_ = new QComboBox(this);
    field_->setObjectName(QStringLiteral("FieldCombo"));
    // This entry takes index 0 and shifts the columns by one: a DisplayField of -1 shows as index
    // 0 and column 3 as index 4. Execute adds the one on loading and subtracts it on OK.
    field_->addItem(QStringLiteral("<nothing>"));
    for (int i = 0; i < kColumnCount; ++i) field_->addItem(Q(DefaultColumnTitle(i)));
    const auto spin = [this](const char* name, int low, int high) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QString::fromUtf8(name));
        // A spin box silently clamps what it is given, so a stored value outside the range is
        // shown, and after OK saved, as the nearest limit: a RefreshPeriod of 0 becomes 5.
        s->setRange(low, high);
        return s;
    };
    height_ = spin("HeightEdit", 2, 100);
    width_ = spin("WidthEdit", 2, 800);
    seconds_ = spin("SecondsEdit", 5, 3600);
    refresh_ = new QCheckBox(QStringLiteral("Include \"AutoRefresh\" option .   Refresh every "), this);
    refresh_->setObjectName(QStringLiteral("RefreshCheck"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Style"), style_);
    auto* size = new QHBoxLayout;
    size->addWidget(height_);
    size->addWidget(new QLabel(QStringLiteral("width"), this));
    size->addWidget(width_);
    form->addRow(QStringLiteral("Size of test items : height"), size);
    form->addRow(QStringLiteral("Display on each item:"), field_);
    auto* refresh = new QHBoxLayout;
    refresh->addWidget(refresh_);
    refresh->addWidget(seconds_);
    refresh->addWidget(new QLabel(QStringLiteral("seconds"), this));
    form->addRow(refresh);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(ButtonRow());
}

bool ThtmlRepWin::Execute(TReportProfile& p) {
    // Height and width both zero mean the attributes were never set. OK stores at least 2 for
    // each, so a profile accepted once is loaded from its own values from then on.
    if (p.ItemHeight != 0 || p.ItemWidth != 0) {
        // A layout number beyond the known styles shows the first style, and OK then stores that
        // one.
        style_->setCurrentIndex(p.CompactLayout < style_->count() ? p.CompactLayout : 0);
        const int field = p.DisplayField + 1;
        field_->setCurrentIndex(field >= 0 && field < field_->count() ? field : 0);
        height_->setValue(p.ItemHeight);
        width_->setValue(p.ItemWidth);
        refresh_->setChecked(p.AutoRefresh != 0);
        seconds_->setValue(p.RefreshPeriod);
    } else {
        style_->setCurrentIndex(0);
        field_->setCurrentIndex(0);
        height_->setValue(20);
        width_->setValue(40);
        refresh_->setChecked(false);
        seconds_->setValue(60);
    }
    if (exec() != QDialog::Accepted) return false;
    p.CompactLayout = static_cast<uint8_t>(style_->currentIndex());
    p.DisplayField = static_cast<int16_t>(field_->currentIndex() - 1);
    p.ItemHeight = static_cast<int16_t>(height_->value());
    p.ItemWidth = static_cast<int16_t>(width_->value());
    p.AutoRefresh = refresh_->isChecked() ? 1 : 0;
    p.RefreshPeriod = static_cast<int16_t>(seconds_->value());
    return true;
}

Thtml3RepWin::Thtml3RepWin(QWidget* parent)
    : TEditorDialog(QStringLiteral("html3RepWin"), QStringLiteral("HTML report template"), "profiles.htm#CustomHTML",
                    parent) {
    setSizeGripEnabled(true);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    header_ = Memo("HeaderMemo", pages_);
    folderTitle_ = Memo("FolderTitleMemo", pages_);
    summary_ = Memo("SummaryMemo", pages_);
    gap_ = Memo("GapMemo", pages_);
    footer_ = Memo("FooterMemo", pages_);
    auto* items = new QWidget(pages_);
    classes_ = new QListWidget(items);
    classes_->setObjectName(QStringLiteral("ClassList"));
    // Row numbers serve directly as indexes into items_, so the names must stay in the order of
    // the templates.
    for (const char* s : ReportStatusNames) classes_->addItem(QString::fromUtf8(s));
    classes_->setMaximumHeight(120);
    item_ = Memo("ItemMemo", items);
    auto* itemsLayout = new QVBoxLayout(items);
    itemsLayout->addWidget(classes_);
    itemsLayout->addWidget(item_, 1);
    // Both a user's selection and the setCurrentRow call in OnOk reach ShowClass this way.
    connect(classes_, &QListWidget::currentRowChanged, this, [this](int row) { ShowClass(row); });
    pages_->addTab(header_, QStringLiteral("Header"));
    pages_->addTab(folderTitle_, QStringLiteral("Folder title"));
    pages_->addTab(items, QStringLiteral("Test items"));
    pages_->addTab(summary_, QStringLiteral("Folder summary"));
    pages_->addTab(gap_, QStringLiteral("Gap between folders"));
    pages_->addTab(footer_, QStringLiteral("Footer"));
    test_ = new QPushButton(QStringLiteral("Test"), this);
    test_->setObjectName(QStringLiteral("TestButton"));
    connect(test_, &QPushButton::clicked, this, [this] { TryTemplates(); });
    ButtonRow()->insertWidget(0, test_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addLayout(ButtonRow());
    resize(620, 460);
}

Thtml3RepWin::~Thtml3RepWin() {
    // The name is set only once a test report was generated, so a window that never produced one
    // deletes nothing.
    if (triedFile_.empty()) return;
    // The error code overload reports a failed removal without throwing, which matters in a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove(triedFile_, ignored);
}

std::string Thtml3RepWin::TryFileName() { return ProgramFolder() + "reptmp$$.html"; }

void Thtml3RepWin::StoreTemplates(TReportProfile& p) {
    // Text typed since the last class change exists only in the memo, so it has to go into items_
    // before items_ is copied below.
    if (shownClass_ >= 0 && shownClass_ < kReportStatusGroups)
        items_[static_cast<size_t>(shownClass_)] = S(item_->toPlainText());
    p.HeaderTemplate = S(header_->toPlainText());
    p.FolderTitleTemplate = S(folderTitle_->toPlainText());
    p.FolderSummaryTemplate = S(summary_->toPlainText());
    p.GapTemplate = S(gap_->toPlainText());
    p.FooterTemplate = S(footer_->toPlainText());
    p.ItemTemplates = items_;
    // From now on Execute loads the profile's own templates, including any left blank, instead of
    // the defaults.
    p.TemplatesSet = 1;
}

void Thtml3RepWin::TryTemplates() {
    // A scratch profile with the templates as they stand in the window, reporting the whole list.
    TReportProfile scratch = shown_;
    scratch.Name = "test report";
    scratch.Kind = rkCustomHTML;
    StoreTemplates(scratch);
    const std::string file = TryFileName();
    if (!GenerateReport(0, kReportEverySubfolder, scratch, false, file)) return;
    // Noted before the viewer is started, so the file is removed with the window even when the
    // viewer fails to start.
    triedFile_ = file;
    if (!StartProgramArgs({"xdg-open", file}, {}, false)) CurrentPrompt().ShowMessage("Error : " + SystemErrorText(errno));
}

void Thtml3RepWin::ShowClass(int row) {
    // The memo is saved under the old class before shownClass_ moves on. Going from row 0 to row 2
    // stores the text in items_[0], then shows items_[2]. A row of -1 empties the memo, and
    // nothing is stored for it later.
    if (shownClass_ >= 0 && shownClass_ < kReportStatusGroups)
        items_[static_cast<size_t>(shownClass_)] = S(item_->toPlainText());
    shownClass_ = row;
    item_->setPlainText(row >= 0 && row < kReportStatusGroups ? Q(items_[static_cast<size_t>(row)]) : QString());
}

bool Thtml3RepWin::Execute(TReportProfile& p) {
    // The copy carries the profile's other fields into the scratch profiles that TryTemplates and
    // OnOk build.
    shown_ = p;
    const TCustomTemplates& d = DefaultCustomTemplates();
    // The choice is all or nothing: a profile either supplies every template or gets the whole
    // default set.
    const bool set = p.TemplatesSet != 0;
    header_->setPlainText(Q(set ? p.HeaderTemplate : d.Header));
    folderTitle_->setPlainText(Q(set ? p.FolderTitleTemplate : d.FolderTitle));
    summary_->setPlainText(Q(set ? p.FolderSummaryTemplate : d.FolderSummary));
    gap_->setPlainText(Q(set ? p.GapTemplate : d.Gap));
    footer_->setPlainText(Q(set ? p.FooterTemplate : d.Footer));
    items_ = set ? p.ItemTemplates : d.Items;
    // Nothing pending on showing: the class list shows the first class afresh.
    shownClass_ = -1;
    {
        // The signal is blocked so that the class is shown just once, by the direct call below.
        // That call is needed because a reopened window may already be on the row, and then no
        // change would be signalled.
        const QSignalBlocker block(classes_);
        classes_->setCurrentRow(classes_->currentRow() < 0 ? 0 : classes_->currentRow());
    }
    ShowClass(classes_->currentRow());
    if (exec() != QDialog::Accepted) return false;
    StoreTemplates(p);
    return true;
}

bool Thtml3RepWin::OnOk() {
    // A template longer than the list file stores is refused with the window open as it was typed and
    // the refused template shown, the focus in it.
    TReportProfile typed = shown_;
    StoreTemplates(typed);
    // The position in this list identifies the refused template, so the first five must keep the
    // order of memos below, with the item templates following in class order.
    std::vector<std::pair<std::string, const std::string*>> texts = {
        {"The header template", &typed.HeaderTemplate},
        {"The folder title template", &typed.FolderTitleTemplate},
        {"The folder summary template", &typed.FolderSummaryTemplate},
        {"The gap template", &typed.GapTemplate},
        {"The footer template", &typed.FooterTemplate}};
    for (const std::string& item : typed.ItemTemplates) texts.emplace_back("An item template", &item);
    const int at = RefuseLongTextAt(texts);
    if (at < 0) return true;
    QPlainTextEdit* const memos[] = {header_, folderTitle_, summary_, gap_, footer_};
    // Positions from 5 up are item templates: 7 selects class row 2, and the row change makes
    // ShowClass load its text. If that row is already current, the memo shows the refused text
    // anyway.
    QPlainTextEdit* field = item_;
    if (at < static_cast<int>(std::size(memos)))
        field = memos[at];
    else
        classes_->setCurrentRow(at - static_cast<int>(std::size(memos)));  // shows that class's template
    // The item memo is not a tab itself but sits inside the test items page, hence the ancestor
    // test.
    for (int i = 0; i < pages_->count(); ++i)
        if (pages_->widget(i) == field || pages_->widget(i)->isAncestorOf(field)) pages_->setCurrentIndex(i);
    field->setFocus();
    return false;
}

}  // namespace nv::dialogs
