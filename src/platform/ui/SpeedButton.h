#pragma once

#include "platform/ui/Style.h"

#include <QIcon>
#include <QSize>
#include <QString>
#include <QToolButton>

class QWidget;

namespace valto::ui {

// The suite's flat speed button: its glyph (at iconSize()) above a bold navy caption, or
// either alone centred; a thin raised frame only under the mouse, a sunken one while
// pressed; "&" marks the accelerator letter, which clicks it at once, as the mouse does. It
// never takes the keyboard focus. Painted by hand so the caption fits the suite's 26-pixel
// toolbars whatever the widget style.
class SpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit SpeedButton(QWidget* parent = nullptr);
    ~SpeedButton() override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// A speed button with the given glyph, sized to it: a captioned button shows the glyph in
// what the caption leaves, an uncaptioned one fills the button with it.
SpeedButton* createSpeedButton(QWidget* parent, const QString& objectName, const QString& caption,
                               const QString& hint, Glyph glyph, QSize size);

} // namespace valto::ui
