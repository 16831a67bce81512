#pragma once

#include <QColor>
#include <QStringView>

namespace larkspur {

// The colour of hex text ("#RGB", "#RRGGBB", "#AARRGGBB"); malformed text is opaque black.
QColor colorFromHex(QStringView text);

} // namespace larkspur
