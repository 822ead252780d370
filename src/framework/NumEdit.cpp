/*
 * Filters typing in a numeric line edit and paints a formatted number while the field has no
 * focus. A key press becomes one character, the key rules compute the changed text, caret and
 * selection on a copy, and the widget applies that result before QLineEdit does the remaining
 * insertion or deletion. The number is not stored: it is parsed from the text on every read, so
 * the text must stay the plain form and the formatted one is only painted. m_entered spans several
 * focus events, so popups and window switches do not count as leaving.
 */
#include "framework/NumEdit.h"

#include "platform/core/DisplayFormat.h"
#include "platform/ui/ModalSeams.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>

namespace valto::framework {

namespace {
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Rules

double NumEditKeyRules::valueOf(const QString& text, QChar decimalSeparator)
{
    // The leading zero lets an empty text read as 0 and ",5" as "0.5". With "," as separator,
    // "-12,3,4" collects "012.34" and returns -12.34.
    QString digits = QStringLiteral("0");
    bool separator = false;
    for (const QChar c : text) {
        if (isAsciiDigit(c)) {
            digits += c;
        } else if (c == decimalSeparator && !separator) {
            separator = true;
            digits += QLatin1Char('.');
        }
    }
    if (digits.endsWith(QLatin1Char('.')))
        digits += QLatin1Char('0');
    const double magnitude = QLocale::c().toDouble(digits);
    // The sign counts only as the first character. A lone "-" leaves the digits at "0" and reads
    // as 0.
    if (digits != QLatin1String("0") && text.startsWith(QLatin1Char('-')))
        return -magnitude + 0.0; // "-0" reads as 0, not as negative zero
    return magnitude;
}

// Works on a copy of the state. A null passed character means the key is finished; otherwise the
// caller still has to insert or execute it.
NumEditKeyRules::Outcome NumEditKeyRules::press(const State& state, QChar key) const
{
    Outcome out{state, key, false};
    State& s = out.state;
    const auto reject = [&out] {
        out.passed = QChar();
        out.beep = true;
        return out;
    };
    const auto drop = [&out] {
        out.passed = QChar();
        return out;
    };

    // Filter.
    QChar c = key;
    // Either key gives the configured separator, so typing "1.5" yields "1,5" when that is a
    // comma.
    if (c == QLatin1Char(',') || c == QLatin1Char('.'))
        c = decimalSeparator;
    out.passed = c;
    // Enter and Esc arrive here as control characters and are refused with a beep, unless a
    // keyPress receiver has nulled them before.
    const bool admitted = c == CtrlC || c == Backspace || c == CtrlV || c == CtrlX || c == QLatin1Char('-')
                          || c == decimalSeparator || isAsciiDigit(c);
    if (!admitted)
        return reject();
    const double value = valueOf(s.text, decimalSeparator);
    // Nothing may stand in front of the sign.
    if (value < 0 && s.caret == 0 && s.selLength == 0 && c != QLatin1Char('-'))
        return reject();
    if (c == decimalSeparator && decimals == 0)
        return reject();

    // Also true for an empty text, which lets "-" be inserted there as the first character.
    const bool allSelected = s.selLength == s.text.size();

    // Sign: toggles in place unless it replaces the whole text.
    if (c == QLatin1Char('-') && !allSelected) {
        const qsizetype before = s.text.size();
        if (value > 0)
            s.text.prepend(QLatin1Char('-'));
        else if (value < 0)
            s.text.remove(0, 1);
        // The caret moves with the text: "12,50" with caret 2 becomes "-12,50" with caret 3.
        // Removing the sign at caret 0 would give -1, hence the bound. A zero value changes no
        // text.
        s.caret = int(qBound<qsizetype>(0, s.caret + (s.text.size() - before), s.text.size()));
        s.selLength = 0;
        return drop();
    }

    // Separator: jump behind an existing one, or keep at most `decimals` digits after it.
    if (c == decimalSeparator) {
        if (s.text.contains(decimalSeparator) && !allSelected) {
            s.caret = int(s.text.indexOf(decimalSeparator)) + 1;
            s.selLength = 0;
            return drop();
        }
        // Digits behind the caret become the decimals. With two decimals, "12345" and caret 1 are
        // cut to "123", and inserting the separator then gives "1,23".
        if (!allSelected && s.caret + decimals < s.text.size()) {
            s.text.truncate(s.caret + decimals);
            s.selLength = 0;
        }
    }

    // Decimal limit: a full decimal part gives up its last digit for the typed one.
    // Copy and cut insert nothing, so they leave the decimals alone.
    if (c == CtrlC || c == CtrlX)
        return out;
    const qsizetype p = s.text.indexOf(decimalSeparator) + 1; // 1-based, 0 when none
    // With two decimals, "12,50" and caret 3 lose the last digit, so typing 7 gives "12,75". At
    // the end there is no digit to give up, so the key is refused; Backspace still passes, or the
    // last decimal could not be deleted.
    if (p > 0 && s.caret >= p && s.text.size() - p >= decimals && s.selLength == 0) {
        if (s.caret < s.text.size())
            s.text.chop(1);
        else if (c != Backspace)
            return reject();
    }
    return out;
}

// Completes press() on the state alone, so the rules can run without a widget. "12,50" with caret
// 3 and a typed 7 ends as "12,75" with caret 4.
NumEditKeyRules::Outcome NumEditKeyRules::type(const State& state, QChar key) const
{
    Outcome out = press(state, key);
    const QChar c = out.passed;
    State& s = out.state;
    if (c.isNull() || c == CtrlC || c == CtrlV || c == CtrlX)
        return out;
    if (c == Backspace) {
        if (s.selLength > 0) {
            // The caret is the selection start, so it stays valid once the selection is gone.
            s.text.remove(s.caret, s.selLength);
        } else if (s.caret > 0) {
            s.text.remove(s.caret - 1, 1);
            --s.caret;
        }
    } else {
        s.text.replace(s.caret, s.selLength, c);
        ++s.caret;
    }
    s.selLength = 0;
    out.passed = QChar();
    return out;
}

// ---------------------------------------------------------------------------------------------
// Widget

TNumEdit::TNumEdit(QWidget* parent)
    : QLineEdit(parent)
{
    // Calls the base directly because the class's own setter returns early when the value equals
    // the default already in m_alignment.
    QLineEdit::setAlignment(m_alignment | Qt::AlignVCenter);
}

TNumEdit::~TNumEdit() = default;

void TNumEdit::setAlignment(Qt::Alignment alignment)
{
    // Vertical bits are dropped so that the comparison below sees only the horizontal part.
    alignment &= Qt::AlignHorizontal_Mask;
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    QLineEdit::setAlignment(alignment | Qt::AlignVCenter);
    selectAllIfFocused();
}

void TNumEdit::setDecimals(std::uint8_t decimals)
{
    // Set before the text is rewritten, because fixedText() formats with the new count.
    m_decimals = decimals;
    setText(fixedText(Value()));
    selectAllIfFocused();
    update();
}

void TNumEdit::setShowSeparator(bool show)
{
    // The separator affects only the painted form, so a repaint is enough and the text stays as it
    // is.
    if (show == m_showSeparator)
        return;
    m_showSeparator = show;
    update();
}

double TNumEdit::Value() const
{
    return NumEditKeyRules::valueOf(text(), valto::formats().decimalSeparator);
}

void TNumEdit::setValue(double value)
{
    // No range check happens here; the limits are tested when the focus leaves.
    setText(fixedText(value));
    selectAllIfFocused();
    update();
}

QString TNumEdit::paintedText() const
{
    return m_showSeparator ? valto::formats().formatFloat(Value(), m_decimals, true) : fixedText(Value());
}

QString TNumEdit::fixedText(double value) const
{
    return valto::formats().formatFloat(value, m_decimals, false);
}

bool TNumEdit::inRange(double value) const
{
    // Both limits at 0 mean no limit. Otherwise both ends belong to the range: with 0 and 100, 100
    // passes and 100.5 fails.
    if (m_minValue == 0.0 && m_maxValue == 0.0)
        return true;
    return m_minValue <= value && value <= m_maxValue;
}

void TNumEdit::selectAllIfFocused()
{
    if (hasFocus())
        selectAll();
}

bool TNumEdit::event(QEvent* e)
{
    // The window's shortcuts (menu keys, Esc) come before the field, as with any form; the field
    // claims only the clipboard keys it handles itself.
    if (e->type() == QEvent::ShortcutOverride) {
        // Accepting this event makes Qt deliver the key as a normal key press instead of a
        // shortcut. The base handler is bypassed because QLineEdit would claim further editing
        // keys.
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut))
            e->accept();
        else
            e->ignore();
        return true;
    }
    return QLineEdit::event(e);
}

