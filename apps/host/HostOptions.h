#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace valto::host {

// What the host is asked to do, from its command line.
struct HostOptions {
    QString settingsPath;            // empty: VALTO_SETTINGS or valto.ini beside the program
    QString libraryPath;             // empty: ../lib/libvalto_mapeamento.so beside the program
    int language = 1;
    int company = 1;
    bool modal = true;
    std::optional<std::uintptr_t> modalFlag; // raw second argument of the report entry point
    int calls = 1;                   // calls of the report entry point
    bool sync = true;                // call DBSync
    bool emptyHandle = false;        // DBSync with a null handle
    bool openDatabase = true;        // the host opens its own connection
    bool libExit = true;             // call LibExit before unloading
    std::optional<int> autoCloseMs;  // close every window the module shows after this delay
    QString screenshotDir;           // with auto-close: grab each window to a PNG first
    double clockOffsetHours = 0.0;   // shift the reference server's clock (test and demo aid)
    std::vector<std::pair<QString, QString>> extraRows; // further session rows NAME=VALUE
};

// Parses the arguments after the program name. Throws valto::EInvalidArgument with a message
// that names the offending option.
HostOptions parseHostOptions(const QStringList& arguments);

QString hostUsage();

} // namespace valto::host
