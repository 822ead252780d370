#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

class QToolButton;
class QWidget;

namespace valto::ui {

// Glyphs of the module's toolbars, drawn in code.
enum class Glyph {
    Exit, Print, Preview, Export, Send, Setup, Ok, Cancel, Search,
    FirstPage, PriorPage, NextPage, LastPage,
};

QIcon standardGlyph(Glyph glyph);

// A flat toolbar button in the module's look: caption in bold navy under the glyph (when it
// has a caption), hint on hover, never takes the keyboard focus.
QToolButton* createSpeedButton(QWidget* parent, const QString& objectName, const QString& caption,
                               const QString& hint, Glyph glyph, QSize size);

} // namespace valto::ui
