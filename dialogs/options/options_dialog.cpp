#include "dialogs/options/options_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QGridLayout>
#include <QColor>
#include <QFrame>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/base/atomic_file.h"
#include "core/base/datetime.h"
#include "core/base/ini_file.h"
#include "dialogs/options/column_editor.h"
#include "dialogs/options/report_slots_editor.h"
#include "dialogs/test_subdialogs/background_request.h"
#include "engine/reports/reports.h"
#include "dialogs/profiles/palettes_form.h"
#include "core/base/product_basics.h"
#include "core/base/prompt.h"
#include "core/base/strings.h"
#include "core/base/system_helpers.h"
#include "core/lists/palette_list.h"
#include "core/lists/user_list.h"
#include "core/settings/settings_helpers.h"
#include "engine/actions/actions_list.h"
#include "engine/cycle/service_logon.h"
#include "engine/db/odbc_client.h"
#include "engine/logging/log_odbc.h"
#include "front/app_state.h"
#include "core/model/custom_test.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "front/main_form/main_form.h"
#include "front/ui/editor_slots.h"
#include "dialogs/options/monitor_preview.h"
#include "front/ui/port_list_form.h"
#include "platform/shell_folders.h"
#include "widgets/file_chooser.h"
#include "widgets/folder_browser.h"
#include "widgets/window_placement.h"
#include "widgets/text_fields.h"

namespace nv {
namespace {

struct TNodeDef {
    const char* Text;
    const char* Sheet;
    const char* Tab;  // the sheet's caption on its tab
    int Parent;       // -1: top level
};

const TNodeDef kNodes[kOptionsPageCount] = {
    {"Interface & Preferences", "InterfacePage", "Interface", -1},
    {"Columns", "ColumnsPage", "Columns", 0},
    {"Preferences", "PreferencesPage", "Preferences", 0},
    {"IP-Monitor", "MonitorOptPage", "IP Monitor", 0},
    {"Msg Windows", "MsgWinPage", "Msg Window", 0},
    {"Behavior", "BehaviorPage", "Behavior", -1},
    {"Startup", "StartupPage", "Startup options", -1},
    {"Service", "ServicePage", "Service", 6},
    {"Connection", "AccessNetPage", "Access method", -1},
    {"Proxy", "ProxyPage", "Proxy", 8},
    {"Log settings", "LogOptPage", "Log settings", -1},
    {"Advanced Logs", "Log2Page", "Advanced Logs", 10},
    {"HTML Colors", "HTMLPage", "HTML Colors", 10},
    {"Viewers", "ViewersPage", "Viewers", 10},
    {"Reports", "ReportsPage", "Reports", -1},
    {"Mailer settings", "MailerPage", "Mailer settings", -1},
    {"Pagers", "PagersPage", "Pagers", -1},
    {"Ping/Trace options", "PingPage", "Ping/Trace", -1},
    {"RCI", "RCIPage", "RCI", -1},
    {"Scheduler", "SchedPage", "Scheduler", -1},
    {"Miscellaneous", "MiscPage", "Misc", -1},
};

const char* const kHelpAnchors[kOptionsPageCount] = {
    "#Interface", "#Columns",   "#Preferences", "#IPMonitor",  "#MsgWin",  "#Behavior", "#Startup",
    "#Service",   "#Access",    "#Proxy",       "#Log",        "#AdvancedLog", "#HTML", "#LogViewers",
    "#Reports",   "#Mailer",    "#Pagers",      "#PingTrace",  "#rciPage", "#SchedPage", "#MiscPage"};

constexpr char kMaskedPassword[] = "******";

int gLastNode = 0;
int gLeft = 0, gTop = 0;

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

const TOptionRow* FindRow(const std::string& name) {
    for (const TOptionRow& r : OptionRows())
        if (r.Name == name) return &r;
    return nullptr;
}

std::string PaletteName(int id) {
    if (PalettesList)
        if (const TPaletteRec* p = PalettesList->PaletteByID(id, true)) return p->Name;
    return id == 0 ? kDefaultPaletteName : std::to_string(id);
}

}  // namespace

// ---- the log checks' helpers ----

std::string LogFormatExtension(int format) {
    static const char* const ext[] = {".htm", ".txt", ".dbf", ".plg"};
    return format >= 0 && format < 4 ? ext[format] : ".txt";
}

std::string LowerExtension(const std::string& name) {
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return LowerAscii(name.substr(dot));
}

std::string WithExtension(const std::string& name, const std::string& ext) {
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + ext;
    return name.substr(0, dot) + ext;
}

bool TemplateHasMacro(const std::string& templ) {
    const size_t first = templ.find('%');
    return first != std::string::npos && templ.find('%', first + 1) != std::string::npos;
}

std::string DefaultLogTemplate(const std::string& current, int method, int format) {
    const size_t slash = current.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "" : current.substr(0, slash + 1);
    return folder + (method == 2 ? "%ddmmyyyy%-log" : "%mmyyyy%-log") + LogFormatExtension(format);
}

std::string TemplateFolder(const std::string& templ) {
    const size_t slash = templ.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : templ.substr(0, slash + 1);
}

std::string TemplateInFolder(const std::string& folder, const std::string& templ) {
    const size_t slash = templ.find_last_of("/\\");
    const std::string file = slash == std::string::npos ? templ : templ.substr(slash + 1);
    if (folder.empty()) return file;
    return folder + (folder.back() == '/' ? "" : "/") + file;
}

std::string SchedulerLabelBefore(int mode) { return mode == 2 ? "every day ......................." : "every"; }

std::string SchedulerLabelAfter(int mode) { return mode == 1 ? "min" : "at"; }

bool DateFormatWorks(const std::string& format) {
    const char sep = FormatSeparatorChar(format);
    if (!sep) return false;
    TFormatSettings fs = *FormatSettings();
    fs.ShortDateFormat = format;
    fs.DateSeparator = sep;
    try {
        const TDateTime probe = EncodeDate(2001, 12, 29);
        TDateTime back = 0;
        return TryStrToDate(FormatDateTime(format, probe, fs), back, fs) && back == probe;
    } catch (const std::exception&) {
        return false;
    }
}

bool TimeFormatWorks(const std::string& format) {
    const char sep = FormatSeparatorChar(format);
    if (!sep) return false;
    TFormatSettings fs = *FormatSettings();
    fs.LongTimeFormat = format;
    fs.TimeSeparator = sep;
    try {
        TDateTime probe = 0, back = 0;
        if (!TryEncodeTime(23, 59, 59, 0, probe)) return false;
        return TryStrToTime(FormatDateTime(format, probe, fs), back, fs) && std::fabs(back - probe) < 1e-7;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- the form ----

TOptionsForm::TOptionsForm(QWidget* parent) : QDialog(parent), edit_(*Settings()) {
    ipColors_ = edit_.IPMonitor.Color;
    setObjectName("OptionsForm");
    setWindowTitle("Options");
    auto* outer = new QVBoxLayout(this);
    auto* middle = new QHBoxLayout;
    outer->addLayout(middle);
    tree_ = new QTreeWidget;
    tree_->setObjectName("AdvancedTree");
    tree_->setHeaderHidden(true);
    tree_->setMaximumWidth(200);
    for (int n = 0; n < kOptionsPageCount; ++n) {
        auto* item = kNodes[n].Parent < 0 ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(nodes_[kNodes[n].Parent]);
        item->setText(0, kNodes[n].Text);
        item->setData(0, Qt::UserRole, n);
        nodes_.push_back(item);
    }
    middle->addWidget(tree_);
    pages_ = new QTabWidget;
    pages_->setObjectName("PageControl2");
    // Twenty-one tabs: they scroll rather than squeeze, and the one under the mouse lights up.
    pages_->setUsesScrollButtons(true);
    pages_->tabBar()->setAttribute(Qt::WA_Hover);
    pages_->tabBar()->setExpanding(false);
    middle->addWidget(pages_, 1);
    for (int n = 0; n < kOptionsPageCount; ++n) {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        auto* sheet = new QWidget;
        sheet->setObjectName(kNodes[n].Sheet);
        BuildPage(n, sheet);
        scroll->setWidget(sheet);
        pages_->addTab(scroll, kNodes[n].Tab);
    }
    auto* buttons = new QHBoxLayout;
    back_ = new QPushButton("<<   Back");
    back_->setObjectName("BackBtn");
    next_ = new QPushButton("Next   >>");
    next_->setObjectName("NextBtn");
    auto* finish = new QPushButton("Save");
    finish->setObjectName("FinishBtn");
    finish->setDefault(true);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("CancelBtn");
    auto* help = new QPushButton("Help");
    help->setObjectName("HelpBtn");
    for (QPushButton* b : {back_, next_, finish, cancel, help}) buttons->addWidget(b);
    outer->addLayout(buttons);
    connect(back_, &QPushButton::clicked, this, [this] { BackClick(); });
    connect(next_, &QPushButton::clicked, this, [this] { NextClick(); });
    connect(finish, &QPushButton::clicked, this, [this] { FinishBtnClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] {
        const int page = pages_->currentIndex();
        ShowHelpTopic(HelpFile() + "::/HTML/mframe.htm#options.htm" + kHelpAnchors[std::clamp(page, 0, 20)]);
    });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!item) return;
        const int page = item->data(0, Qt::UserRole).toInt();
        if (page >= 0) pages_->setCurrentIndex(page);
        const int node = SelectedNode();
        back_->setEnabled(node > 0);
        next_->setEnabled(node < kOptionsPageCount - 1);
    });
    // A tab chosen selects the first node that shows its page.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int page) {
        const QTreeWidgetItem* current = tree_->currentItem();
        if (current && current->data(0, Qt::UserRole).toInt() == page) return;
        for (QTreeWidgetItem* node : nodes_)
            if (node->data(0, Qt::UserRole).toInt() == page) {
                tree_->setCurrentItem(node);
                return;
            }
    });
    resize(900, 560);
    PlaceKeptForRun(this, gLeft != 0 && gTop != 0 ? std::optional<QPoint>(QPoint(gLeft, gTop)) : std::nullopt);

    ConnectPreview();
    LoadPhase(TLoadPhase::Creation);
    tree_->expandAll();
    SelectNode(0);
    nodes_[0]->setExpanded(false);
}

