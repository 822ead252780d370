#pragma once

#include <QString>

#include <functional>

class QCoreApplication;
class QTranslator;

// What the suite's programs (host, runner) settle before and just after their QApplication
// exists. The module calls none of it: the process and its application object are the host's.
namespace valto::ui {

// Whether a window could be shown to someone: the platform plugin Qt will pick has a display
// to connect to. Headless platforms (offscreen, minimal) count as none.
bool displayReachable();
// The platform Qt will pick is one without a screen (offscreen, minimal).
bool headlessPlatform();

// Before the QApplication: gives the process an owner-only runtime folder of its own when the
// session has none (XDG_RUNTIME_DIR unset), as a desktop session would.
void ensurePrivateRuntimeDir();

// Drops the one notice of the offscreen plugin that every window raises and says nothing
// (propagateSizeHints); every other message goes on to the handler installed before.
void muteHarmlessPlatformNotices();

// Installs Qt's own translation (standard buttons, print, file and calendar dialogs) for the
// session language (1 Portuguese, 2 Spanish, 3 English) from `folder`, by default Qt's
// translations folder. Returns the translator, owned by `app`; nullptr when the language
// needs none or the file is missing: Qt's texts stay English.
QTranslator* installQtTranslation(QCoreApplication& app, int language, const QString& folder = {});

// The language of a command-line program's messages, chosen from the environment as gettext
// chooses it: LC_ALL, LC_MESSAGES, LANG name the locale (the C locale keeps the texts as
// written and ignores LANGUAGE); otherwise LANGUAGE's list, first entry we have texts for, else
// the locale's language. Portuguese (1) or English (3). `variable` reads the environment
// (the process's when empty).
int messageLanguage(const std::function<QString(const char*)>& variable = {});

} // namespace valto::ui
