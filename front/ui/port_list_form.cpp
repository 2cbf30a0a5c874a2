#include "front/ui/port_list_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <memory>

#include "core/base/atomic_file.h"
#include "core/base/exceptions.h"
#include "core/base/strings.h"
#include "core/base/prompt.h"
#include "core/lists/services_lines.h"
#include "core/settings/settings_helpers.h"

namespace nv {

namespace {

// The lines the list holds when services.lst cannot be read.
const std::vector<std::string>& BuiltInLines() {
    static const std::vector<std::string> lines = {
        "21/tcp     ftp                    File Transfer [Control]",
        "22/tcp     ssh                    SSH Remote Login Protocol",
        "23/tcp     telnet                 Telnet",
        "25/tcp     smtp mail              Simple Mail Transfer",
        "53/udp     domain                 Domain Name Server",
        "80/tcp     http www               WorldWideWeb HTTP",
        "110/tcp    pop3 pop-3             POP version 3",
        "143/tcp    imap2 imap             Interim Mail Access P 2 and 4",
        "161/udp    snmp                   Simple Net Mgmt Protocol",
        "443/tcp    https                  http protocol over TLS/SSL",
    };
    return lines;
}

// The window of the run. Not an object with a static destructor: the window must go while the
// application still exists, so it goes when the application is about to quit.
QPointer<TPortListForm>& TheForm() {
    static QPointer<TPortListForm> form;
    return form;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TPortListForm::TPortListForm(QWidget* parent) : QDialog(parent) {
    setObjectName("PortListForm");
    setWindowTitle("Port List");
    auto* layout = new QVBoxLayout(this);
    list_ = new QTreeWidget;
    list_->setObjectName("PortListBox");
    list_->setHeaderLabels({"", "Port", "Name", "Description"});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->header()->resizeSection(0, 20);
    list_->header()->resizeSection(1, 80);
    list_->header()->resizeSection(2, 180);
    layout->addWidget(list_, 1);
    auto* panel = new QLabel("  To select a port press Enter or double click.   Press ESC to cancel.");
    panel->setObjectName("Panel1");
    panel->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(panel);
    resize(560, 420);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    Load();
    Fill();
}

void TPortListForm::Load() {
    const std::string file = ProgramFolder() + "services.lst";
    // A program folder without the file (a fresh or hand-made one) gets it from the system's services
    // file once, rather than a warning at every start; a file that cannot be written is still used.
    if (!std::filesystem::exists(file)) {
        try {
            std::vector<std::string> made = ServicesListFromSystem(ReadSystemFile(kSystemServicesFile));
            if (!made.empty()) {
                try {
                    WriteFileAtomic(file, ServicesListText(made));
                } catch (const std::exception&) {
                    // A read-only program folder: the list of this run only.
                }
                lines_ = std::move(made);
                return;
            }
        } catch (const EInOutError&) {
            // No services file either: the warning below and the built-in lines.
        }
    }
    try {
        lines_ = TextLines(ReadWholeFile(file));
    } catch (const EInOutError&) {
        CurrentPrompt().ShowMessage("Warning: Cannot load file \"services.lst\"");
        lines_ = BuiltInLines();
    }
}

void TPortListForm::Fill() {
    list_->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(lines_.size()));
    for (const std::string& raw : lines_) {
        const TServicesColumns columns = ServicesLineColumns(raw);
        auto* item = new QTreeWidgetItem;
        item->setText(1, Q(columns.PortText));
        item->setText(2, Q(columns.Names));
        item->setText(3, Q(columns.Description));
        items.append(item);
    }
    list_->addTopLevelItems(items);
}

TPortListForm& TPortListForm::Instance() {
    auto& form = TheForm();
    if (!form) {
        form = new TPortListForm;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, form, [] { Discard(); });
    }
    return *form;
}

void TPortListForm::Discard() {
    delete TheForm().data();
    TheForm() = nullptr;
}

int TPortListForm::IndexOfPort(int port) const { return IndexOfServicesPort(lines_, port); }

bool TPortListForm::ParseLine(int index, int& port, bool& isTcp, std::string& name) const {
    port = 0;
    isTcp = false;
    name.clear();
    if (index < 0 || static_cast<size_t>(index) >= lines_.size()) return false;
    const TServicesLine line = ParseServicesLine(lines_[static_cast<size_t>(index)]);
    port = line.Port;
    isTcp = line.IsTcp;
    name = line.Name;
    return line.PortValid;
}

std::string TPortListForm::GetPortDescription(int port) {
    const TPortListForm& form = Instance();
    const int index = form.IndexOfPort(port);
    if (index < 0) return {};
    return ServicesLineColumns(form.lines_[static_cast<size_t>(index)]).Description;
}

int TPortListForm::SelectPort(int currentPort, QWidget* parent) {
    TPortListForm& form = Instance();
    // The window outlives every caller, so it is never their child: it only opens over the caller.
    if (parent) {
        const QRect area = parent->window()->frameGeometry();
        form.move(area.center() - QPoint(form.width() / 2, form.height() / 2));
    }
    return form.Choose(currentPort);
}

int TPortListForm::Choose(int currentPort) {
    const int index = IndexOfPort(currentPort);
    list_->clearSelection();
    list_->setCurrentItem(nullptr);
    if (QTreeWidgetItem* item = index >= 0 ? list_->topLevelItem(index) : nullptr) {
        list_->setCurrentItem(item);
        list_->scrollToItem(item, QAbstractItemView::PositionAtCenter);
    }
    list_->setFocus();
    if (exec() != QDialog::Accepted) return currentPort;
    QTreeWidgetItem* selected = list_->currentItem();
    if (!selected || !selected->isSelected()) return currentPort;
    int port = 0;
    bool isTcp = false;
    std::string name;
    return ParseLine(list_->indexOfTopLevelItem(selected), port, isTcp, name) ? port : currentPort;
}

void TPortListForm::keyPressEvent(QKeyEvent* event) {
    // Enter chooses, with or without a selected line (the list passes it on).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TPortListForm::closeEvent(QCloseEvent* event) {
    // The close box chooses the selected line, as Enter does.
    event->accept();
    if (isVisible()) accept();
}

}  // namespace nv
