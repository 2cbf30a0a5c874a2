#include "widgets/form_placement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "core/base/ini_file.h"
#include "core/settings/settings.h"

namespace nv {

void RestoreFormPlacement(QWidget& window, const TIniFile& ini, const std::string& section) {
    const int w = ini.ReadInteger(section, "Width", 0), h = ini.ReadInteger(section, "Height", 0);
    if (w < 50 || h < 50) return;
    QRect r(ini.ReadInteger(section, "Left", 0), ini.ReadInteger(section, "Top", 0), w, h);
    QScreen* screen = QGuiApplication::screenAt(r.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect room = screen->availableGeometry();
        r.setWidth(std::min(r.width(), room.width()));
        r.setHeight(std::min(r.height(), room.height()));
        r.moveLeft(std::clamp(r.left(), room.left(), room.right() - r.width() + 1));
        r.moveTop(std::clamp(r.top(), room.top(), room.bottom() - r.height() + 1));
    }
    window.resize(r.size());
    window.move(r.topLeft());
}

void StoreFormPlacement(const QWidget& window, TIniFile& ini, const std::string& section) {
    const QRect g = window.isMaximized() || window.isMinimized() ? window.normalGeometry() : window.geometry();
    ini.WriteInteger(section, "Left", window.x());
    ini.WriteInteger(section, "Top", window.y());
    ini.WriteInteger(section, "Width", g.width());
    ini.WriteInteger(section, "Height", g.height());
}

void RestoreFormPlacement(QWidget& window, const std::string& section) {
    try {
        RestoreFormPlacement(window, SettingsIni(), section);
    } catch (const std::exception&) {
    }
}

void StoreFormPlacement(const QWidget& window, const std::string& section) {
    try {
        TIniFile ini = SettingsIni();
        StoreFormPlacement(window, ini, section);
        ini.UpdateFile();
    } catch (const std::exception&) {
    }
}

}  // namespace nv