void TOptionsForm::BuildPage(int page, QWidget* into) {
    auto* pageForm = new QFormLayout(into);
    if (page == 14) {
        // The report slots are the shared editor's controls; the rows bind them to their keys.
        reportSlots_ = new TReportSlotsEditor;
        pageForm->addRow(reportSlots_);
    }
    std::vector<QFormLayout*> subForms;
    if (page == 20) subForms = BuildMiscSubPages(pageForm);
    for (const TOptionRow& row : OptionRows()) {
        if (row.Page != page) continue;
        QFormLayout* form = row.SubPage >= 0 && static_cast<size_t>(row.SubPage) < subForms.size()
                                ? subForms[static_cast<size_t>(row.SubPage)]
                                : pageForm;
        QWidget* w = page == 14 ? reportSlots_->Control(row.Name) : nullptr;
        const std::string name = row.Name;
        auto changed = [this, name](bool byUser) { OnChanged(name, byUser); };
        if (!w) switch (row.Kind) {
        case TCtlKind::Check: {
            auto* c = new QCheckBox(Q(row.Caption));
            connect(c, &QCheckBox::clicked, this, [changed] { changed(true); });
            connect(c, &QCheckBox::toggled, this, [changed] { changed(false); });
            form->addRow(c);
            w = c;
            break;
        }
        case TCtlKind::Radio: {
            auto* box = new QGroupBox(Q(row.Caption));
            auto* lay = new QVBoxLayout(box);
            auto* group = new QButtonGroup(box);
            int id = 0;
            for (const std::string& item : RowItems(row)) {
                auto* rb = new QRadioButton(Q(item));
                lay->addWidget(rb);
                group->addButton(rb, id++);
            }
            connect(group, &QButtonGroup::idClicked, this, [changed] { changed(true); });
            connect(group, &QButtonGroup::idToggled, this, [changed](int, bool on) {
                if (on) changed(false);
            });
            radios_[name] = group;
            form->addRow(box);
            w = box;
            break;
        }
        case TCtlKind::Spin: {
            auto* s = new QSpinBox;
            s->setRange(row.Min, row.Max);
            s->setSingleStep(row.Step);
            form->addRow(Q(row.Caption), s);
            w = s;
            break;
        }
        case TCtlKind::SecondsSpin: {
            auto* s = new QDoubleSpinBox;
            s->setDecimals(2);
            s->setRange(row.Min / 1000.0, row.Max / 1000.0);
            s->setSingleStep(row.Step / 1000.0);
            form->addRow(Q(row.Caption), s);
            w = s;
            break;
        }
        case TCtlKind::Edit:
        case TCtlKind::FileEdit:
        case TCtlKind::TemplateEdit:
        case TCtlKind::Password:
        case TCtlKind::NumberEdit:
        case TCtlKind::TimeEdit: {
            auto* e = AnyLength(new QLineEdit);
            if (row.Kind == TCtlKind::Password) e->setEchoMode(QLineEdit::Password);
            if (row.Kind == TCtlKind::TimeEdit) {
                e->setInputMask("99:99;_");
                connect(e, &QLineEdit::editingFinished, this,
                        [e] { e->setText(Q(ClampHourMinute(S(e->text())))); });
            }
            if (name == "ServPswdEdit") connect(e, &QLineEdit::textEdited, this, [this] { servicePswdChanged_ = true; });
            if (row.Kind == TCtlKind::FileEdit || row.Kind == TCtlKind::TemplateEdit) {
                // The box with its chooser beside it: a file, or the folder of a name template.
                auto* holder = new QWidget;
                auto* lay = new QHBoxLayout(holder);
                lay->setContentsMargins(0, 0, 0, 0);
                QToolButton* b = nullptr;
                if (row.Kind == TCtlKind::FileEdit) {
                    b = MakeFileChooserButton(e, {row.FileFilter, row.DefaultExt}, Q(name + "Btn"));
                } else {
                    b = new QToolButton;
                    b->setObjectName(Q(name + "Btn"));
                    b->setText("...");
                    b->setToolTip("Browse");
                    connect(b, &QToolButton::clicked, this, [this, e] { ChooseTemplateFolder(e); });
                }
                lay->addWidget(e, 1);
                lay->addWidget(b);
                controls_[name + "Btn"] = b;
                form->addRow(Q(row.Caption), holder);
            } else {
                form->addRow(Q(row.Caption), e);
            }
            w = e;
            break;
        }
        case TCtlKind::List:
        case TCtlKind::TextList:
        case TCtlKind::EditCombo:
        case TCtlKind::ReportProfile:
        case TCtlKind::ActionProfile: {
            auto* c = new QComboBox;
            c->setEditable(row.Kind == TCtlKind::EditCombo);
            for (const std::string& item : RowItems(row)) c->addItem(Q(item));
            if (row.Kind == TCtlKind::ReportProfile) FillReportProfileCombo(c);
            if (row.Kind == TCtlKind::ActionProfile) FillActionProfileCombo(c);
            if (row.Kind == TCtlKind::TextList && name == "pgDevicesCombo")
                for (const std::string& d : *PagingDeviceNames()) c->addItem(Q(d));
            if (row.Conv == TConversion::FontName) c->installEventFilter(this);  // filled at its first focus
            connect(c, QOverload<int>::of(&QComboBox::activated), this, [this, c, name, kind = row.Kind](int index) {
                if (kind == TCtlKind::ReportProfile) ReportComboChosen(c, index);
                if (kind == TCtlKind::ActionProfile) ActionComboChosen(c, index);
                OnChanged(name, true);
            });
            form->addRow(Q(row.Caption), c);
            w = c;
            break;
        }
        case TCtlKind::Palette: {
            auto* holder = new QWidget;
            auto* lay = new QHBoxLayout(holder);
            lay->setContentsMargins(0, 0, 0, 0);
            auto* e = AnyLength(new QLineEdit);
            e->setReadOnly(true);
            auto* b = new QPushButton("...");
            b->setObjectName(name == "HTMLColorEdit" ? "HTMLColorBtn" : "InterfaceColorBtn");
            b->setEnabled(static_cast<bool>(ui::EditorSlots().ShowColorProfiles));
            connect(b, &QPushButton::clicked, this, [this, e] { ChoosePalette(e); });
            controls_[S(b->objectName())] = b;
            lay->addWidget(e);
            lay->addWidget(b);
            form->addRow(Q(row.Caption), holder);
            w = e;
            break;
        }
        }
        w->setObjectName(Q(name));
        controls_[name] = w;
    }
    AddExtras(page, into);
}

