/*
 * A line edit for dates that keeps two things apart: the text on screen and m_date, the last
 * accepted date. Typed text becomes the date only through acceptInput(), which a real loss of
 * focus schedules and other code may call directly; the calendar goes through pick(). Both end in
 * setDate(), which rewrites the text in the standard form. m_refusing and m_checkPending keep one
 * exit from showing the refusal twice.
 */
#include "platform/ui/DateEdit.h"

#include "platform/core/DateParser.h"
#include "platform/ui/Language.h"
#include "platform/ui/ModalSeams.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace valto::ui {

DateEdit::DateEdit(QWidget* parent) : QLineEdit(parent)
{
    // Digits and the usual separators; the parser decides what they mean.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9/.\\- ]{0,10}")), this));
    setMaxLength(10);

    auto* drop = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    drop->setObjectName(QStringLiteral("dropDown"));
    drop->setToolTip(QStringLiteral("Calendário (F4)"));
    connect(drop, &QAction::triggered, this, &DateEdit::showCalendar);

    m_popup = new QWidget(this, Qt::Popup);
    m_popup->setObjectName(QStringLiteral("calendarPopup"));
    auto* box = new QVBoxLayout(m_popup);
    box->setContentsMargins(1, 1, 1, 1);
    m_calendar = new QCalendarWidget(m_popup);
    m_calendar->setObjectName(QStringLiteral("calendar"));
    m_calendar->setMinimumDate(DateParser::minimum());
    m_calendar->setMaximumDate(DateParser::maximum());
    m_calendar->setGridVisible(true);
    box->addWidget(m_calendar);
    // A double click or Enter raises activated, a single click raises clicked, so pick() can run
    // twice for one choice. The second run finds the same date and emits no dateChanged.
    connect(m_calendar, &QCalendarWidget::activated, this, &DateEdit::pick);
    connect(m_calendar, &QCalendarWidget::clicked, this, &DateEdit::pick);
}

void DateEdit::setDate(const QDate& date)
{
    const bool changed = date != m_date;
    m_date = date;
    // Rewritten even when the date is the same, so an accepted "6/3/24" becomes 06/03/2024. An
    // invalid date empties the field.
    setText(date.isValid() ? DateParser::format(date) : QString());
    if (changed)
        emit dateChanged(m_date);
}

bool DateEdit::hasAcceptedText() const
{
    // An empty field that has no date counts as accepted and can be left; clearing a field that
    // has one does not.
    return text() == (m_date.isValid() ? DateParser::format(m_date) : QString());
}

QString DateEdit::refusal(const QString& text)
{
    const auto result = DateParser::parse(text);
    const QString range = QStringLiteral("%1 a %2").arg(DateParser::format(DateParser::minimum()),
                                                        DateParser::format(DateParser::maximum()));
    // Without a default label a compiler can warn when a status is added and not handled here.
    switch (result.status) {
    case DateParser::Status::Ok:
        return {};
    case DateParser::Status::Empty:
        return QStringLiteral("Informe a data (dia, mês e ano), por exemplo 06/03/2024.");
    case DateParser::Status::Malformed:
        return QStringLiteral("\"%1\" não é uma data. Informe dia, mês e ano, por exemplo 06/03/2024, "
                              "06032024 ou 6/3/24.").arg(text.trimmed());
    case DateParser::Status::Impossible:
        return QStringLiteral("A data \"%1\" não existe.").arg(text.trimmed());
    case DateParser::Status::OutOfRange:
        return QStringLiteral("A data \"%1\" está fora do intervalo aceito (%2).").arg(text.trimmed(), range);
    }
    return {};
}

bool DateEdit::acceptInput()
{
    if (hasAcceptedText())
        return true;
    // The text is judged now, so a check still queued by focusOutEvent() has nothing left to do.
    m_checkPending = false;
    const auto result = DateParser::parse(text());
    if (result.ok()) {
        setDate(result.date);
        return true;
    }
    // A call that arrives while the message is open fails without opening a second one.
    if (m_refusing)
        return false;
    m_refusing = true;
    // The message runs a nested loop: the window may be closed and destroyed meanwhile.
    const QPointer<DateEdit> self(this);
    seams().message(MessageKind::Warning, QString(), refusal(text()), MessageButtons::Ok);
    // After the window is destroyed no member may be touched, not even m_refusing.
    if (!self)
        return false;
    m_refusing = false;
    setFocus(Qt::OtherFocusReason);
    selectAll();
    return false;
}

void DateEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // After the click that brought the focus has placed the cursor.
    QTimer::singleShot(0, this, [this] {
        // The focus may have moved on before the timer runs.
        if (hasFocus())
            selectAll();
    });
}

void DateEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // The user moved on (Tab, click, a button clearing the focus): the text must be a date.
    // A popup, a message box or another window taking over is not leaving the field.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason || m_refusing)
        return;
    if (hasAcceptedText())
        return;
    // Refused outside the focus change, which must finish first.
    m_checkPending = true;
    // A button that takes the focus may call acceptInput() in its own handler first; the flag is
    // then clear and the user sees one message. A field hidden or disabled by then is not checked.
    QTimer::singleShot(0, this, [this] {
        if (m_checkPending && isVisible() && isEnabled())
            acceptInput();
    });
}

void DateEdit::keyPressEvent(QKeyEvent* event)
{
    // Handled before the base class, which does not see these keys.
    if (event->key() == Qt::Key_F4
        || ((event->modifiers() & Qt::AltModifier) && event->key() == Qt::Key_Down)) {
        showCalendar();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DateEdit::showCalendar()
{
    const auto typed = DateParser::parse(text());
    // A readable typed text wins even before it is accepted: with 01/01/2024 accepted and "6/3/24"
    // typed, the calendar opens on 06/03/2024. Selecting the day here does not change the field;
    // only pick() does.
    const QDate shown = typed.ok() ? typed.date : (m_date.isValid() ? m_date : QDate::currentDate());
    // Month and day names in the module's language, not the process's.
    m_calendar->setLocale(languageLocale(LanguageDispatcher::currentLanguage()));
    m_calendar->setSelectedDate(shown);
    m_popup->adjustSize();
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
    // Lets the arrow keys move through the days. The popup reason keeps focusOutEvent() from
    // treating this as leaving the field.
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void DateEdit::pick(const QDate& date)
{
    m_popup->hide();
    // Replaces whatever was typed, so a half-written text is not refused afterwards.
    setDate(date);
    setFocus(Qt::PopupFocusReason);
    selectAll();
}

} // namespace valto::ui