void TNumEdit::focusInEvent(QFocusEvent* e)
{
    if (m_entered) {
        // Back from a popup or another window, or taken back after a failed range check.
        QLineEdit::focusInEvent(e);
        // After a popup or window switch the user's selection is kept; otherwise everything is
        // selected again.
        if (e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason)
            selectAll();
        return;
    }
    setText(fixedText(Value()));
    QLineEdit::focusInEvent(e);
    // Set before the signal, so a receiver that moves the focus away gets the normal exit
    // handling.
    m_entered = true;
    // The mouse press that follows would clear the selection, so mousePressEvent() has to repeat
    // it.
    m_selectAllOnPress = e->reason() == Qt::MouseFocusReason;
    // A receiver may delete the field, so it is touched afterwards only if it still exists.
    QPointer<TNumEdit> self(this);
    emit entered();
    if (self)
        selectAll();
}

void TNumEdit::focusOutEvent(QFocusEvent* e)
{
    m_selectAllOnPress = false;
    QLineEdit::focusOutEvent(e);
    update();
    // A popup or a switch to another window is no exit: the focus comes back here.
    if (!m_entered || e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason)
        return;
    if (inRange(Value())) {
        // Cleared before the signal, so the next focus gain counts as a new entry.
        m_entered = false;
        emit exited();
        return;
    }
    QPointer<TNumEdit> self(this);
    if (isSignalConnected(QMetaMethod::fromSignal(&TNumEdit::outOfRange)))
        emit outOfRange(this);
    else
        ui::seams().beep();
    if (!self)
        return;
    // m_entered is still true here, so taking the focus back emits no second entered().
    selectAll();
    // Taken back at once: the widget that was about to get the focus never receives it.
    setFocus(Qt::OtherFocusReason);
}

