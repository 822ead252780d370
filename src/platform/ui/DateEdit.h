#pragma once

#include <QDate>
#include <QLineEdit>
#include <QPointer>

class QCalendarWidget;

namespace valto::ui {

// A date field that takes a whole date typed the way people type it ("06/03/2024",
// "06032024", "6/3/24"; see DateParser), with a drop-down calendar (F4, Alt+Down or the arrow).
// Entering the field selects all of it, so typing replaces the date. Leaving it with a text
// that is not a date in the accepted range shows why and puts the focus back; the field never
// swaps in a date the user did not give.
class DateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    // The last date the field accepted (typed, picked or set).
    QDate date() const { return m_date; }
    void setDate(const QDate& date);

    // Whether the text on screen is the accepted date: false while a typed text has not been
    // accepted, or was refused.
    bool hasAcceptedText() const;
    // Takes the typed text as the date; on a refusal tells the user why, selects the text and
    // keeps the focus here. Returns whether the field now holds an accepted date.
    bool acceptInput();

    // The message shown for a refused text (in Portuguese, as the windows are).
    static QString refusal(const QString& text);

    void showCalendar();
    QCalendarWidget* calendar() const { return m_calendar; }

signals:
    void dateChanged(const QDate& date);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void pick(const QDate& date);

    QDate m_date;
    QPointer<QWidget> m_popup;
    QCalendarWidget* m_calendar = nullptr;
    bool m_refusing = false;
    // A refusal owed for the last exit, until it is shown or the text accepted.
    bool m_checkPending = false;
};

} // namespace valto::ui
