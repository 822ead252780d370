#pragma once

#include <QColor>
#include <QString>

namespace valto::report {

// A font as a report designer names it. Families are mapped to the installed
// metric-compatible faces (Arial and MS Sans Serif -> Liberation Sans, Times New Roman ->
// Liberation Serif, Courier New -> Liberation Mono), so every device measures alike.
struct FontSpec {
    QString family = QStringLiteral("Arial");
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;

    static FontSpec arial(double points) { FontSpec f; f.size = points; return f; }
    FontSpec withBold(bool on = true) const { FontSpec f = *this; f.bold = on; return f; }
    FontSpec withItalic(bool on = true) const { FontSpec f = *this; f.italic = on; return f; }
    FontSpec withColor(const QColor& c) const { FontSpec f = *this; f.color = c; return f; }
    FontSpec withFamily(const QString& fam) const { FontSpec f = *this; f.family = fam; return f; }

    bool operator==(const FontSpec& o) const
    {
        return family.compare(o.family, Qt::CaseInsensitive) == 0 && size == o.size && bold == o.bold
            && italic == o.italic && color == o.color;
    }
};

} // namespace valto::report