std::vector<QFormLayout*> TOptionsForm::BuildMiscSubPages(QFormLayout* pageForm) {
    // The list over the sub-pages: choosing an entry shows its settings.
    auto* holder = new QWidget;
    auto* row = new QVBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    miscList_ = new QListWidget;
    miscList_->setObjectName("MiscListView");

    miscPages_ = new QStackedWidget;
    miscPages_->setObjectName("MiscPageControl");
    std::vector<QFormLayout*> forms;
    for (const std::string& name : MiscSubPages()) {
        miscList_->addItem(Q(name));
        auto* sub = new QWidget;
        sub->setObjectName(Q("MiscSubPage" + std::to_string(forms.size())));
        auto* box = new QVBoxLayout(sub);
        auto* group = new QGroupBox(Q(name));
        forms.push_back(new QFormLayout(group));
        box->addWidget(group);
        box->addStretch(1);
        miscPages_->addWidget(sub);
    }
    // Above the sub-page, as high as its six entries.
    miscList_->setFixedHeight(miscList_->sizeHintForRow(0) * miscList_->count() + 2 * miscList_->frameWidth() + 4);
    row->addWidget(miscList_);
    row->addWidget(miscPages_, 1);
    pageForm->addRow(holder);
    connect(miscList_, &QListWidget::currentRowChanged, miscPages_, &QStackedWidget::setCurrentIndex);
    miscList_->setCurrentRow(0);
    controls_["MiscListView"] = miscList_;
    return forms;
}

