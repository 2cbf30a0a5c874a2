/*
 * Shows the state of the program's single wake-up form as a dialog and turns clicks into calls on
 * that form. Installing the dialog registers an adapter with the form; a change reported through
 * it makes the dialog read caption, rows and visibility again. The stop button and the closing of
 * the window go the other way, straight to the form. The installed dialog detaches itself from the
 * form while it is being destroyed.
 */
#include "front/ui/wake_up_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "widgets/gradient.h"
#include "widgets/display_text.h"

namespace nv {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QPointer<TWakeUpWindow>& Installed() {
    // The QPointer turns null when its window is destroyed by whatever route, so a later install
    // cannot delete that window twice.
    static QPointer<TWakeUpWindow> window;
    return window;
}

class TWakeUpWindowFaceImpl : public TWakeUpWindowFace {
public:
    explicit TWakeUpWindowFaceImpl(TWakeUpWindow* window) : window_(window) {}
    void Changed() override {
        if (window_) window_->Refresh();
    }

private:
    // The adapter is handed over to the form and can outlast the window; the guarded pointer then
    // turns a late Changed into a no-op.
    QPointer<TWakeUpWindow> window_;
};

}  // namespace

TWakeUpWindow::TWakeUpWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("WakeUpForm");
    setWindowTitle("WakeUp !");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    Banner = new TGradient(this);
    Banner->SetColor(0x00FF00);   // green (0x00BBGGRR)
    Banner->SetColor2(0x0000FF);  // to red
    Banner->SetStyle(gsHorizontal);
    Banner->setMinimumHeight(56);
    BannerLabel = new QLabel("Wake Up !", Banner);
    QFont big = BannerLabel->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    BannerLabel->setFont(big);
    BannerLabel->setAlignment(Qt::AlignCenter);
    (new QHBoxLayout(Banner))->addWidget(BannerLabel);
    TextLabel = new QLabel("Errors have occured while you were sleeping", this);
    EventList = new QTreeWidget(this);
    EventList->setRootIsDecorated(false);
    EventList->setHeaderLabels({"Time", "Test", "Status", "Test method"});
    StopBtn = new QPushButton("Stop sound", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(StopBtn);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Banner);
    layout->addWidget(TextLabel);
    layout->addWidget(EventList, 1);
    layout->addLayout(buttons);
    resize(520, 340);
    // Needs the final size, so it follows resize: at 520 x 340 the rect's centre is (259, 169),
    // and a screen centre of (959, 519) puts the corner at (700, 350).
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    connect(StopBtn, &QPushButton::clicked, this, [] { WakeUpForm().StopBtnClick(); });
}

TWakeUpWindow::~TWakeUpWindow() {
    TWakeUpForm& form = WakeUpForm();
    // Only the installed window may detach the form. The face goes first, so nothing FormDestroy
    // changes can call Refresh on a window already being destroyed.
    if (Installed() == this) {
        form.SetFace(nullptr);
        form.FormDestroy();
    }
}

void TWakeUpWindow::Refresh() {
    const TWakeUpForm& form = WakeUpForm();
    StopBtn->setText(Q(form.StopCaption));
    // Rows are rebuilt only when their number differs, so a change of caption or visibility alone
    // keeps the list's selection and scroll position.
    if (EventList->topLevelItemCount() != static_cast<int>(form.Rows.size())) {
        EventList->clear();
        for (const TWakeUpRow& row : form.Rows)
            EventList->addTopLevelItem(
                new QTreeWidgetItem(QStringList{Q(row.Time), EscapedText(row.Test), Q(row.Status), EscapedText(row.Method)}));
        for (int c = 0; c < EventList->columnCount(); ++c) EventList->resizeColumnToContents(c);
    }
    if (form.Visible != isVisible()) setVisible(form.Visible);
}

void TWakeUpWindow::closeEvent(QCloseEvent* event) {
    WakeUpForm().FormHide();
    event->accept();
}

TWakeUpWindow* InstallWakeUpWindow() {
    // The old window must go while it is still the installed one, or its destructor would skip the
    // detaching.
    delete Installed().data();
    auto* window = new TWakeUpWindow;
    Installed() = window;
    WakeUpForm().SetFace(std::make_unique<TWakeUpWindowFaceImpl>(window));
    // The window has no parent, so it is deleted here, before the application object goes. As the
    // connection's context it also drops the connection if it is deleted earlier.
    if (qApp) QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, [window] { delete window; });
    return window;
}

}  // namespace nv
