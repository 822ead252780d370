#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

namespace valto {

// Reads a date as people type it: day, month, year, with or without separators ("06/03/2024",
// "6-3-24", "06.03.2024", "06032024", "060324"). A two-digit year means 20yy. Nothing is
// guessed: a missing part, an impossible day or a date outside the accepted range is refused,
// never replaced by another date.
class DateParser {
public:
    enum class Status { Ok, Empty, Malformed, Impossible, OutOfRange };

    struct Result {
        Status status = Status::Empty;
        QDate date; // valid exactly when status is Ok

        bool ok() const { return status == Status::Ok; }
    };

    static Result parse(QStringView text);

    // The one accepted range, for every date the user gives.
    static QDate minimum() { return QDate(1900, 1, 1); }
    static QDate maximum() { return QDate(9999, 12, 31); }

    // dd/mm/yyyy, the form dates are shown in.
    static QString format(const QDate& date);
};

} // namespace valto