void TOptionsForm::AddExtras(int page, QWidget* into) {
    auto* form = static_cast<QFormLayout*>(into->layout());
    switch (page) {
    case 0:
        preview_ = new dialogs::TMonitorPreview;
        form->addRow(preview_);
        controls_["MonitorPreview"] = preview_;
        break;
    case 1:
        columnEditor_ = new TColumnEditor(true);
        form->addRow(columnEditor_);
        break;
    case 2:
        controls_["CurrPageSaveChk"]->setVisible(false);
        controls_["CurrPageSaveChk"]->setEnabled(false);
        for (const char* name : {"TerminalFont", "TermFontSize"})
            controls_[name]->setToolTip("Font for Telnet client utility");
        for (const char* name : {"WindowsFont", "TerminalFont"})
            LimitLength(controls_[name], 60);
        break;
    case 3: {
        // The six grid-line boxes in one group: a row per monitor, the X boxes under "vertical" and the
        // Y boxes under "horizontal".
        auto* lines = new QGroupBox(" Number of grid lines ");
        lines->setObjectName("GridLinesGroup");
        auto* linesLay = new QGridLayout(lines);
        linesLay->addWidget(new QLabel("vertical"), 0, 1);
        linesLay->addWidget(new QLabel("horizontal"), 0, 2);
        const std::tuple<const char*, const char*, const char*> monitors[] = {
            {"TCP monitor", "RxTCPMonX", "RxTCPMonY"},
            {"UDP monitor", "RxUDPMonX", "RxUDPMonY"},
            {"ICMP monitor", "RxICMPmonX", "RxICMPMonY"}};
        int line = 1;
        for (const auto& [title, x, y] : monitors) {
            linesLay->addWidget(new QLabel(title), line, 0);
            int column = 1;
            for (const char* name : {x, y}) {
                QWidget* spin = controls_[name];
                const QFormLayout::TakeRowResult taken = form->takeRow(spin);
                if (taken.labelItem) {
                    delete taken.labelItem->widget();
                    delete taken.labelItem;
                }
                delete taken.fieldItem;  // the item only; the box moves into the group
                linesLay->addWidget(spin, line, column++);
            }
            ++line;
        }
        form->insertRow(1, lines);
        // The colour tree: three monitors with their entries, each entry one of Color_1..Color_15
        // (Color_5 has no entry and keeps its value); the 16-colour grid shows while an entry is selected.
        auto* box = new QGroupBox(" Colors ");
        auto* lay = new QHBoxLayout(box);
        auto* colorTree = new QTreeWidget;
        colorTree->setObjectName("TreeView1");
        colorTree->setHeaderHidden(true);
        const std::pair<const char*, std::vector<std::pair<const char*, int>>> groups[] = {
            {"TCP Monitor", {{"Background", 0}, {"Grid", 1}, {"In Packets", 2}, {"Out Packets", 3}}},
            {"UDP Monitor", {{"Background", 5}, {"Grid", 6}, {"In Packets", 7}, {"Out Packets", 8}, {"Error", 9}}},
            {"ICMP Monitor", {{"BackGround", 10}, {"Grid", 11}, {"In", 12}, {"Out", 13}, {"Error", 14}}}};
        for (const auto& [title, entries] : groups) {
            auto* g = new QTreeWidgetItem(colorTree, {title});
            g->setData(0, Qt::UserRole, -1);
            for (const auto& [text, index] : entries) {
                auto* entry = new QTreeWidgetItem(g, {text});
                entry->setData(0, Qt::UserRole, index);
            }
        }
        lay->addWidget(colorTree);
        auto* grid = new QWidget;
        grid->setObjectName("ColorGrid1");
        auto* gridLay = new QGridLayout(grid);
        static const Qt::GlobalColor standard[16] = {Qt::black, Qt::darkRed, Qt::darkGreen, Qt::darkYellow, Qt::darkBlue,
                                                     Qt::darkMagenta, Qt::darkCyan, Qt::gray, Qt::darkGray, Qt::red,
                                                     Qt::green, Qt::yellow, Qt::blue, Qt::magenta, Qt::cyan, Qt::white};
        auto* colorGroup = new QButtonGroup(grid);
        for (int c = 0; c < 16; ++c) {
            auto* b = new QPushButton;
            b->setCheckable(true);
            b->setFixedSize(22, 22);
            b->setStyleSheet(QString("background-color: %1").arg(QColor(standard[c]).name()));
            colorGroup->addButton(b, c);
            gridLay->addWidget(b, c / 4, c % 4);
        }
        colorGroup->setExclusive(true);
        lay->addWidget(grid);
        grid->setVisible(false);
        connect(colorTree, &QTreeWidget::currentItemChanged, this, [this, grid, colorGroup](QTreeWidgetItem* item) {
            const int index = item ? item->data(0, Qt::UserRole).toInt() : -1;
            grid->setVisible(index >= 0);
            if (index >= 0)
                if (QAbstractButton* b = colorGroup->button(edit_.IPMonitor.Color[static_cast<size_t>(index)])) b->setChecked(true);
        });
        connect(colorGroup, &QButtonGroup::idClicked, this, [this, colorTree](int c) {
            QTreeWidgetItem* item = colorTree->currentItem();
            const int index = item ? item->data(0, Qt::UserRole).toInt() : -1;
            if (index >= 0) ipColors_[static_cast<size_t>(index)] = c;
        });
        form->addRow(box);
        colorTree->expandItem(colorTree->topLevelItem(0));
        colorTree->setCurrentItem(colorTree->topLevelItem(0)->child(0));
        controls_["TreeView1"] = colorTree;
        controls_["ColorGrid1"] = grid;
        break;
    }
    case 17: {
        // Each box has its track bar; moving the bar writes its position (the timeout's times 1000).
        for (const char* box : {"Edit1", "Edit3", "Edit2", "Edit4", "Edit5"}) {
            const TOptionRow* row = FindRow(box);
            auto* bar = new QSlider(Qt::Horizontal);
            bar->setObjectName(QString("TrackBar") + (box + 4));
            bar->setRange(row->Min, row->Max);
            const bool timeout = row->Name == "Edit3";
            connect(bar, &QSlider::valueChanged, this, [this, box, timeout](int v) {
                if (!loading_) SetText(box, std::to_string(timeout ? v * 1000 : v));
            });
            form->addRow(QString::fromStdString(row->Caption), bar);
            controls_[S(bar->objectName())] = bar;
        }
        break;
    }
    case 20: {
        // The SNMP sub-page says why the option exists, read-only.
        auto* note = new QPlainTextEdit(
            "SNMP tests are mostly applied to objects of a single instance, whose identifiers end in the "
            "sub-identifier \".0\"; with the option on, \".0\" is appended to an identifier given without it. "
            "The appended \".0\" gets in the way when the instances of a table are read: turn the option off "
            "for such tests.");
        note->setObjectName("SnmpNoteMemo");
        note->setReadOnly(true);
        note->setMaximumHeight(110);
        // Below the box it explains.
        static_cast<QFormLayout*>(Control("snmpAutoSIChk")->parentWidget()->layout())->addRow(note);
        controls_["SnmpNoteMemo"] = note;
        for (auto [name, isDate] : {std::pair{"DateFormatCombo", true}, {"TimeFormatCombo", false}}) {
            auto* combo = static_cast<QComboBox*>(Control(name));
            connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [this, combo, isDate] {
                // Leaving for "Cancel" is not checked.
                if (QWidget* f = QApplication::focusWidget(); f && f->objectName() == "CancelBtn") return;
                const std::string text = Trim(S(combo->currentText()));
                combo->setCurrentText(Q(text));
                if (isDate ? DateFormatWorks(text) : TimeFormatWorks(text)) return;
                CurrentPrompt().ShowMessage(isDate ? "Incorrect date format" : "Incorrect time format");
                combo->setFocus();
            });
        }
        break;
    }
    case 7: {
        auto* note = new QPlainTextEdit(
            "These settings apply only when Norvane runs as a service (installed with the switch "
            "/installservice). The service starts under the system's own account, whose rights can be too "
            "small for some tests, such as UNC shares, the free space of shared drives or the CPU usage of "
            "remote computers. Set here a user account that holds the rights these tests need.");
        note->setObjectName("ServiceNoteMemo");
        note->setReadOnly(true);
        note->setMaximumHeight(110);
        form->insertRow(0, note);
        controls_["ServiceNoteMemo"] = note;
        break;
    }
    case 8: {
        auto* note = new QPlainTextEdit(
            "Use registry configuration: the system's own proxy settings (the http_proxy and https_proxy "
            "variables), else a direct connection.\n"
            "Direct to net: every name is resolved here and reached directly.\n"
            "Via named proxy: requests go through the proxy of the next page, except for the names of its "
            "bypass list.\n"
            "Preconfig: the system's configuration, without a start-up script or set-up file.");
        note->setObjectName("AccessNoteMemo");
        note->setReadOnly(true);
        note->setMaximumHeight(110);
        form->addRow(note);
        controls_["AccessNoteMemo"] = note;
        auto* b = new QPushButton("Proxy settings");
        b->setObjectName("ProxyBtn");
        connect(b, &QPushButton::clicked, this, [this] { NextClick(); });
        form->addRow(b);
        controls_["ProxyBtn"] = b;
        break;
    }
    case 9: {
        auto* memo = new QPlainTextEdit;
        memo->setObjectName("ProxyBypassMemo");
        std::string text;
        for (const std::string& line : *ProxyBypassList()) text += line + "\n";
        memo->setPlainText(Q(text));
        form->addRow(" Proxy bypass list  ", memo);
        auto* hint = new QLabel(" Use semicolon (;) to separate entries ");
        hint->setObjectName("ProxyBypassHint");
        form->addRow(QString(), hint);
        controls_["ProxyBypassMemo"] = memo;
        break;
    }
    case 11: {
        auto* b = new QPushButton("Test");
        b->setObjectName("odbcTestBtn");
        connect(b, &QPushButton::clicked, this, [this] { OdbcTestClick(); });
        form->addRow(b);
        controls_["odbcTestBtn"] = b;
        break;
    }
    case 12: {
        // A small HTML log, each label painted by the palette element it stands for.
        auto* panel = new QFrame;
        panel->setObjectName("ColorsPanel");
        panel->setFrameShape(QFrame::StyledPanel);
        auto* grid = new QGridLayout(panel);
        grid->setSpacing(1);
        const std::pair<const char*, int> samples[] = {
            {"Norvane Log", 11},          {"Event time   Test   Status   Reply", 12}, {"Not tested yet", 1},
            {"Good status", 2},           {"Bad status", 3},                          {"Unknown status", 4},
            {"Test in progress", 5},      {"Disabled item", 6},                       {"Awaiting master test results", 8},
            {"Out of schedule", 9},       {"Folder", 16},                             {"Monitoring started", 10}};
        int r = 0;
        for (const auto& [text, element] : samples) {
            auto* l = new QLabel(text, panel);
            l->setProperty(dialogs::kPaletteElementProperty, element);
            l->setContentsMargins(4, 1, 4, 1);
            grid->addWidget(l, r++, 0);
        }
        form->addRow(panel);
        htmlPanel_ = panel;
        controls_["ColorsPanel"] = panel;
        break;
    }
    case 13:
        controls_["PlgViewerRadio"]->setEnabled(false);
        break;
    case 14:
        for (int n = 1; n <= 6; ++n) {
            const std::string name = "RepBtn" + std::to_string(n);
            controls_[name] = reportSlots_->Control(name);
        }
        controls_["RepActBtn"] = reportSlots_->Control("RepActBtn");
        controls_["GenReportsBtn"] = reportSlots_->Control("GenReportsBtn");
        // A profile chosen in the action profiles editor may be new: every action combo lists it.
        reportSlots_->OnActionProfilesChanged = [this] { FillActionCombos(); };
        // The reports of the whole tree by the slots as shown; nothing is saved.
        reportSlots_->OnGenerate = [this] {
            const int n = GenerateFolderReports(0, reportSlots_->SlotsForGenerating(), kReportEverySubfolder, false);
            CurrentPrompt().ShowMessage(std::to_string(n) + " report(s) created");
        };
        break;
    case 15:
        for (auto [name, box] : {std::pair{"SelectSMTPPortBtn", "SMTPPortEdit1"}, {"SelectSMTPPortBtn2", "SMTPPortEdit2"}}) {
            auto* b = new QPushButton("Port list...");
            b->setObjectName(name);
            auto* port = static_cast<QSpinBox*>(Control(box));
            connect(b, &QPushButton::clicked, this, [this, port] { port->setValue(TPortListForm::SelectPort(port->value(), this)); });
            // Each button beside the port it fills, on that server's line.
            int line = -1;
            QFormLayout::ItemRole role{};
            form->getWidgetPosition(port, &line, &role);
            auto* holder = new QWidget;
            auto* both = new QHBoxLayout(holder);
            both->setContentsMargins(0, 0, 0, 0);
            form->removeWidget(port);
            both->addWidget(port);
            both->addWidget(b);
            both->addStretch(1);
            form->setWidget(line, QFormLayout::FieldRole, holder);
            controls_[name] = b;
        }
        break;
    case 19: {
        // One row per slot under the headings: the mode, the label before the boxes, the interval or the
        // day, the label after them, the time, and the action profile with its button. Which of them
        // show, and what the labels read, follows the mode (ShowSchedulerSlot).
        auto* schedSlots = new QWidget;
        schedSlots->setObjectName("SchedSlots");
        auto* grid = new QGridLayout(schedSlots);
        grid->addWidget(new QLabel("Schedule"), 0, 0);
        grid->addWidget(new QLabel("Execute action profile"), 0, 5, 1, 2);
        const auto take = [form](QWidget* field) {
            const QFormLayout::TakeRowResult taken = form->takeRow(field);
            if (taken.labelItem) {
                delete taken.labelItem->widget();
                delete taken.labelItem;
            }
            delete taken.fieldItem;
            return field;
        };
        for (int n = 1; n <= 5; ++n) {
            const std::string k = std::to_string(n);
            const std::string name = "SAlertBtn" + k;
            auto* b = new QPushButton("Action profiles...");
            b->setObjectName(Q(name));
            b->setEnabled(static_cast<bool>(ui::EditorSlots().EditActionProfilesById));
            auto* combo = static_cast<QComboBox*>(Control("SchedActions" + k));
            connect(b, &QPushButton::clicked, this, [this, combo] {
                if (ChooseActionProfile(combo)) FillActionCombos();
            });
            controls_[name] = b;
            auto* before = new QLabel;
            before->setObjectName(Q("SchedEveryLabel" + k));
            auto* after = new QLabel;
            after->setObjectName(Q("SchedAtLabel" + k));
            controls_[S(before->objectName())] = before;
            controls_[S(after->objectName())] = after;
            // The interval (regular) and the day (weekly and later) never show together: one place.
            auto* between = new QWidget;
            auto* betweenLay = new QHBoxLayout(between);
            betweenLay->setContentsMargins(0, 0, 0, 0);
            betweenLay->addWidget(take(Control("SchedInterval" + k)));
            betweenLay->addWidget(take(Control("Sched" + k + "Day")));
            betweenLay->addStretch();
            QWidget* time = take(Control("SchedTime" + k));
            time->setMinimumWidth(time->fontMetrics().horizontalAdvance("00:00") + 16);
            grid->addWidget(take(Control("sch" + k + "Combo")), n, 0);
            grid->addWidget(before, n, 1);
            grid->addWidget(between, n, 2);
            grid->addWidget(after, n, 3);
            grid->addWidget(time, n, 4);
            // The profile's name may be long: the row stays within the page.
            combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            combo->setMinimumContentsLength(6);
            grid->addWidget(take(combo), n, 5);
            grid->addWidget(b, n, 6);
        }
        grid->setColumnStretch(5, 1);
        form->addRow(schedSlots);
        break;
    }
    case 18: {
        auto* b = new QPushButton("User profiles...");
        b->setObjectName("UsersBtn");
        b->setToolTip("User profiles");
        connect(b, &QPushButton::clicked, this, [] {
            if (const auto& edit = ui::EditorSlots().EditUsers) edit(-1);
        });
        form->addRow(b);
        controls_["UsersBtn"] = b;
        break;
    }
    default: break;
    }
}

