#include "front/ui/info_pane.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

#include "core/model/custom_test.h"
#include "core/base/datetime.h"
#include "core/model/folders_list.h"
#include "core/base/product_basics.h"
#include "core/model/test_list.h"
#include "front/main_form/main_form.h"
#include "widgets/display_text.h"

namespace nv::ui {
namespace {

std::string Field(const TCustomTest& t, int field) { return t.GetFieldText(field); }

// A reply shown up to its first CR.
std::string FirstLine(const std::string& s) { return s.substr(0, s.find('\r')); }

// A time followed by its share of the total time.
std::string WithShare(const TCustomTest& t, int field, double part) {
    std::string s = Field(t, field);
    if (t.TotalTime > 0) s += " (" + std::to_string(std::lround(part * 100 / t.TotalTime)) + "%)";
    return s;
}

// How a value takes room: a text the program formats (a count, a time, a status name) is shown whole and
// asks for its width, which the pane scrolls to when it is narrower; a text from outside or from the user
// (a reply, a comment, a name) is cut at its group's edge, so that however long it is it never widens the
// pane and, with it, the main window.
enum class TFit { Whole, Cut };

struct TInfoLine {
    int Group;  // 0 current status, 1 reply, 2 statistics, 3 properties
    const char* Name;
    const char* Caption;
    std::function<std::string(const TCustomTest&)> Text;
    TFit Fit = TFit::Whole;
};

const std::vector<TInfoLine>& InfoLines() {
    static const std::vector<TInfoLine> lines = {
        {0, "infoStatus", "Status:", [](const TCustomTest& t) { return Field(t, 1); }},
        {0, "infoIterations", "Recurrences:", [](const TCustomTest& t) { return Field(t, 2); }},
        {0, "infoLastTest", "Last test:", [](const TCustomTest& t) { return Field(t, 4); }},
        {0, "infoLastStatus", "Last status:", [](const TCustomTest& t) { return Field(t, 5); }},
        {0, "infoStatusChanged", "Status changed:", [](const TCustomTest& t) { return Field(t, 29); }},
        {1, "infoReply", "Reply:", [](const TCustomTest& t) { return FirstLine(Field(t, 3)); }, TFit::Cut},
        {1, "infoLastReply", "Last reply:", [](const TCustomTest& t) { return FirstLine(Field(t, 6)); }, TFit::Cut},
        {2, "statTests", "Tests:", [](const TCustomTest& t) { return Field(t, 22); }},
        {2, "statPassed", "Passed:", [](const TCustomTest& t) { return Field(t, 23) + " (" + Field(t, 15) + ")"; }},
        {2, "statFailed", "Failed:", [](const TCustomTest& t) { return Field(t, 24) + " (" + Field(t, 16) + ")"; }},
        {2, "statUnknown", "Unknown:", [](const TCustomTest& t) { return Field(t, 25) + " (" + Field(t, 17) + ")"; }},
        {2, "statTime", "Total time:", [](const TCustomTest& t) { return Field(t, 18); }},
        {2, "statAliveTime", "Alive time:", [](const TCustomTest& t) { return WithShare(t, 19, t.AliveTime); }},
        {2, "statDeadTime", "Dead time:", [](const TCustomTest& t) { return WithShare(t, 20, t.DeadTime); }},
        {2, "statUnknTime", "Unknown time:", [](const TCustomTest& t) { return WithShare(t, 21, t.UnknownTime); }},
        {2, "statChanges", "Status changes:", [](const TCustomTest& t) { return Field(t, 30); }},
        {2, "statStatusInterval", "Mean time between changes:",
         [](const TCustomTest& t) {
             return t.StatusChanges > 0 ? DateTimeToDurationText(t.TotalTime / t.StatusChanges) : std::string();
         }},
        {2, "statMin", "Min reply:", [](const TCustomTest& t) { return Field(t, 27); }},
        {2, "statMax", "Max reply:", [](const TCustomTest& t) { return Field(t, 28); }},
        {2, "statAverage", "Average reply:", [](const TCustomTest& t) { return Field(t, 26); }},
        {3, "InfoAgent", "Test by:", [](const TCustomTest& t) { return Field(t, 37); }, TFit::Cut},
        {3, "infoMethod", "Method:", [](const TCustomTest& t) { return Field(t, 8); }, TFit::Cut},
        {3, "infoInterval", "Interval:", [](const TCustomTest& t) { return Field(t, 7); }},
        {3, "infoSchedule", "Schedule:", [](const TCustomTest& t) { return Field(t, 12); }, TFit::Cut},
        {3, "infoAlerts", "Alerts:", [](const TCustomTest& t) { return Field(t, 13); }, TFit::Cut},
        {3, "infoComment", "Comment:", [](const TCustomTest& t) { return Field(t, 9); }, TFit::Cut},
        {3, "infoURL", "Related URL:", [](const TCustomTest& t) { return Field(t, 10); }, TFit::Cut},
        {3, "infoMaster", "Master test:", [](const TCustomTest& t) { return Field(t, 11); }, TFit::Cut},
        {3, "infoPrivLog", "Private log:", [](const TCustomTest& t) { return Field(t, 14); }, TFit::Cut},
        {3, "infoCreated", "Created:", [](const TCustomTest& t) { return Field(t, 31); }},
        {3, "infoModified", "Modified:", [](const TCustomTest& t) { return Field(t, 32); }},
    };
    return lines;
}

// A group never narrower than another one wants to be: Test properties beside Statistics, so that its
// comment, URL and method have at least the room the statistics take.
class TAtLeastAsWide final : public QGroupBox {
public:
    TAtLeastAsWide(const QString& title, const QWidget& other, QWidget* parent)
        : QGroupBox(title, parent), other_(other) {}
    QSize sizeHint() const override { return Wider(QGroupBox::sizeHint()); }
    QSize minimumSizeHint() const override { return Wider(QGroupBox::minimumSizeHint()); }

private:
    QSize Wider(QSize size) const { return size.expandedTo(QSize(other_.sizeHint().width(), 0)); }
    const QWidget& other_;
};

QGroupBox* Group(QGroupBox* g, const char* name) {
    g->setObjectName(name);
    auto* form = new QFormLayout;
    // Thirteen statistics, one of them on two lines, fit the height the pane has for the other groups.
    form->setVerticalSpacing(std::max(0, g->style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing) - 2));
    g->setLayout(form);
    return g;
}

}  // namespace

