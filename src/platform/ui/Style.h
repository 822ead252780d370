#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>

class QWidget;

namespace valto::ui {

// The look the module's windows share.

// The suite's window font (MS Sans Serif 8 points, drawn with its metric-compatible face).
QFont windowFont();

// Navy of toolbar captions and of the error dialog's text.
inline constexpr QRgb kNavy = 0x000080;
// Grey of what is disabled: greyed glyphs and captions.
inline constexpr QRgb kDisabledGrey = 0xa0a0a0;

// Glyphs of the module's toolbars, drawn in code.
enum class Glyph {
    Exit, Print, Preview, Export, Send, Setup, Ok, Cancel, Search, Details, Chart, Folder,
    FirstPage, PriorPage, NextPage, LastPage,
};

// A glyph in its two states, normal and greyed, drawn at each size the toolbars use.
QIcon standardGlyph(Glyph glyph);

// The white of the toolbar strip and of the white windows; the widget fills its background.
void paintWhite(QWidget& widget);

// Moves a window so that its frame sits in the middle of its screen's free area.
void centreOnScreen(QWidget& window);

} // namespace valto::ui