QWidget* TOptionsForm::Control(const std::string& name) const {
    auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second;
}

TCtlValue TOptionsForm::Value(const TOptionRow& row) const {
    TCtlValue v;
    QWidget* w = Control(row.Name);
    switch (row.Kind) {
    case TCtlKind::Check: v.Number = static_cast<QCheckBox*>(w)->isChecked() ? 1 : 0; break;
    case TCtlKind::Radio: v.Number = std::max(0, radios_.at(row.Name)->checkedId()); break;
    case TCtlKind::Spin: v.Number = static_cast<QSpinBox*>(w)->value(); break;
    case TCtlKind::SecondsSpin:
        v.Number = static_cast<int>(std::lround(static_cast<QDoubleSpinBox*>(w)->value() * 1000.0));
        break;
    case TCtlKind::List: v.Number = std::max(0, static_cast<QComboBox*>(w)->currentIndex()); break;
    case TCtlKind::TextList: {
        auto* c = static_cast<QComboBox*>(w);
        // An entry left as loaded keeps the stored text, even one the list does not hold.
        if (textListLoaded_.count(row.Name) && textListLoaded_.at(row.Name) == c->currentIndex())
            v.Text = textListStored_.at(row.Name);
        else v.Text = S(c->currentText());
        break;
    }
    case TCtlKind::EditCombo: v.Text = S(static_cast<QComboBox*>(w)->currentText()); break;
    case TCtlKind::ReportProfile:
    case TCtlKind::ActionProfile: v.Number = static_cast<QComboBox*>(w)->property("id").toInt(); break;
    case TCtlKind::Palette: v.Number = w->property("id").toInt(); break;
    default: v.Text = S(static_cast<QLineEdit*>(w)->text()); break;
    }
    return v;
}

void TOptionsForm::SetValue(const TOptionRow& row, const TCtlValue& v) {
    QWidget* w = Control(row.Name);
    switch (row.Kind) {
    case TCtlKind::Check: static_cast<QCheckBox*>(w)->setChecked(v.Number != 0); break;
    case TCtlKind::Radio:
        if (QAbstractButton* b = radios_.at(row.Name)->button(v.Number)) b->setChecked(true);
        break;
    case TCtlKind::Spin: static_cast<QSpinBox*>(w)->setValue(v.Number); break;
    case TCtlKind::SecondsSpin: static_cast<QDoubleSpinBox*>(w)->setValue(v.Number / 1000.0); break;
    case TCtlKind::List: static_cast<QComboBox*>(w)->setCurrentIndex(v.Number); break;
    case TCtlKind::TextList: {
        auto* c = static_cast<QComboBox*>(w);
        const int i = std::max(0, c->findText(Q(v.Text)));
        c->setCurrentIndex(i);
        textListLoaded_[row.Name] = i;
        textListStored_[row.Name] = v.Text;
        break;
    }
    case TCtlKind::EditCombo: static_cast<QComboBox*>(w)->setCurrentText(Q(v.Text)); break;
    case TCtlKind::ReportProfile:
    case TCtlKind::ActionProfile: SelectComboId(static_cast<QComboBox*>(w), v.Number); break;
    case TCtlKind::Palette:
        w->setProperty("id", v.Number);
        static_cast<QLineEdit*>(w)->setText(Q(PaletteName(v.Number)));
        break;
    default: static_cast<QLineEdit*>(w)->setText(Q(v.Text)); break;
    }
}

void TOptionsForm::LoadPhase(TLoadPhase phase) {
    loading_ = true;
    for (const TOptionRow& row : OptionRows()) {
        if (row.Phase != phase) continue;
        TCtlValue v = ToControl(row, edit_);
        if (row.Name == "ServPswdEdit") {
            servicePswdChanged_ = false;
            if (!v.Text.empty()) v.Text = kMaskedPassword;
        }
        // A day list's entries depend on its row's mode.
        if (row.Page == 19 && row.Name.size() > 5 && row.Name.substr(row.Name.size() - 3) == "Day") {
            const int n = row.Name[5] - '0';
            FillDayList(n, edit_.Scheduler.Slot[static_cast<size_t>(n - 1)].Mode);
        }
        SetValue(row, v);
        if (row.Kind == TCtlKind::NumberEdit)
            if (auto* bar = qobject_cast<QSlider*>(Control("TrackBar" + row.Name.substr(4)))) {
                const int n = ToControl(row, edit_).Number;
                bar->setValue(row.Name == "Edit3" ? static_cast<int>(std::lround(n / 1000.0)) : n);
            }
    }
    if (phase == TLoadPhase::Activation) {
        columnEditor_->Model().Load(edit_);
        columnEditor_->ShowModel();
        serviceUserLoaded_ = edit_.Service.User;
        serviceLogonLoaded_ = edit_.Service.Logon;
        // Both stored server names are offered in both address boxes.
        for (const char* box : {"SMTPServerCombo1", "SMTPServerCombo2"}) {
            auto* c = static_cast<QComboBox*>(Control(box));
            const QString shown = c->currentText();
            for (const auto& account : edit_.SMTP.Account)
                if (!account.Server.empty() && c->findText(Q(account.Server)) < 0) c->addItem(Q(account.Server));
            c->setCurrentText(shown);
        }
        FillDataSources(ServiceMode || edit_.Misc.ODBC_UseSystemDSN);
        for (int n = 1; n <= 5; ++n)
            ShowSchedulerSlot(n, edit_.Scheduler.Slot[static_cast<size_t>(n - 1)].Mode, false);
    }
    loading_ = false;
    if (phase == TLoadPhase::Creation) {
        PaintHtmlPanel();
        // The preview starts as the main window's list looks: its palette's background and text colour.
        if (preview_)
            preview_->SetPalette(PaletteOrDefaultById(Control("InterfaceColorEdit")->property("id").toInt()), 11);
    }
    UpdatePreview();
    ApplyEnablingRules();
    // A stored plug-in format is refused at loading as well.
    if (phase == TLoadPhase::Activation && RadioValue("LogFormatRadio") == 3) OnChanged("LogFormatRadio", true);
}

