/*
 * Lays out the splash as a gradient column with a picture beside a column of text, then starts a
 * timer that leads into the wizard. When the timer fires, the splash hides, RunWizard blocks until
 * the wizard is closed, and only then does the splash close and emit Finished. The wizard works on
 * the same model that the splash was given.
 */
#include "setup/install/splash_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "widgets/gradient.h"
#include "setup/install/setup_picture.h"
#include "setup/install/wizard_form.h"

namespace nv::setup {

TForm1::TForm1(TWizardModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setWindowTitle("Norvane Setup");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    Gradient = new TGradient(this);
    Gradient->SetColor(0x7A3A10);
    Gradient->SetColor2(0xF0D8B0);
    Gradient->SetStyle(gsHorizontal);
    Gradient->SetSteps(96);
    Gradient->setFixedWidth(190);
    // The picture is a square set by the column's width: at 190 pixels it is 160 by 160, with 15
    // pixels free on either side.
    Gradient->OnPaint = [](TGradient& g, QPainter& p) { PaintSetupPicture(p, QRect(15, 40, g.width() - 30, g.width() - 30)); };

    auto* title = new QLabel("Norvane 4");
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 2.2);
    title->setFont(tf);
    auto* subtitle = new QLabel("Network and resource monitoring");
    QFont sf = subtitle->font();
    sf.setItalic(true);
    subtitle->setFont(sf);

    auto* features = new QLabel(
        "Norvane watches:\n"
        "  \u2022  hosts and network services: ping, TCP, UDP, HTTP, DNS, mail, LDAP, RADIUS, SNMP\n"
        "  \u2022  SQL servers and ODBC data sources\n"
        "  \u2022  disk space, folders, files and text logs\n"
        "  \u2022  processes, services, CPU load and performance counters\n"
        "and raises alerts by mail, pager, sound, program or script when something changes.");
    features->setWordWrap(true);

    TermsLabel = new QLabel(
        "This distribution may be installed on any number of computers of your organisation for evaluation. "
        "It is provided as is, without warranty of any kind; read the license in the help pages before you "
        "use it in production.");
    TermsLabel->setWordWrap(true);
    QFont small = TermsLabel->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    TermsLabel->setFont(small);
    ClosingLabel = new QLabel("Preparing the setup wizard ...");
    ClosingLabel->setFont(small);

    textColumn_ = new QVBoxLayout;
    textColumn_->setContentsMargins(18, 18, 18, 18);
    textColumn_->addWidget(title);
    textColumn_->addWidget(subtitle);
    textColumn_->addSpacing(14);
    textColumn_->addWidget(features);
    gap_ = new QWidget;
    gap_->setMinimumHeight(40);
    // The only stretching item in the column, so spare height gathers here and pushes the terms
    // and the closing line to the bottom.
    textColumn_->addWidget(gap_, 1);
    textColumn_->addWidget(TermsLabel);
    textColumn_->addSpacing(10);
    textColumn_->addWidget(ClosingLabel);

    auto* main = new QHBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(Gradient);
    main->addLayout(textColumn_, 1);
    setFixedSize(640, 400);
    if (const QScreen* s = screen()) {
        // Comes before the move, because centring uses rect(), which depends on the final height.
        FitScreenHeight(s->availableGeometry().height());
        move(s->availableGeometry().center() - rect().center());
    }

    // The wizard lives on the stack and exec() blocks, so it is gone when RunWizard returns. Being
    // a member, the function can be replaced before the timer fires.
    RunWizard = [this] {
        TWizardForm wizard(model_, this);
        wizard.exec();
    };
    Timer1.setInterval(500);
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1.start();
}

// Does nothing if the window fits. On a screen 350 high, against a window of 400, the gap's
// minimum drops from 40 to 10 and the stretch moves below the closing line. The height becomes
// 350, or the layout's size hint if that is larger, so that no text is cut off.
void TForm1::FitScreenHeight(int screenHeight) {
    if (screenHeight >= height()) return;
    gap_->setMinimumHeight(10);
    textColumn_->setStretchFactor(gap_, 0);
    textColumn_->addStretch(1);
    setFixedHeight(qMax(screenHeight, sizeHint().height()));
}

void TForm1::Timer1Timer() {
    // Stopped before the wizard opens: its nested event loop would otherwise let the timer fire
    // again after 500 ms and open a second wizard.
    Timer1.stop();
    // The splash has said its piece: the wizard stands alone, not in front of it.
    hide();
    if (RunWizard) RunWizard();
    close();
    Q_EMIT Finished();
}

}  // namespace nv::setup
