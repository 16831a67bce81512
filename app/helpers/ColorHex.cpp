#include "app/helpers/ColorHex.h"

#include "app/domain/HexColor.h"

namespace larkspur {

QColor colorFromHex(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    const auto c = domain::hexColor(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    return QColor::fromRgb(c.red, c.green, c.blue, c.alpha);
}

} // namespace larkspur
