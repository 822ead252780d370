// valto-report: command-line tools around the report module (demo database, batch runs).

#include "apps/report/Commands.h"
#include "apps/report/RunnerTexts.h"
#include "platform/core/Exception.h"
#include "platform/core/InstallLayout.h"
#include "platform/core/OutputFile.h"
#include "platform/ui/ProgramStart.h"

#include <QApplication>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <exception>
#include <span>
#include <string_view>

// Picks one of three commands by the first argument, prepares Qt for it and turns the outcome into
// the exit code. main answers help, version, an unknown command and a missing display from the raw
// argv, before a QApplication exists; only then does it start Qt and hand the remaining arguments
// to the function in the command's table entry. shipping-mapping reads those arguments through the
// two helpers defined first, which throw EInvalidArgument on bad input instead of returning a
// default.
int valto::app::wholeNumber(const QString& option, const QString& text)
{
    bool ok = false;
    // The whole text must be a decimal number that fits an int: "12" gives 12, while "12a", "1.5",
    // an empty text and "2147483648" leave ok false. Ranges are the caller's to check, as
    // shipping-mapping does for languages 1 to 3.
    const int n = text.toInt(&ok);
    if (!ok)
        throw valto::EInvalidArgument(valto::app::msg("%1: '%2' is not a whole number").arg(option, text));
    return n;
}

// Expects the option itself to be off the list already, so the first entry is its value. The list
// is the caller's own: removing the value here lets the caller's loop go on at the next option.
QString valto::app::takeValue(QStringList& args, const QString& option)
{
    if (args.isEmpty())
        throw valto::EInvalidArgument(valto::app::msg("%1 needs a value").arg(option));
    return args.takeFirst();
}

namespace {

using valto::app::Command;

// The order here is the order of the usage text. Each summary is also the key of its translation,
// so a changed summary shows in English until the Portuguese table has the new text; the argument
// line is printed untranslated.
const Command kCommands[] = {
    {"demo-db", "DIR [--seed N] [--scale N] [--force] [--postgres CONNINFO]",
     "create a reference database with a demo meat plant, and its settings files, in DIR; --postgres\n"
     "      also writes the plant into the empty PostgreSQL database CONNINFO names (libpq connection string)",
     valto::app::demoDb},
    {"shipping-mapping",
     "--db-settings FILE --from DD/MM/YYYY --to DD/MM/YYYY [--line ID] [--by-warehouse] [--show-sif] "
     "[--language N] [--company N] [--pdf OUT.pdf] [--xlsx OUT.xlsx] [--export-dialog] [--screenshot DIR] "
     "[--time-first-page] [--again] [--find TEXT] [--outline] [--quiet]",
     "write the outbound shipping mapping report to a PDF file and/or its master rows to a workbook "
     "(optionally PNGs of the window and preview); --export-dialog opens the export dialog on a display;\n"
     "      --find prints each page where TEXT stands with the headings over it (exit 1: nothing matched);\n"
     "      --outline writes the report's group tree into the PDF as bookmarks; --again runs it once more\n"
     "      in the same session and prints that run's time; on a terminal the run's progress shows on\n"
     "      stderr (--quiet: none); a start date after the end date is refused (exit 2)",
     valto::app::shippingMapping},
    {"lookup",
     "basic|word|word5|multi --db-settings FILE [--sql TEXT] [--result-field N] [--default-field N] "
     "[--default-operator N] [--order-field NAME] [--single] [--active-field NAME] [--company N] "
     "[--screenshot DIR] [--answer STEPS]",
     "open a lookup dialog and print the chosen value(s); exit 1 on cancel, 2 when the lookup failed.\n"
     "      Without --sql a demo statement per kind. STEPS, separated by ';', play the dialog without a\n"
     "      display: search=TEXT, field=NAME, op=OPERATOR, row=N, mark=N[,N...], sort=N (column title),\n"
     "      all, none, invert, active, inactive (situation boxes), then ok or cancel",
     valto::app::lookup},
};

int usage(FILE* out)
{
    QTextStream s(out);
    s << valto::app::msg("usage: valto-report <command> [arguments]\n       valto-report <command> --help\n"
                         "       valto-report --version\n\ncommands:\n");
    for (const Command& c : std::span(kCommands))
        s << "  " << c.name << ' ' << c.usage << "\n      " << valto::app::msg(c.summary) << '\n';
    // Usage that was asked for goes to stdout and succeeds with 0; usage shown because the command
    // line was wrong goes to stderr and gives 2.
    return out == stderr ? 2 : 0;
}

int commandUsage(const Command& c)
{
    QTextStream(stdout) << valto::app::msg("usage:") << " valto-report " << c.name << ' ' << c.usage << "\n      "
                        << valto::app::msg(c.summary) << '\n';
    return 0;
}

bool isHelp(std::string_view a)
{
    return a == "--help" || a == "-h";
}

// The session language the run asks for (--language N), Portuguese by default.
int sessionLanguage(int argc, char** argv)
{
    // Runs on the raw argv because the translation is installed before the command parses its
    // options. The bound i + 1 < argc skips a trailing --language without a value, and atoi turns
    // a text that is no number into 0; neither is reported here, as that is left to the command's
    // own parsing.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string_view(argv[i]) == "--language")
            return std::atoi(argv[i + 1]);
    return 1;
}

} // namespace