void TOptionsForm::LoadActivationPhase() {
    if (activated_) return;
    activated_ = true;
    LoadPhase(TLoadPhase::Activation);
    tree_->setFocus();
}

void TOptionsForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    LoadActivationPhase();
}

bool TOptionsForm::eventFilter(QObject* watched, QEvent* e) {
    // A font list is filled when it first gets the focus; until then it holds the stored name only.
    if (e->type() == QEvent::FocusIn)
        if (auto* c = qobject_cast<QComboBox*>(watched); c && c->count() < 2) {
            const QString current = c->currentText();
            // Listing the system's fonts can take a moment: say so in the box meanwhile.
            c->setEditText("Retrieving system fonts..");
            c->repaint();
            c->clear();
            c->addItems(QFontDatabase::families());
            c->setCurrentText(current);
        }
    return QDialog::eventFilter(watched, e);
}

void TOptionsForm::keyReleaseEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        const int page = pages_->currentIndex();
        ShowHelpTopic(HelpFile() + "::/HTML/mframe.htm#options.htm" + kHelpAnchors[std::clamp(page, 0, 20)]);
    }
    QDialog::keyReleaseEvent(e);
}

void TOptionsForm::FillActionCombos() {
    FillActionProfileCombo(static_cast<QComboBox*>(Control("ReportActionCombo")));
    for (int n = 1; n <= 5; ++n) FillActionProfileCombo(static_cast<QComboBox*>(Control("SchedActions" + std::to_string(n))));
}

void TOptionsForm::ChoosePalette(QLineEdit* nameBox) {
    const auto& show = ui::EditorSlots().ShowColorProfiles;
    if (!show) return;
    const int32_t current = nameBox->property("id").toInt();
    const int chosen = show(current);
    if (chosen < 0 || chosen == current) return;
    nameBox->setProperty("id", chosen);
    nameBox->setText(Q(PaletteName(chosen)));
    if (nameBox == Control("HTMLColorEdit")) PaintHtmlPanel();
    // A palette chosen here draws the list's text in its good-status colour.
    if (nameBox == Control("InterfaceColorEdit") && preview_) preview_->SetPalette(PaletteOrDefaultById(chosen), 2);
}

void TOptionsForm::ConnectPreview() {
    // The style and the grid of page 0 and the font of page 2 show at once.
    for (QAbstractButton* b : radios_.at("MonitorStyleRadio")->buttons())
        connect(b, &QAbstractButton::toggled, this, [this] { UpdatePreview(); });
    connect(static_cast<QCheckBox*>(Control("ShowGridChk")), &QCheckBox::toggled, this, [this] { UpdatePreview(); });
    connect(static_cast<QComboBox*>(Control("WindowsFont")), &QComboBox::currentTextChanged, this,
            [this] { UpdatePreview(); });
    connect(static_cast<QSpinBox*>(Control("WinFontSize")), &QSpinBox::valueChanged, this, [this] { UpdatePreview(); });
}

void TOptionsForm::UpdatePreview() {
    if (!preview_) return;
    preview_->SetStyle(std::max(0, RadioValue("MonitorStyleRadio")));
    preview_->SetGrid(Checked("ShowGridChk"));
    preview_->SetFontNameSize(Control("WindowsFont") ? static_cast<QComboBox*>(Control("WindowsFont"))->currentText() : QString(),
                              static_cast<QSpinBox*>(Control("WinFontSize"))->value());
}

TPaletteRec TOptionsForm::PaletteOrDefaultById(int32_t id) const {
    const TPaletteRec* p = PalettesList ? PalettesList->PaletteByID(id, true) : nullptr;
    return p ? *p : DefaultPalette();
}

void TOptionsForm::PaintHtmlPanel() {
    if (!htmlPanel_) return;
    const int32_t id = Control("HTMLColorEdit")->property("id").toInt();
    const TPaletteRec* p = PalettesList ? PalettesList->PaletteByID(id, true) : nullptr;
    dialogs::ApplyPaletteToPanel(p ? *p : DefaultPalette(), htmlPanel_);
}

void TOptionsForm::OdbcTestClick() {
    TBackgroundRequest& request = TBackgroundRequest::Of(this);
    // The button reads "Stop" while the database is asked: a click then drops the try.
    if (request.Busy()) return request.Stop();
    std::string source, user, password, sql;
    int timeoutS = 0;
    try {
        LoadOdbc();
        // The macros of the list's first test, or of a Ping test made for the purpose.
        std::unique_ptr<TCustomTest> own;
        const TCustomTest* test = nullptr;
        if (TMainForm* main = MainForm(); main && main->Tests().Count() > 0) test = main->Tests().GetTest(0);
        if (!test) {
            own = CreateTestByMethod(0);
            test = own.get();
        }
        // Values put into the statement are quoted as the ODBC log quotes them.
        sql = Trim(ExpandOdbcLogQuery(Text("odbcSQLEdit"), *test));
        source = Trim(Text("odbcSourceEdit"));
        user = Text("odbcUserEdit");
        password = Text("odbcPswdEdit");
        timeoutS = Value(*FindRow("odbcTimeoutEdit")).Number;
    } catch (const std::exception& e) {
        CurrentPrompt().ShowMessage(std::string("Error: Cannot execute SQL query. ") + e.what());
        return;
    }
    // The worker has copies only; the outcome shows in the main thread while the dialog is open and
    // the try was not stopped.
    request.Start(qobject_cast<QPushButton*>(Control("odbcTestBtn")), [=](const TBackgroundRequest::TStopped&) {
        std::string message;
        try {
            std::string diagnostics;
            const int16_t rc = OdbcExecute(source, user, password, sql, timeoutS, diagnostics);
            message = rc == 0 ? std::string("Query executed")
                              : "Return code: " + std::to_string(rc) + "\r\n" + diagnostics;
        } catch (const std::exception& e) {
            message = std::string("Error: Cannot execute SQL query. ") + e.what();
        }
        return TBackgroundRequest::TDelivery([message] { CurrentPrompt().ShowMessage(message); });
    });
}

bool TOptionsForm::OdbcTestBusy() const {
    const TBackgroundRequest* request = TBackgroundRequest::Find(const_cast<TOptionsForm*>(this));
    return request && request->Busy();
}

int TOptionsForm::RadioValue(const std::string& name) const {
    auto it = radios_.find(name);
    return it == radios_.end() ? -1 : it->second->checkedId();
}

std::string TOptionsForm::Text(const std::string& name) const {
    const TOptionRow* row = FindRow(name);
    return row ? Value(*row).Text : std::string();
}

void TOptionsForm::SetText(const std::string& name, const std::string& text) {
    QWidget* w = Control(name);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(Q(text));
    else if (auto* c = qobject_cast<QComboBox*>(w)) c->setCurrentText(Q(text));
}

bool TOptionsForm::Checked(const std::string& name) const {
    auto* c = qobject_cast<QCheckBox*>(Control(name));
    return c && c->isChecked();
}