void TNumEdit::hideEvent(QHideEvent* e)
{
    // Hidden with its window: the next showing enters afresh.
    m_entered = false;
    // A focus loss arriving after the reset finds m_entered false, so it neither checks the range
    // nor emits exited().
    QLineEdit::hideEvent(e);
}

void TNumEdit::mousePressEvent(QMouseEvent* e)
{
    // Read and cleared at once: only the press that brought the focus selects everything, and a
    // later click places the caret.
    const bool focusCameWithThisPress = m_selectAllOnPress;
    m_selectAllOnPress = false;
    QLineEdit::mousePressEvent(e);
    if (focusCameWithThisPress && e->button() == Qt::LeftButton)
        selectAll();
}

// A null result hands the key to QLineEdit, as for arrows and Delete. Clipboard keys are matched
// as sequences first, so the platform's alternative combinations give the same control characters.
QChar TNumEdit::characterOf(const QKeyEvent& e)
{
    if (e.matches(QKeySequence::Copy))
        return NumEditKeyRules::CtrlC;
    if (e.matches(QKeySequence::Paste))
        return NumEditKeyRules::CtrlV;
    if (e.matches(QKeySequence::Cut))
        return NumEditKeyRules::CtrlX;
    switch (e.key()) {
    case Qt::Key_Backspace: return NumEditKeyRules::Backspace;
    case Qt::Key_Return:
    case Qt::Key_Enter: return QChar(0x0D);
    case Qt::Key_Escape: return QChar(0x1B);
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return {};
    default: break;
    }
    const QString text = e.text();
    if (text.isEmpty())
        return {};
    // Ctrl+B gives 66 - 65 + 1 = 2. Ctrl with Alt is left out because Windows reports AltGr that
    // way.
    QChar c = text.at(0);
    // Ctrl+letter is the letter's control character, as the edit would receive it.
    if ((e.modifiers() & Qt::ControlModifier) && !(e.modifiers() & Qt::AltModifier) && c.isLetter()
        && c.toLatin1() != 0)
        c = QChar(c.toUpper().unicode() - 'A' + 1);
    return c;
}

