/*
 * Keeps a window's place as four integers in an INI section. The overloads that take an ini do the
 * work; the others open the settings file around them and drop any std::exception.
 */
#include "widgets/form_placement.h"

#include <QRect>
#include <QWidget>

#include "core/base/ini_file.h"
#include "core/settings/settings.h"
#include "widgets/window_placement.h"

namespace nv {

void RestoreFormPlacement(QWidget& window, const TIniFile& ini, const std::string& section) {
    const int w = ini.ReadInteger(section, "Width", 0), h = ini.ReadInteger(section, "Height", 0);
    // A missing key reads as 0, so a section never written also ends here and the window stays as
    // it is.
    if (w < 50 || h < 50) return;
    RestorePlace(&window, {ini.ReadInteger(section, "Left", 0), ini.ReadInteger(section, "Top", 0), w, h},
                 TPlaceOf::Frame);
}

void StoreFormPlacement(const QWidget& window, TIniFile& ini, const std::string& section) {
    // A maximized or minimized window stores its normal size, not the size it has in that state.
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