void TOptionsForm::ApplyEnablingRules() {
    for (const TOptionRow& row : OptionRows()) {
        if (row.EnabledBy.empty()) continue;
        const TOptionRow* by = FindRow(row.EnabledBy);
        const int v = by ? Value(*by).Number : 0;
        const bool on = v >= 0 && v < 32 && ((row.EnabledMask >> v) & 1u);
        Control(row.Name)->setEnabled(on);
        // A box's chooser goes with the box.
        if (QWidget* chooser = Control(row.Name + "Btn")) chooser->setEnabled(on);
    }
    // The operators editor belongs to the enabled interface.
    if (QWidget* users = Control("UsersBtn")) users->setEnabled(Checked("RCIChk") && ui::EditorSlots().EditUsers);
    // The over-limit choice needs the log on and a size limit.
    const int method = RadioValue("LogFileRadio");
    Control("LogOverRadio")->setEnabled(method != 3 && RadioValue("LogSizeRadio") == 0);
    Control("LogMaxSizeEdit")->setEnabled(method != 3 && RadioValue("LogSizeRadio") == 0);
}

void TOptionsForm::OnChanged(const std::string& name, bool byUser) {
    if (loading_) return;
    if (byUser && name == "LogFormatRadio" && RadioValue("LogFormatRadio") == 3) {
        CurrentPrompt().ShowMessage("Sorry, plug-ins not implemented in this version");
        radios_.at("LogFormatRadio")->button(2)->setChecked(true);
    }
    if (byUser && name == "LogFileRadio") {
        const int method = RadioValue("LogFileRadio");
        if (method == 1 || method == 2)
            SetText("DirectoryEdit1", DefaultLogTemplate(Text("DirectoryEdit1"), method, RadioValue("LogFormatRadio")));
    }
    if (byUser && name == "OdbcDsnRadio") {
        const bool system = RadioValue("OdbcDsnRadio") == 1;
        if (ServiceMode && !system && edit_.Misc.ODBC_UseSystemDSN)
            CurrentPrompt().ShowMessage("This option has effect when Norvane started as regular application.\r\nIn "
                                        "service mode \"System DSN\" will be used.");
        FillDataSources(ServiceMode || system);
    }
    if (byUser && name == "StoreStatChk")
        static_cast<QCheckBox*>(Control("StoreIterationsChk"))->setChecked(Checked("StoreStatChk"));
    if (byUser && name.size() == 9 && name.rfind("sch", 0) == 0 && name.substr(4) == "Combo") {
        const int n = name[3] - '0';
        ShowSchedulerSlot(n, static_cast<QComboBox*>(Control(name))->currentIndex(), true);
    }
    ApplyEnablingRules();
}

void TOptionsForm::ChooseTemplateFolder(QLineEdit* edit) {
    const std::string templ = S(edit->text());
    TBrowseForFolder browser(this);
    const std::string folder = TemplateFolder(templ);
    browser.FolderName = folder.empty() ? ProgramFolder() : folder;
    if (browser.Execute()) edit->setText(Q(TemplateInFolder(browser.FolderName, templ)));
}

void TOptionsForm::FillDataSources(bool system) {
    auto* combo = static_cast<QComboBox*>(Control("odbcSourceEdit"));
    const QString shown = combo->currentText();
    std::vector<std::string> names;
    GetOdbcDataSources(names, system);
    combo->clear();
    for (const std::string& n : names) combo->addItem(Q(n));
    combo->setCurrentText(shown);
}

void TOptionsForm::FillDayList(int n, int mode) {
    auto* days = static_cast<QComboBox*>(Control("Sched" + std::to_string(n) + "Day"));
    days->clear();
    if (mode == 3) {
        const QLocale locale;
        days->addItem(locale.dayName(7));  // Sunday first
        for (int d = 1; d <= 6; ++d) days->addItem(locale.dayName(d));
    } else {
        for (int d = 1; d <= 30; ++d) {
            const char* suffix = (d % 10 == 1 && d != 11) ? "st" : (d % 10 == 2 && d != 12) ? "nd"
                                 : (d % 10 == 3 && d != 13) ? "rd" : "th";
            days->addItem(QString::number(d) + suffix);
        }
    }
}

void TOptionsForm::ShowSchedulerSlot(int n, int mode, bool afterChange) {
    const std::string s = std::to_string(n);
    Control("SchedInterval" + s)->setVisible(mode == 1);
    Control("SchedTime" + s)->setVisible(mode >= 2);
    Control("Sched" + s + "Day")->setVisible(mode >= 3);
    auto* before = static_cast<QLabel*>(Control("SchedEveryLabel" + s));
    auto* after = static_cast<QLabel*>(Control("SchedAtLabel" + s));
    before->setText(Q(SchedulerLabelBefore(mode)));
    after->setText(Q(SchedulerLabelAfter(mode)));
    before->setVisible(mode != 0);
    after->setVisible(mode != 0);
    if (afterChange) {
        FillDayList(n, mode);
        static_cast<QComboBox*>(Control("Sched" + s + "Day"))->setCurrentIndex(0);
    }
}

void TOptionsForm::SelectNode(int node) {
    if (node < 0 || node >= kOptionsPageCount) return;
    tree_->setCurrentItem(nodes_[static_cast<size_t>(node)]);
}

int TOptionsForm::SelectedNode() const {
    QTreeWidgetItem* item = tree_->currentItem();
    auto it = std::find(nodes_.begin(), nodes_.end(), item);
    return it == nodes_.end() ? -1 : static_cast<int>(it - nodes_.begin());
}

void TOptionsForm::BackClick() {
    SelectNode(SelectedNode() - 1);
    tree_->setFocus();
}

void TOptionsForm::NextClick() {
    SelectNode(SelectedNode() + 1);
    tree_->setFocus();
}

std::optional<TSaveRefusal> TOptionsForm::CheckPages() {
    ResetODBCLogErrors();
    auto trimmed = [this](const std::string& name) {
        const std::string t = Trim(Text(name));
        SetText(name, t);
        return t;
    };
    // Viewers: the last empty external command is focused.
    std::string emptyViewer;
    for (auto [radio, edit] : {std::pair{"TextViewerRadio", "TextViewerCmdEdit"}, {"HTMLViewerRadio", "HTMLViewerCmdEdit"},
                               {"DBFViewerRadio", "DBFViewerCmdEdit"}})
        if (RadioValue(radio) == 2 && Trim(Text(edit)).empty()) emptyViewer = edit;
    if (!emptyViewer.empty()) return TSaveRefusal{"Please, specify command line to launch external viewer", 13, emptyViewer};
    // Log settings.
    const std::string file = trimmed("LogFileEdit");
    const int method = RadioValue("LogFileRadio");
    const std::string ext = LogFormatExtension(RadioValue("LogFormatRadio"));
    const std::string extWarning = "Warning: Log file extension (%s) doesn`t match the log type selected\rExtension will be changed";
    auto warnExtension = [&](const std::string& box, const std::string& name) {
        const std::string has = LowerExtension(name);
        if (has == ext) return;
        std::string text = extWarning;
        text.replace(text.find("%s"), 2, has);
        CurrentPrompt().ShowMessage(text);
        SetText(box, WithExtension(name, ext));
    };
    if (method == 0) {
        if (file.empty()) return TSaveRefusal{"Please, specify log file", 10, "LogFileEdit"};
        warnExtension("LogFileEdit", file);
    } else if (method == 1 || method == 2) {
        const std::string templ = Text("DirectoryEdit1");
        if (!TemplateHasMacro(templ)) {
            SetText("DirectoryEdit1", DefaultLogTemplate(templ, method, RadioValue("LogFormatRadio")));
            return TSaveRefusal{"Warning: Incorrect log name template specified. To have log file name changed "
                                "automatically, an appropriate date macro must appear in the template (e.g. "
                                "\"%ddmmyy%.txt\" or \"%MMYYYY%.HTM\"",
                                10, "DirectoryEdit1"};
        }
        warnExtension("DirectoryEdit1", templ);
    }
    // Advanced logs.
    if (Checked("ODBClogChk")) {
        if (trimmed("odbcSourceEdit").empty()) return TSaveRefusal{"Please, specify ODBC data source", 11, "odbcSourceEdit"};
        if (trimmed("odbcSQLEdit").empty())
            return TSaveRefusal{"Please, provide SQL query to insert data into log", 11, "odbcSQLEdit"};
    }
    if (RadioValue("SysLogRadio") == 1 && trimmed("SyslogFileEdit").empty())
        return TSaveRefusal{"Please, specify a log file name", 11, "SyslogFileEdit"};
    // Service.
    if (trimmed("ServUserEdit").empty() && RadioValue("ServAccountRadio") == 1)
        return TSaveRefusal{"Please, specify user name", 7, "ServUserEdit"};
    // Reports: the action profile wins over the lowest failing slot.
    const TReportSlotsCheck reports = reportSlots_->CheckSlots();
    if (reports.Failed())
        return TSaveRefusal{reports.MissingAction ? "Please, select action profile to execute" : "Please, specify report file name",
                            14, reports.Focus()};
    // Ping/Trace: every box must hold a number before anything is copied.
    for (const TOptionRow& row : OptionRows()) {
        if (row.Kind != TCtlKind::NumberEdit) continue;
        const std::string t = Trim(Text(row.Name));
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(t.c_str(), &end, 10);
        if (t.empty() || *end || errno || v > 2147483647L || v < -2147483647L)
            return TSaveRefusal{"Please, specify a number", 17, row.Name};
    }
    // Mailer: an empty primary server is only a warning.
    if (trimmed("SMTPServerCombo1").empty()) CurrentPrompt().ShowMessage("Please, specify SMTP server");
    trimmed("SMTPServerCombo2");
    return std::nullopt;
}

