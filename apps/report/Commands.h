#pragma once

#include <QStringList>

// Subcommands of valto-report. Each takes the arguments after its name and returns the
// process exit code; errors it cannot handle leave as exceptions (main prints them).
// To add one: declare it here and list it in kCommands in main.cpp.
namespace valto::app {

struct Command {
    const char* name;
    const char* usage;     // arguments, for the help text
    const char* summary;
    int (*run)(const QStringList& args);
};

int demoDb(const QStringList& args);
int shippingMapping(const QStringList& args);
int lookup(const QStringList& args);

// The whole number given to an option; an invalid-argument error naming both otherwise.
int wholeNumber(const QString& option, const QString& text);

// Takes the value that follows an option; an invalid-argument error naming the option when
// the arguments end first.
QString takeValue(QStringList& args, const QString& option);

} // namespace valto::app