void TNumEdit::keyPressEvent(QKeyEvent* e)
{
    QPointer<TNumEdit> self(this);
    int key = e->key();
    emit keyDown(key, e->modifiers());
    if (!self)
        return;
    // Only zero has an effect; another value set by the receiver is not used, since the character
    // comes from the event.
    if (key == 0) {
        e->accept();
        return;
    }
    QChar c = characterOf(*e);
    if (c.isNull()) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    emit keyPress(c);
    if (!self)
        return;
    // Accepted even if the character is then dropped or refused, so Enter and Esc do not travel on
    // to the parent window.
    e->accept();
    if (!c.isNull())
        typeCharacter(c);
}

void TNumEdit::typeCharacter(QChar c)
{
    const NumEditKeyRules rules{m_decimals, valto::formats().decimalSeparator};
    // State expects the selection start as caret, while cursorPosition() may be at either end of a
    // selection.
    const NumEditKeyRules::State before{text(), hasSelectedText() ? selectionStart() : cursorPosition(),
                                        int(selectedText().size())};
    const NumEditKeyRules::Outcome out = rules.press(before, c);
    if (out.beep)
        ui::seams().beep();
    if (out.state != before) {
        // setText() moves the caret to the end and clears the undo history, so it runs only for a
        // changed text and before the caret is placed.
        if (out.state.text != before.text)
            setText(out.state.text);
        if (out.state.selLength > 0)
            setSelection(out.state.caret, out.state.selLength);
        else
            setCursorPosition(out.state.caret);
    }
    const QChar pass = out.passed;
    if (pass.isNull())
        return;
    if (pass == NumEditKeyRules::CtrlC) {
        copy();
    } else if (pass == NumEditKeyRules::CtrlV) {
        paste();
    } else if (pass == NumEditKeyRules::CtrlX) {
        cut();
    } else if (pass == NumEditKeyRules::Backspace) {
        backspace();
    } else {
        // The text never scrolls: a character that would run past the visible width is refused.
        QString next = text();
        // Builds the text as it would be after the insertion, with the selection replaced, so that
        // its full width can be measured.
        next.replace(hasSelectedText() ? selectionStart() : cursorPosition(), selectedText().size(), pass);
        if (textArea().width() > 0 && fontMetrics().horizontalAdvance(next) > textArea().width()) {
            ui::seams().beep();
            return;
        }
        insert(QString(pass));
    }
}

// Shared by the width limit and the painting, so both work with the same rectangle.
QRect TNumEdit::textArea() const
{
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    return style()->subElementRect(QStyle::SE_LineEditContents, &opt, this).marginsRemoved(textMargins());
}

void TNumEdit::paintEvent(QPaintEvent* e)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(e);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);

    const QRect r = textArea();
    const QString shown = paintedText();
    const QFontMetrics fm(font());
    const int textWidth = fm.horizontalAdvance(shown);
    // The edit's own margin plus one pixel for the sunken border.
    const int margin = 2 + 1;
    // One past the last pixel, unlike QRect::right(). With r.x() 2, width 100 and a 40-pixel text,
    // x is 58 for right, 32 for centre and 5 for left alignment.
    const int right = r.x() + r.width();
    int x = r.x() + margin;
    if (m_alignment & Qt::AlignRight)
        x = right - textWidth - margin - 1;
    else if (m_alignment & Qt::AlignHCenter)
        x = (r.x() + right - textWidth) / 2;
    // Vertically where the focused edit puts its text, so focusing does not make it jump.
    const int y = r.y() + (r.height() - fm.height() + 1) / 2;

    // The painted form can be wider than the plain text, so it is clipped to the text area.
    p.setClipRect(r);
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.drawText(QRect(x, y, textWidth + 1, fm.height()), Qt::AlignLeft | Qt::AlignTop, shown);
}

} // namespace valto::framework