// The order matters: everything that can end the run early comes first, then the environment, then
// QApplication, then the command. Texts are already translated before the application exists, so
// msg must keep working without one.
int main(int argc, char** argv)
{
    // Usage needs no display and leaves nothing behind: answered before anything starts.
    if (argc < 2)
        return usage(stderr);
    const std::string_view name = argv[1];
    if (isHelp(name) || name == "help")
        return usage(stdout);
    if (name == "--version") {
        QTextStream(stdout) << "valto-report " << valto::programVersion() << '\n';
        return 0;
    }
    // The match is exact and case-sensitive; the end of the table stands for an unknown command.
    const auto command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                      [name](const Command& c) { return name == c.name; });
    if (command == std::end(kCommands)) {
        QTextStream(stderr) << "valto-report: "
                            << valto::app::msg("unknown command '%1'").arg(QString::fromLocal8Bit(argv[1])) << '\n';
        return usage(stderr);
    }
    // Help wins wherever it stands after the command, even next to options that are wrong or
    // incomplete. With argc 2 the range is empty and the run goes on.
    if (std::any_of(argv + 2, argv + argc, [](const char* a) { return isHelp(a); }))
        return commandUsage(*command);

    // A batch tool: no display needed unless the run is for a person: the export dialog, or
    // a lookup that plays no script.
    const bool wantsWindow =
        std::any_of(argv + 2, argv + argc, [](const char* a) { return std::string_view(a) == "--export-dialog"; })
        || (name == "lookup" && std::none_of(argv + 2, argv + argc, [](const char* a) {
               // Either option makes a lookup run without a person, so one of them is enough to do
               // without a display.
               return std::string_view(a) == "--answer" || std::string_view(a) == "--screenshot";
           }));
    if (wantsWindow && !valto::ui::displayReachable()) {
        QTextStream(stderr) << "valto-report " << command->name << ": "
                            << valto::app::msg("this run opens a window and needs a display (DISPLAY is not set)")
                            << (name == "lookup" ? valto::app::msg("; --answer STEPS plays the lookup without one")
                                                 : QString())
                            << '\n';
        return 2;
    }
    // Qt reads this variable while QApplication is constructed, so it has to be set before that. A
    // platform the user chose is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !wantsWindow)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    valto::ignoreFileSizeSignal();
    valto::ui::ensurePrivateRuntimeDir();
    valto::ui::muteHarmlessPlatformNotices();
    QApplication app(argc, argv);
    valto::ui::installQtTranslation(app, sessionLanguage(argc, argv));
    // Skips the program name and the command. The list is taken after QApplication has removed the
    // options Qt handles itself, so a command does not see those.
    const QStringList args = QCoreApplication::arguments().mid(2);
    try {
        // The command's own result becomes the exit code, such as 1 from shipping-mapping when
        // --find matched nothing; an exception that escapes it also ends in 1.
        return command->run(args);
    } catch (const valto::Exception& e) {
        QTextStream(stderr) << "valto-report " << command->name << ": " << e.message() << '\n';
        return 1;
    } catch (const std::exception& e) {
        QTextStream(stderr) << "valto-report " << command->name << ": " << e.what() << '\n';
        return 1;
    }
}
