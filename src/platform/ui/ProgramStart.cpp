/*
 * Prepares the process environment for Qt and picks the language for messages. The display checks
 * read environment variables only and open no connection. ensurePrivateRuntimeDir sets
 * XDG_RUNTIME_DIR if it is unset and a folder owned by the user can be had, and
 * muteHarmlessPlatformNotices puts a filter before the message handler in use.
 * installQtTranslation loads Qt's catalogue for a given language, and messageLanguage derives a
 * language from the locale variables; neither calls the other.
 */
#include "platform/ui/ProgramStart.h"

#include "platform/ui/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace valto::ui {

namespace {

QString platformName()
{
    // "xcb:option=value": the plugin is the part before the first colon.
    return qEnvironmentVariable("QT_QPA_PLATFORM").section(QLatin1Char(':'), 0, 0).trimmed();
}

// Doubles as the mark that the filter is installed.
QtMessageHandler g_previousHandler = nullptr;

void filterNotices(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Only a warning with exactly this text is dropped; everything else goes on to the earlier
    // handler.
    if (type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

bool headlessPlatform()
{
    const QString platform = platformName();
    return platform == u"offscreen" || platform == u"minimal";
}

bool displayReachable()
{
    const QString platform = platformName();
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    // Tested first, so a headless plugin counts as no display even when DISPLAY is set.
    if (headlessPlatform())
        return false;
    if (platform.isEmpty())
        return x11 || wayland;
    if (platform == u"xcb")
        return x11;
    // Matches by prefix, so variants such as "wayland-egl" count too.
    if (platform.startsWith(u"wayland"))
        return wayland;
    return true;   // framebuffer and other plugins bring their own screen
}

void ensurePrivateRuntimeDir()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QByteArray dir = QByteArrayLiteral("/tmp/valto-runtime-") + QByteArray::number(uint(getuid()));
    // A folder left by an earlier run is fine at this point; its type and owner are checked below.
    if (mkdir(dir.constData(), 0700) != 0 && errno != EEXIST)
        return;
    // Someone else's folder or a link planted under that name is not ours to use: Qt then
    // falls back and says so, as before.
    struct stat st {};
    // lstat does not follow links, so a symbolic link fails the directory test even if it points
    // to a directory.
    if (lstat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return;
    // An existing folder may have wider permissions: 0755 differs from 0700 and is narrowed, and
    // if that fails the folder is not used.
    if ((st.st_mode & 0777) != 0700 && chmod(dir.constData(), 0700) != 0)
        return;
    qputenv("XDG_RUNTIME_DIR", dir);
}

void muteHarmlessPlatformNotices()
{
    // A second installation would return filterNotices as its own predecessor, and each message
    // passed on would recurse without end.
    if (g_previousHandler)
        return;
    g_previousHandler = qInstallMessageHandler(filterNotices);
}

QTranslator* installQtTranslation(QCoreApplication& app, int language, const QString& folder)
{
    // Qt's built-in texts are English already, so English needs no catalogue.
    if (language != Portuguese && language != Spanish)
        return nullptr;
    const QLocale locale = languageLocale(language);
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    // Owned by the application once installed, so the caller must not delete the returned pointer.
    // load() tries the full locale name, as in qt_pt_BR, before shorter ones such as qt_pt.
    auto* translator = new QTranslator(&app);
    // "qt" is the catalogue that pulls in qtbase and the other modules' files.
    if (!translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"), from)
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

} // namespace valto::ui

namespace valto::ui {

namespace {

// "pt_BR.UTF-8@euro" -> "pt"
QString languagePart(const QString& name)
{
    // All three cuts are needed because any part may be missing: "C.UTF-8" has no underscore and
    // becomes "C" at the second.
    return name.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
}

} // namespace

int messageLanguage(const std::function<QString(const char*)>& variable)
{
    const auto get = [&variable](const char* name) {
        return variable ? variable(name) : qEnvironmentVariable(name);
    };
    QString locale;
    // The first variable that is not empty wins, so LC_ALL overrides the other two.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = get(name);
        if (!locale.isEmpty())
            break;
    }
    const QString localeLanguage = languagePart(locale);
    // Without a real locale the LANGUAGE list is not consulted at all.
    if (localeLanguage.isEmpty() || localeLanguage == u"C" || localeLanguage == u"POSIX")
        return English;
    const QString list = get("LANGUAGE");
    // The list is in order of preference: "es:pt_BR:en" passes over es, which has no branch below,
    // and gives Portuguese. Without a list the locale itself is the only entry.
    const QStringList wanted = list.isEmpty() ? QStringList{locale} : list.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& entry : wanted) {
        const QString language = languagePart(entry);
        if (language == u"pt")
            return Portuguese;
        if (language == u"en")
            return English;
    }
    return English;
}

} // namespace valto::ui