TInfoPane::TInfoPane(TMainForm& form, QWidget* parent) : QScrollArea(parent), form_(form) {
    setObjectName("InfoPane");
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);  // the labels are selectable by mouse; Tab goes past the pane as before
    setWidgetResizable(true);
    auto* contents = new QWidget;
    const auto group = [contents](const char* title) { return new QGroupBox(QString::fromLatin1(title), contents); };
    infoGroup_ = Group(group(" Info "), "InfoGroup");
    currStatGroup_ = Group(group(" Current and last status "), "CurrStatGroup");
    replyGroup_ = Group(group(" Reply "), "ReplyGroup");
    statGroup_ = Group(group(" Statistics "), "StatGroup");
    propertiesGroup_ =
        Group(new TAtLeastAsWide(QString::fromLatin1(" Test properties "), *statGroup_, contents), "PropertiesGroup");
    // Narrowed, the pane scrolls rather than squeeze a group below the width its captions and values ask
    // for: the statistics fill the pane's height, so a caption wrapped on one more line would be cut.
    for (QGroupBox* g : {infoGroup_, currStatGroup_, replyGroup_, propertiesGroup_})
        g->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    statGroup_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    const QGroupBox* groups[] = {currStatGroup_, replyGroup_, statGroup_, propertiesGroup_};
    for (const TInfoLine& l : InfoLines())
        Add(const_cast<QGroupBox*>(groups[l.Group]), l.Name, l.Caption, l.Fit == TFit::Cut);
    Add(infoGroup_, "infoFile", "List file:", true);
    Add(infoGroup_, "infoFolders", "Folders:", false);
    Add(infoGroup_, "infoTests", "Tests:", false);
    Add(infoGroup_, "infoVisTests", "Visible tests:", false);
    Add(infoGroup_, "infoSelTests", "Selected tests:", false);
    Add(infoGroup_, "infoStarted", "Started at:", false);
    performed_ = Add(infoGroup_, "infoPerformed", "Tests performed:", false);

    auto* left = new QVBoxLayout;
    left->addWidget(currStatGroup_);
    left->addWidget(replyGroup_);
    left->addStretch();
    auto* row = new QHBoxLayout(contents);
    row->setContentsMargins(4, 4, 4, 4);
    row->addWidget(infoGroup_, 1);
    // The statistics keep the width their captions and values need; the status, reply and properties
    // groups, whose texts can be of any length, share what is left, Test properties never less than
    // the statistics.
    row->addLayout(left, 1);
    row->addWidget(statGroup_, 0);
    row->addWidget(propertiesGroup_, 1);
    setWidget(contents);
    ShowSummary({});
}

