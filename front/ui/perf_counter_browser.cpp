/*
 * Lets the user pick a performance counter, and an instance where there is one, and builds the
 * counter path from the choice. The names come from the callbacks of a TPerfCatalog: listing a
 * computer fills the counters, and selecting a counter fills its instances. These steps end in
 * UpdatePath(), which shows the path and decides whether OK is enabled. The free function at the
 * end runs the dialog as the chooser for another overload of BrowsePerfCounter.
 */
#include "front/ui/perf_counter_browser.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/probes/perf_counter_path.h"
#include "widgets/text_fields.h"

namespace nv {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The signals are connected before the first listing because preselecting the initial counter
// relies on MetricChanged() to load its instances. The catalog is thus queried during
// construction, before the dialog is visible.
TPerfCounterBrowser::TPerfCounterBrowser(const std::string& caption, const std::string& initialPath,
                                         TPerfCatalog catalog, QWidget* parent)
    : QDialog(parent), catalog_(std::move(catalog)) {
    setWindowTitle(Q(caption));
    setObjectName(QStringLiteral("PerfCounterBrowser"));
    HostEdit = AnyLength(new QLineEdit(this));
    HostEdit->setPlaceholderText(QStringLiteral("this computer"));
    ListButton = new QPushButton(QStringLiteral("List counters"), this);
    FilterEdit = new QLineEdit(this);
    FilterEdit->setPlaceholderText(QStringLiteral("part of the name"));
    MetricList = new QListWidget(this);
    InstanceList = new QListWidget(this);
    PathLabel = new QLabel(this);
    PathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ErrorLabel = new QLabel(this);
    ErrorLabel->setWordWrap(true);
    ErrorLabel->setStyleSheet(QStringLiteral("color: #C00000"));
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Computer:"), this), 0, 0);
    auto* hostRow = new QHBoxLayout;
    hostRow->addWidget(HostEdit, 1);
    hostRow->addWidget(ListButton);
    grid->addLayout(hostRow, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Find:"), this), 1, 0);
    grid->addWidget(FilterEdit, 1, 1);
    auto* lists = new QHBoxLayout;
    auto* metricsBox = new QVBoxLayout;
    metricsBox->addWidget(new QLabel(QStringLiteral("Counters:"), this));
    metricsBox->addWidget(MetricList);
    auto* instancesBox = new QVBoxLayout;
    instancesBox->addWidget(new QLabel(QStringLiteral("Instance:"), this));
    instancesBox->addWidget(InstanceList);
    lists->addLayout(metricsBox, 2);
    lists->addLayout(instancesBox, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(lists, 1);
    layout->addWidget(PathLabel);
    layout->addWidget(ErrorLabel);
    layout->addWidget(Buttons);
    resize(560, 420);

    connect(ListButton, &QPushButton::clicked, this, [this] { ListMetrics(); });
    connect(HostEdit, &QLineEdit::returnPressed, this, [this] { ListMetrics(); });
    connect(FilterEdit, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
    connect(MetricList, &QListWidget::currentItemChanged, this, [this] { MetricChanged(); });
    connect(InstanceList, &QListWidget::currentItemChanged, this, [this] { UpdatePath(); });
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    TCounterPath initial;
    const bool parsed = ParseCounterPath(initialPath, initial);
    // The host is taken over whether or not the path parsed; the counter and instance are
    // preselected after a successful parse.
    HostEdit->setText(Q(initial.Host));
    ListMetrics();
    if (parsed) {
        // Must be set before setCurrentItem(), which runs MetricChanged() synchronously, and that
        // is where the name is looked up. It is cleared afterwards so that later selections don't
        // search for the initial instance.
        wantedInstance_ = initial.Instance;
        const auto found = MetricList->findItems(Q(initial.Metric), Qt::MatchExactly);
        if (!found.isEmpty()) MetricList->setCurrentItem(found.front());
        wantedInstance_.clear();
    }
    UpdatePath();
}

void TPerfCounterBrowser::ListMetrics() {
    MetricList->clear();
    InstanceList->clear();
    ErrorLabel->clear();
    // The trimmed host is kept apart from the edit, so the instances and the path belong to the
    // computer that was listed, even if the user has since typed another name.
    listedHost_ = HostEdit->text().trimmed().toStdString();
    std::vector<std::string> metrics;
    // A catalog without this callback counts as success with an empty list. Names delivered
    // together with an error status are still shown below the error.
    const int status = catalog_.Metrics ? catalog_.Metrics(listedHost_, metrics) : 0;
    if (status != 0) {
        ErrorLabel->setText(QStringLiteral("Error: ") + Q(catalog_.StatusText ? catalog_.StatusText(status) : ""));
    }
    for (const auto& m : metrics) MetricList->addItem(Q(m));
    // New items start out visible, so a filter text already entered has to be applied again.
    ApplyFilter();
    UpdatePath();
}

// Rows are hidden, not removed, so clearing the filter brings them back without a new query. A
// selected counter stays current when hidden and still determines the path. The match ignores
// case: "disk" keeps "PhysicalDisk".
void TPerfCounterBrowser::ApplyFilter() {
    const QString part = FilterEdit->text().trimmed();
    for (int i = 0; i < MetricList->count(); ++i) {
        QListWidgetItem* item = MetricList->item(i);
        item->setHidden(!part.isEmpty() && !item->text().contains(part, Qt::CaseInsensitive));
    }
}

// Reloads the instances for the current counter. There is no current item when the counter list is
// being emptied, and then the instance list just stays empty.
void TPerfCounterBrowser::MetricChanged() {
    InstanceList->clear();
    ErrorLabel->clear();
    const QListWidgetItem* item = MetricList->currentItem();
    if (item) {
        std::vector<std::string> instances;
        const int status =
            catalog_.Instances ? catalog_.Instances(listedHost_, item->text().toStdString(), instances) : 0;
        if (status != 0) {
            ErrorLabel->setText(QStringLiteral("Error: ") +
                                Q(catalog_.StatusText ? catalog_.StatusText(status) : ""));
        }
        for (const auto& name : instances) InstanceList->addItem(Q(name));
        if (!instances.empty()) {
            // Prefers the instance of the initial path and falls back to the first one, so a
            // counter with instances starts with one selected.
            const auto found = InstanceList->findItems(Q(wantedInstance_), Qt::MatchExactly);
            InstanceList->setCurrentItem(found.isEmpty() ? InstanceList->item(0) : found.front());
        }
    }
    // A counter without instances is a valid choice: the list is disabled and the path is made
    // without an instance.
    InstanceList->setEnabled(InstanceList->count() > 0);
    UpdatePath();
}

// Builds the path from the current items and the listed host. An empty result means that no
// counter is selected or that MakeCounterPath() gave nothing.
std::string TPerfCounterBrowser::ChosenPath() const {
    const QListWidgetItem* metric = MetricList->currentItem();
    if (!metric) return std::string();
    TCounterPath path;
    path.Host = listedHost_;
    path.Metric = metric->text().toStdString();
    if (const QListWidgetItem* instance = InstanceList->currentItem()) path.Instance = instance->text().toStdString();
    return MakeCounterPath(path);
}

// OK depends on a non-empty path, so this has to run after each change of counter or instance.
void TPerfCounterBrowser::UpdatePath() {
    const std::string path = ChosenPath();
    PathLabel->setText(Q(path));
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(!path.empty());
}

// Passes the dialog as a callback to the overload that takes a chooser. The callback answers 0
// with the path in chosen, or kPerfBrowseCancelled when the dialog is dismissed or the path is
// empty.
void BrowsePerfCounter(const std::string& caption, QWidget* owner, const std::string& initialPath,
                       std::string& error, bool pumpMessages, std::string& path) {
    BrowsePerfCounter(caption, initialPath, error, pumpMessages, path,
                      [owner](const std::string& title, const std::string& initial, const TPerfCatalog& catalog,
                              std::string& chosen) {
                          TPerfCounterBrowser dialog(title, initial, catalog, owner);
                          if (dialog.exec() != QDialog::Accepted) return kPerfBrowseCancelled;
                          chosen = dialog.ChosenPath();
                          return chosen.empty() ? kPerfBrowseCancelled : 0;
                      });
}

}  // namespace nv
