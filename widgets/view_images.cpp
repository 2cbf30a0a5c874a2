#include "widgets/view_images.h"

#include <QPainter>
#include <QPainterPath>
#include <array>
#include <vector>

#include "core/model/test_methods.h"

namespace nv::ui {
namespace {

// Status picture colours: not tested, good, bad, unknown, checking, disabled, waiting, out of schedule.
QColor StatusFill(int status) {
    switch (status) {
        case 1: case 7: return QColor(40, 170, 60);
        case 2: case 8: case 10: return QColor(210, 40, 40);
        case 3: case 4: return QColor(230, 190, 30);
        case 5: case 6: return QColor(60, 120, 220);
        case 9: return QColor(110, 110, 110);
        case 11: return QColor(150, 80, 190);
        case 12: return QColor(190, 190, 190);
        default: return QColor(235, 235, 235);
    }
}

QPixmap Canvas(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    return pm;
}

QIcon Disc(const QColor& fill) {
    QPixmap pm = Canvas(16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(fill.darker(160), 1));
    p.setBrush(fill);
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return QIcon(pm);
}

QIcon FolderPicture() {
    QPixmap pm = Canvas(16);
    QPainter p(&pm);
    p.setPen(QColor(150, 110, 20));
    p.setBrush(QColor(240, 200, 90));
    p.drawRect(1, 4, 13, 9);
    p.drawRect(1, 2, 5, 2);
    return QIcon(pm);
}

static_assert(kMethodPictureCount == kTestMethodsCount, "one picture per test method");

// The two letters on each method's picture, by method id; no two methods share them.
constexpr std::array<const char*, kMethodPictureCount> kMethodTags{
    "PI", "TC", "UR", "DS", "FS", "FE", "EX", "DL", "CR", "OR", "UN", "IB", "MS", "MY", "PG", "SY", "PR", "SV", "SN",
    "NL", "CP", "CF", "OD", "SM", "P3", "IM", "DN", "LD", "TR", "CN", "RA", "PC", "SC", "UD", "NT", "RD", "HT", "TL"};

// A method picture: a rounded tile in a hue of its own (the step is prime to the number of methods, so
// every method gets another one and neighbours differ widely) with the method's two letters.
QIcon MethodPicture(int index) {
    QPixmap pm = Canvas(16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromHsv(index * 11 * 360 / kMethodPictureCount % 360, 110, 215));
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    p.setPen(Qt::black);
    QFont f = p.font();
    f.setPixelSize(8);
    f.setBold(true);
    f.setStretch(QFont::SemiCondensed);
    p.setFont(f);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromLatin1(kMethodTags[static_cast<size_t>(index)]));
    return QIcon(pm);
}

// A tray picture: a disc in the set's colour with a ring that grows over the animation's frames.
QPixmap TrayPicture(const QColor& fill, int frame) {
    QPixmap pm = Canvas(32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(fill.darker(170), 2));
    p.setBrush(fill);
    p.drawEllipse(QRectF(6, 6, 20, 20));
    if (frame > 0) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(fill.lighter(150), 2));
        const double r = 3.0 + 2.0 * frame;
        p.drawEllipse(QPointF(16, 16), r, r);
    }
    return pm;
}

}  // namespace

int MethodImageIndex(int methodId) {
    // Every method has its own picture; an id out of range shows the first, never the folder's.
    return methodId >= 0 && methodId < kMethodPictureCount ? methodId : 0;
}

const std::vector<QIcon>& TestImageList() {
    static const std::vector<QIcon> list = [] {
        std::vector<QIcon> v;
        for (int i = 0; i < kMethodPictureCount; ++i) v.push_back(MethodPicture(i));
        v.push_back(FolderPicture());
        return v;
    }();
    return list;
}

const QIcon& StatusImage(int index) {
    static const std::array<QIcon, 14> images = [] {
        std::array<QIcon, 14> a;
        for (int s = 0; s < 13; ++s) a[static_cast<size_t>(s)] = Disc(StatusFill(s));
        a[kFolderRowImage] = FolderPicture();
        return a;
    }();
    return images[static_cast<size_t>(index >= 0 && index <= kFolderRowImage ? index : 0)];
}

QIcon AgentStateImage(int state) {
    static const QColor colors[] = {Qt::lightGray, QColor(230, 200, 0), QColor(0, 170, 0), Qt::red, QColor(230, 120, 0)};
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colors[state >= 0 && state < 5 ? state : 0]);
    p.setPen(Qt::darkGray);
    p.drawEllipse(1, 1, 12, 12);
    return QIcon(pixmap);
}

const QPixmap& TrayImage(int number) {
    static const std::array<QPixmap, kTrayImageCount> images = [] {
        std::array<QPixmap, kTrayImageCount> a;
        const std::array<QColor, 3> fills{QColor(210, 40, 40), QColor(40, 100, 220), QColor(230, 190, 30)};
        for (int i = 0; i < kTrayImageCount; ++i) a[static_cast<size_t>(i)] = TrayPicture(fills[static_cast<size_t>(i / 5)], i % 5);
        return a;
    }();
    return images[static_cast<size_t>(number >= 1 && number <= kTrayImageCount ? number - 1 : 0)];
}

}  // namespace nv::ui
