#pragma once
// The counter chooser of the performance-counter test: the collector of a computer (empty: this one)
// lists its metrics, a metric with instances lists them, and OK gives the counter path the test stores
// ("\\host\metric(instance)", the empty parts left out). One counter and one instance per choice: a test
// reads a single value.
#include <QDialog>
#include <string>

#include "engine/probes/perf_counters.h"

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace nv {

class TPerfCounterBrowser : public QDialog {
public:
    TPerfCounterBrowser(const std::string& caption, const std::string& initialPath, TPerfCatalog catalog,
                        QWidget* parent = nullptr);

    // The path of the counter selected now; empty while no metric is selected.
    std::string ChosenPath() const;

    QLineEdit* HostEdit;
    QPushButton* ListButton;
    QLineEdit* FilterEdit;
    QListWidget* MetricList;
    QListWidget* InstanceList;
    QLabel* PathLabel;
    QLabel* ErrorLabel;
    QDialogButtonBox* Buttons;

    // Fills the metric list from the collector named in HostEdit.
    void ListMetrics();

private:
    void MetricChanged();
    void ApplyFilter();
    void UpdatePath();

    TPerfCatalog catalog_;
    std::string listedHost_;
    std::string wantedInstance_;  // the initial path's instance, selected when its metric's list arrives
};

// Shows the chooser over the owner window: path starts as the initial path and becomes the chosen one
// on OK; a cancel keeps it and leaves the error text empty.
void BrowsePerfCounter(const std::string& caption, QWidget* owner, const std::string& initialPath,
                       std::string& error, bool pumpMessages, std::string& path);

}  // namespace nv