TSettings TOptionsForm::CollectSettings() {
    TSettings s = edit_;
    for (const TOptionRow& row : OptionRows()) {
        if (row.Name == "ServPswdEdit" && !servicePswdChanged_) continue;
        FromControl(row, Value(row), s);
    }
    if (activated_) columnEditor_->Model().Save(s);
    for (size_t i = 0; i < ipColors_.size(); ++i) s.IPMonitor.Color[i] = ipColors_[i];
    auto separator = [](const std::string& format, int fallback) {
        for (char c : format)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ') return static_cast<int>(static_cast<unsigned char>(c));
        return fallback;
    };
    if (s.FixedFormats.FixedDateFormat != edit_.FixedFormats.FixedDateFormat)
        s.FixedFormats.DateSeparator = separator(s.FixedFormats.FixedDateFormat, s.FixedFormats.DateSeparator);
    if (s.FixedFormats.FixedTimeFormat != edit_.FixedFormats.FixedTimeFormat)
        s.FixedFormats.TimeSeparator = separator(s.FixedFormats.FixedTimeFormat, s.FixedFormats.TimeSeparator);
    return s;
}

bool TOptionsForm::FinishBtnClick() {
    // A Test still waiting is dropped first: its message would come after the dialog's own.
    TBackgroundRequest::StopOn(this);
    if (auto refusal = CheckPages()) {
        if (!refusal->Message.empty()) CurrentPrompt().ShowMessage(refusal->Message);
        SelectNode(refusal->Node);
        if (QWidget* w = Control(refusal->Focus)) w->setFocus();
        return false;
    }
    TSettings s = CollectSettings();
    // The settings file first: when it cannot be written nothing of the dialog takes effect (neither
    // the settings nor the proxy bypass list) and the dialog stays open with what the operator entered.
    try {
        SaveSettings(s);
    } catch (const std::exception& e) {
        CurrentPrompt().ShowMessage(e.what());
        return false;
    }
    // The proxy bypass list: its file failing is reported and saving goes on.
    if (auto* memo = qobject_cast<QPlainTextEdit*>(Control("ProxyBypassMemo"))) {
        std::vector<std::string> lines;
        for (const QString& line : memo->toPlainText().split('\n', Qt::SkipEmptyParts)) lines.push_back(S(line));
        if (lines != *ProxyBypassList()) {
            SetProxyBypassList(lines);
            std::string bytes;
            for (const std::string& l : lines) bytes += l + "\r\n";
            try {
                WriteFileAtomic(ProgramFolder() + "prbypass.lst", bytes);
            } catch (const std::exception&) {
                CurrentPrompt().ShowMessage("Error: cannot save file \"prbypass.lst\"");
            }
        }
    }
    if (s.FixedFormats.UseFixedFormats && (s.FixedFormats.FixedDateFormat != FormatSettings()->ShortDateFormat ||
                                           s.FixedFormats.FixedTimeFormat != FormatSettings()->LongTimeFormat))
        CurrentPrompt().ShowMessage("In order to apply changes to the Date && Time formats, Norvane must be restarted");
    accept();
    WorkAfterSave(s);
    return true;
}

void TOptionsForm::WorkAfterSave(const TSettings& s) {
    TMainForm* main = MainForm();
    // The main window's look follows at once, without a restart.
    if (main) {
        main->SetStayOnTop(s.Environ.StayFormTop);
        main->SetTrayAnimation(s.Environ.AnimateIcon);
    }
    UpdateStartupLink();
    if (main) main->ShowTrayIcon(s.Environ.MinToTray);
    if (main) main->ApplySettings(columnEditor_->Model().Changed);
    if (ServiceMode) {
        if (!s.Service.Logon) SetServiceLogonToken(std::nullopt);
        else if (!ServiceLogonToken() || servicePswdChanged_ || s.Service.User != serviceUserLoaded_)
            TestServiceLogon(s);
    }
}

// ---- entry points ----

bool OpenOptions(int page) {
    const int32_t tempUser = TempUserID;
    if (!CheckUserRights(urChangeOptions, true)) {
        TempUserID = tempUser;
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto form = std::make_unique<TOptionsForm>(QApplication::activeWindow());
    QApplication::restoreOverrideCursor();
    if (page == -1) form->SelectNode(gLastNode);
    else {
        form->Navigator()->setFocus();
        form->SelectNode(page);
    }
    const int result = form->exec();
    if (page == -1) {
        try {
            TIniFile ini = SettingsIni();
            if (ini.ReadInteger("Environ", "OptionsMode", 0) != 1) {
                ini.WriteInteger("Environ", "OptionsMode", 1);
                ini.UpdateFile();
            }
        } catch (const std::exception&) {
            // The flag only spares the first-run question; a file that cannot be written is not worth a box.
        }
        gLastNode = std::max(0, form->SelectedNode());
    }
    gLeft = form->x();
    gTop = form->y();
    TempUserID = tempUser;
    return result == QDialog::Accepted;
}

bool OpenOptionsAtFirstPage() {
    try {
        TIniFile ini = SettingsIni();
        ini.WriteInteger("Environ", "OptionsMode", 1);
        ini.UpdateFile();
    } catch (const std::exception&) {
    }
    return OpenOptions(0);
}

void OpenOptionsFirstRun() { OpenOptionsAtFirstPage(); }

int OptionsRememberedNode() { return gLastNode; }

bool TestServiceLogon(const TSettings& s) {
    const std::string& user = s.Service.User;
    const size_t slash = user.find('\\');
    const std::string name = slash == std::string::npos ? user : user.substr(slash + 1);
    UserToken token;
    std::string error;
    if (LogonUserPam(name, s.Service.Pswd, token, error)) {
        SetServiceLogonToken(token);
        CurrentPrompt().ShowMessage("Logged in as user \"" + user + "\"");
        return true;
    }
    SetServiceLogonToken(std::nullopt);
    CurrentPrompt().ShowMessage("Cannot logon as user \"" + user + "\". " + error);
    return false;
}

void WarnNoScheduledAction(int32_t profileId) {
    if (!ActionsList) return;
    const int index = ActionsList->IndexOfID(profileId);
    if (index < 0) return;
    const TActionsProfile& p = *ActionsList->Item(index);
    if (p.BadCount() + p.GoodCount() > 0 && !HasScheduledActions(p))
        CurrentPrompt().ShowMessage("Warning: Selected action profile does not contain any \"scheduled\" action");
}

}  // namespace nv
