#pragma once

#include "platform/ui/SpeedButton.h"

#include <QFrame>
#include <QIcon>
#include <QToolButton>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

class QKeyEvent;

namespace valto::framework {

// The base windows' speed button: the ui layer's, in the window font and with 12-pixel glyphs.
class TSpeedButton : public valto::ui::SpeedButton {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget* parent = nullptr);
    ~TSpeedButton() override;
};

// Base of the suite's ordinary windows: only the white toolbar strip at the top.
//
//   Panel_ToolBar (white, 37 px)
//     Panel_TopToolBar (5 px spacer)
//     ToolBar1 (buttons 26 px high, Panel_Separator_1 first)
//     Bevel_Panel (line along the bottom edge)
//   client area (derived windows' controls)
class TF_Global_Form5 : public QWidget {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* parent = nullptr);
    ~TF_Global_Form5() override;

    QWidget* Panel_ToolBar = nullptr;
    QWidget* Panel_TopToolBar = nullptr;
    QWidget* ToolBar1 = nullptr;
    QWidget* Panel_Separator_1 = nullptr;
    QFrame* Bevel_Panel = nullptr;

    // Appends a flat button to ToolBar1, after the ones already there.
    TSpeedButton* addToolButton(const QString& objectName, const QString& caption, const QString& hint,
                                const QIcon& glyph, QSize size = QSize(65, 26));
    // Appends an empty divider of the given width.
    QWidget* addToolDivider(const QString& objectName, int width);

    // The area under the toolbar; its layout has no margins.
    QWidget* clientArea() const { return m_client; }
    QVBoxLayout* clientLayout() const { return m_clientLayout; }

protected:
    void showEvent(QShowEvent* event) override;
    // For a window-wide key filter: the key press when this is its first delivery, to the
    // focused control of this window (or the window when nothing has focus), not one of the
    // copies propagated to its parents; null otherwise.
    QKeyEvent* firstKeyPress(QObject* watched, QEvent* event) const;

private:
    QHBoxLayout* m_toolLayout = nullptr;
    QWidget* m_client = nullptr;
    QVBoxLayout* m_clientLayout = nullptr;
    bool m_centred = false;
};

} // namespace valto::framework
