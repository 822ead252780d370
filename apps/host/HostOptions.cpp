/*
 * Turns the host's argument list into a HostOptions in one pass from left to right, then checks
 * the rules that a single argument cannot settle. The struct's defaults stand for whatever is not
 * given. A repeated option overrides its earlier value, while session rows accumulate in the order
 * given. Bad input leaves as EInvalidArgument, so a caller gets either a complete set of options
 * or none.
 */
#include "HostOptions.h"

#include "platform/core/Exception.h"

namespace valto::host {

namespace {

int toInt(const QString& option, const QString& value)
{
    bool ok = false;
    // The whole text must be a decimal int: "12x", an empty value and a number too large for int
    // all clear ok, so none of them passes as 0.
    const int n = value.toInt(&ok);
    if (!ok)
        throw valto::EInvalidArgument(QStringLiteral("%1 expects a whole number, not \"%2\"").arg(option, value));
    return n;
}

double toDouble(const QString& option, const QString& value)
{
    bool ok = false;
    const double n = value.toDouble(&ok);
    if (!ok)
        throw valto::EInvalidArgument(QStringLiteral("%1 expects a number, not \"%2\"").arg(option, value));
    return n;
}

} // namespace

// The text is kept by hand apart from the parser's chain of comparisons, so an option added or
// renamed there must be changed here too. It also lists --help and --version, which main answers
// before parsing; parseHostOptions itself rejects both as unknown.
QString hostUsage()
{
    return QStringLiteral(
        "usage: valto-host [options]\n"
        "  --settings FILE        deployment settings (default: $VALTO_SETTINGS, else valto.ini beside the\n"
        "                         program; installed: /etc/valto/valto.ini)\n"
        "  --library FILE         module to load (default: ../lib/libvalto_mapeamento.so; installed:\n"
        "                         ../lib/valto/libvalto_mapeamento.so)\n"
        "  --language N           session LANGUAGE (1 Portuguese, 2 Spanish, 3 English; default 1)\n"
        "  --company N            session DEFAULT COMPANY and the host's company (default 1)\n"
        "  --modal | --modeless   how the report window opens (default modal)\n"
        "  --modal-flag VALUE     raw register value for the modal flag (only its low byte counts)\n"
        "  --calls N              how many times to open the report window (default 1)\n"
        "  --session-row NAME=VALUE  a further session row for the module (repeatable)\n"
        "  --no-sync              do not call DBSync\n"
        "  --empty-handle         call DBSync with a null handle\n"
        "  --no-database          do not open a connection (implies --no-sync)\n"
        "  --skip-libexit         unload without calling LibExit\n"
        "  --auto-close MS        close every window the module shows after MS milliseconds\n"
        "  --screenshot DIR       with --auto-close: save each window as a PNG in DIR first\n"
        "  --clock-offset HOURS   shift the server clock on the host's own connection\n"
        "  --version              print the version and exit\n"
        "  --help                 print this text and exit\n");
}

HostOptions parseHostOptions(const QStringList& arguments)
{
    HostOptions o;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Captures i by reference and moves it onto the value, so the loop's own increment then
        // steps past it. The next argument is taken whatever it looks like: "--library --modal"
        // sets the library path to "--modal" and leaves the modal choice alone.
        const auto value = [&]() -> QString {
            if (i + 1 >= arguments.size())
                throw valto::EInvalidArgument(QStringLiteral("%1 needs a value").arg(a));
            return arguments[++i];
        };
        if (a == QLatin1String("--settings"))
            o.settingsPath = value();
        else if (a == QLatin1String("--library"))
            o.libraryPath = value();
        else if (a == QLatin1String("--language"))
            o.language = toInt(a, value());
        else if (a == QLatin1String("--company"))
            o.company = toInt(a, value());
        else if (a == QLatin1String("--modal"))
            o.modal = true;
        else if (a == QLatin1String("--modeless"))
            o.modal = false;
        else if (a == QLatin1String("--modal-flag")) {
            bool ok = false;
            const QString v = value();
            // Base 0 lets the prefix choose the notation: "0x101" is 257, whose low byte is 1, and
            // "010" is octal 8. When set, this value wins over --modal and --modeless wherever
            // they stand on the line, because the host consults them only if the flag is absent.
            const qulonglong raw = v.toULongLong(&ok, 0);
            if (!ok)
                throw valto::EInvalidArgument(QStringLiteral("--modal-flag expects a number, not \"%1\"").arg(v));
            o.modalFlag = static_cast<std::uintptr_t>(raw);
        } else if (a == QLatin1String("--calls"))
            o.calls = toInt(a, value());
        else if (a == QLatin1String("--no-sync"))
            o.sync = false;
        else if (a == QLatin1String("--empty-handle"))
            o.emptyHandle = true;
        else if (a == QLatin1String("--no-database")) {
            o.openDatabase = false;
            // DBSync is handed the host's own connection, which is null in such a run. No option
            // sets sync back to true, so the position of --no-database does not matter.
            o.sync = false;
        } else if (a == QLatin1String("--skip-libexit"))
            o.libExit = false;
        else if (a == QLatin1String("--auto-close"))
            o.autoCloseMs = toInt(a, value());
        else if (a == QLatin1String("--screenshot"))
            o.screenshotDir = value();
        else if (a == QLatin1String("--clock-offset"))
            o.clockOffsetHours = toDouble(a, value());
        else if (a == QLatin1String("--session-row")) {
            const QString row = value();
            const qsizetype eq = row.indexOf(QLatin1Char('='));
            // Rejects a missing "=" (-1) and an empty name (0) together. Only the first "="
            // splits: "A=b=c" becomes A with "b=c", and "A=" is accepted with an empty value.
            if (eq <= 0)
                throw valto::EInvalidArgument(QStringLiteral("--session-row expects NAME=VALUE, not \"%1\"").arg(row));
            o.extraRows.emplace_back(row.left(eq), row.mid(eq + 1));
        } else
            throw valto::EInvalidArgument(QStringLiteral("unknown option \"%1\"").arg(a));
    }
    // Zero is allowed: the module is loaded and unloaded without opening the report.
    if (o.calls < 0)
        throw valto::EInvalidArgument(QStringLiteral("--calls cannot be negative"));
    // A negative delay never fires: the run would wait forever.
    if (o.autoCloseMs && *o.autoCloseMs < 0)
        throw valto::EInvalidArgument(QStringLiteral("--auto-close cannot be negative"));
    // Tested after the loop so that the two options may come in either order.
    if (!o.screenshotDir.isEmpty() && !o.autoCloseMs)
        throw valto::EInvalidArgument(QStringLiteral("--screenshot needs --auto-close"));
    return o;
}

} // namespace valto::host
