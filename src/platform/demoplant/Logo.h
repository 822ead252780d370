#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

namespace valto::demoplant {

// A small company logo (about 160 x 64 pixels): coloured badge with a stylised carcass
// outline and the company's initials, encoded as "BMP" or "PNG". The initials need a
// QGuiApplication (fonts); without one the badge is drawn without them.
QByteArray drawLogo(const QString& initials, const QColor& color, const char* format);

} // namespace valto::demoplant
