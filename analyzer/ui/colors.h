#pragma once
// The settings' colour values (blue in the high byte) as Qt colours and back.
#include <QColor>

#include "core/base/color.h"

namespace nv::tessaly {

inline QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
inline TColor FromQColor(const QColor& c) {
    return static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

}  // namespace nv::tessaly
