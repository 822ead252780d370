#pragma once

#include <QChar>
#include <QLineEdit>
#include <QString>

#include <cstdint>

namespace valto::framework {

// The editing rules of the numeric field, without a widget: what one typed character does to
// the text, the caret and the selection.
class NumEditKeyRules {
public:
    // Control characters as the field receives them.
    static constexpr QChar Backspace = QChar(0x08);
    static constexpr QChar CtrlC = QChar(0x03);
    static constexpr QChar CtrlV = QChar(0x16);
    static constexpr QChar CtrlX = QChar(0x18);

    struct State {
        QString text;
        int caret = 0;       // selection start when something is selected
        int selLength = 0;
        bool operator==(const State&) const = default;
    };
    struct Outcome {
        State state;         // after the field's own steps, before the character is inserted
        QChar passed;        // what remains for the edit to insert (null: dropped)
        bool beep = false;
    };

    int decimals = 2;
    QChar decimalSeparator = QLatin1Char(',');

    // The field's own steps for one character: filter, sign, separator, decimal limit.
    Outcome press(const State& state, QChar key) const;
    // press() followed by what a plain edit does with the remaining character (insert over the
    // selection, Backspace). Clipboard keys leave the state as press() left it.
    Outcome type(const State& state, QChar key) const;

    // The number a text stands for: digits and the first separator count, everything else is
    // ignored; a leading "-" negates. Never fails.
    static double valueOf(const QString& text, QChar decimalSeparator);
};

// Single-line numeric edit with a fixed count of decimals: plain number while focused,
// formatted and aligned while not; keystrokes that cannot form a number are refused.
class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumEdit(QWidget* parent = nullptr);
    ~TNumEdit() override;

    Qt::Alignment Alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment); // Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter
    std::uint8_t Decimals() const { return m_decimals; }
    void setDecimals(std::uint8_t decimals);
    bool ShowSeparator() const { return m_showSeparator; }
    void setShowSeparator(bool show);
    double MinValue() const { return m_minValue; }
    void setMinValue(double v) { m_minValue = v; }
    double MaxValue() const { return m_maxValue; }
    void setMaxValue(double v) { m_maxValue = v; }
    // Derived from the text on every read.
    double Value() const;
    void setValue(double value);

    // The text painted while unfocused.
    QString paintedText() const;

signals:
    // OnEnter / OnExit: focus really entered or left (not a popup or window switch).
    void entered();
    void exited();
    // OnKeyDown: every key before the field sees it; setting key to 0 consumes it.
    void keyDown(int& key, Qt::KeyboardModifiers modifiers);
    // OnKeyPress: character keys before the field's rules; a null character drops it.
    void keyPress(QChar& key);
    // OnOutOfRange: the range check failed on focus loss. Without a receiver the field beeps.
    void outOfRange(valto::framework::TNumEdit* sender);

protected:
    bool event(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QString fixedText(double value) const;
    bool inRange(double value) const;
    void selectAllIfFocused();
    static QChar characterOf(const QKeyEvent& e);
    void typeCharacter(QChar c);
    QRect textArea() const;

    Qt::Alignment m_alignment = Qt::AlignRight;
    std::uint8_t m_decimals = 2;
    bool m_showSeparator = true;
    double m_minValue = 0.0;
    double m_maxValue = 0.0;
    bool m_entered = false;          // between entered() and exited()
    bool m_selectAllOnPress = false; // focus came with this mouse press
};

} // namespace valto::framework