bool TInfoPane::Sideways() const {
    return widget() && widget()->minimumSizeHint().width() > width() - 2 * frameWidth();
}

QSize TInfoPane::minimumSizeHint() const {
    const QSize area = QScrollArea::minimumSizeHint();
    if (!widget()) return area;
    // The horizontal scroll bar takes its height below the groups rather than from them.
    const int bar = Sideways() ? horizontalScrollBar()->sizeHint().height() : 0;
    return {area.width(), std::max(area.height(), widget()->minimumSizeHint().height() + 2 * frameWidth() + bar)};
}

bool TInfoPane::event(QEvent* e) {
    // The groups ask for other room (other values shown, another font): the splitter above learns the
    // height they need.
    if (e->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::event(e);
}

void TInfoPane::resizeEvent(QResizeEvent* e) {
    QScrollArea::resizeEvent(e);
    if (Sideways() != sideways_) {
        sideways_ = !sideways_;
        updateGeometry();  // the scroll bar comes or goes: the splitter gives or takes back its height
    }
}

QLabel* TInfoPane::Add(QGroupBox* group, const char* name, const char* caption, bool cut) {
    auto* label = new QLabel(group);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (cut) label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* form = static_cast<QFormLayout*>(group->layout());
    form->addRow(QString::fromLatin1(caption), label);
    // A long caption ("Mean time between changes:") takes two lines rather than its values' room, and
    // keeps the height of both when the pane is short.
    if (auto* c = qobject_cast<QLabel*>(form->labelForField(label))) {
        c->setWordWrap(true);
        c->setMinimumHeight(c->sizeHint().height());
    }
    return label;
}

QString TInfoPane::Text(const QString& name) const {
    const auto* label = findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

void TInfoPane::ShowTest(const TCustomTest& test) {
    infoGroup_->hide();
    for (QGroupBox* g : {currStatGroup_, replyGroup_, statGroup_, propertiesGroup_}) g->show();
    for (const TInfoLine& l : InfoLines())
        if (auto* label = findChild<QLabel*>(l.Name)) label->setText(EscapedText(l.Text(test)));
    // Its width follows the statistics' new values.
    propertiesGroup_->updateGeometry();
}

void TInfoPane::ShowSummary(const TListSummary& s) {
    for (QGroupBox* g : {currStatGroup_, replyGroup_, statGroup_, propertiesGroup_}) g->hide();
    infoGroup_->show();
    const auto set = [this](const char* name, const std::string& text) {
        if (auto* label = findChild<QLabel*>(name)) label->setText(EscapedText(text));
    };
    const std::string& file = form_.FListFileName;
    set("infoFile", file.empty() ? std::string() : std::filesystem::path(file).filename().string() + "  (" + file + ")");
    set("infoFolders", std::to_string(form_.Folders().Count()));
    set("infoTests", std::to_string(form_.Tests().Count()));
    const auto inFolders = [](int n) { return n > 0 ? " in " + std::to_string(n) + " folder(s)" : std::string(); };
    set("infoVisTests", std::to_string(s.TestRows) + inFolders(s.FolderRows));
    set("infoSelTests", std::to_string(s.SelectedTests) + inFolders(s.SelectedFolders));
    set("infoStarted", DateTimeToStr(form_.FStartedAt));
    ShowTestsPerformed();
}

void TInfoPane::ShowTestsPerformed() {
    performed_->setText(QString::number(form_.TestsStarted()));
}

}  // namespace nv::ui
