/*
 * Sets up the module's one database connection and switches it between the module's own settings
 * and a connection lent by the host. The constructor fills Database1 with built-in parameters and
 * hooks a check before connecting and a role, NLS and company handshake after it.
 * takeOverHostConnection later swaps in the host's handle and replaces those parameters with the
 * session rows; applySessionLanguage has to run after that to see the host's language. A failure
 * to read the settings is kept as text and raised once a connection really needs them.
 */
#include "session/U_Datamodule_Library.h"

#include "platform/core/Exception.h"
#include "platform/core/InstallLayout.h"
#include "platform/db/DeploymentSettings.h"
#include "platform/db/Query.h"
#include "platform/ui/Application.h"
#include "session/SessionParameters.h"

#include <QDir>
#include <QFileInfo>

namespace valto::session {

namespace {

const QString kTranslationFileName = QStringLiteral("traducaodevexpress.ini");

// Connection parameters of the suite's data module that carry no deployment value.
QStringList fixedParameters()
{
    return {
        QStringLiteral("NET PROTOCOL=TNS"),
        QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SCHEMA CACHE SIZE=8"),
        QStringLiteral("LANGDRIVER=BLLT1PT0"),
        QStringLiteral("SQLQRYMODE=SERVER"),
        QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("SCHEMA CACHE TIME=-1"),
        QStringLiteral("MAX ROWS=-1"),
        QStringLiteral("BATCH COUNT=200"),
        QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
        QStringLiteral("SCHEMA CACHE DIR="),
        QStringLiteral("ENABLE BCD=FALSE"),
        QStringLiteral("ENABLE INTEGERS=FALSE"),
        QStringLiteral("LIST SYNONYMS=NONE"),
        QStringLiteral("ROWSET SIZE=20"),
        QStringLiteral("BLOBS TO CACHE=6144"),
        QStringLiteral("BLOB SIZE=8192"),
    };
}

// A server message may quote the statement it refused; the role password must not travel on.
QString withoutSecret(QString text, const QString& secret)
{
    // QString::replace with an empty search text matches at each position and would scatter
    // asterisks through the whole message.
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("********"));
    return text;
}

} // namespace

TDataModule_Library::TDataModule_Library(QObject* owner)
    : QObject(owner)
{
    setObjectName(QStringLiteral("DataModule_Library"));
    siLangDispatcher_Main.setObjectName(QStringLiteral("siLangDispatcher_Main"));
    // Registers a pointer to a member, so the registration must not outlive this object; the
    // destructor takes it back.
    valto::ui::LanguageDispatcher::setCurrent(&siLangDispatcher_Main);

    for (GridStyle& style : Main_StyleRepository.styles)
        style.font = QFont(QStringLiteral("Verdana"), 8);

    valto::db::DeploymentSettings settings;
    // A failed load does not stop construction: settings keeps its default values, and the message
    // waits in m_settingsError for checkOwnConnectionParameters or Database1AfterConnect.
    try {
        settings = valto::db::DeploymentSettings::load();
    } catch (const valto::Exception& e) {
        m_settingsError = e.message();
    }
    m_rolePassword = settings.rolePassword;

    m_builtInParameters << settings.connectionParams();
    m_builtInParameters << fixedParameters();
    // Read back by defaultCompanyFromParameters during the handshake. Session rows replace the
    // whole list, this line included, and the company then falls back to the same 1 unless a row
    // names another.
    m_builtInParameters << QStringLiteral("DEFAULT COMPANY=1");

    Database1.setDatabaseName(kDatabaseAlias);
    // A connection of its own goes to the server its settings name; one taken over from the
    // host is whatever the host's handle says.
    Database1.setDriverName(settings.isPostgres() ? settings.driver : QStringLiteral("ORACLE"));
    Database1.setParams(m_builtInParameters);
    // The link's security is the settings file's alone: session rows replace the parameters only.
    Database1.setTls(settings.tls);
    Database1.setAfterConnect([this](valto::db::Database& sender) { Database1AfterConnect(sender); });
    Database1.setBeforeConnect([this](valto::db::Database& sender) { checkOwnConnectionParameters(sender); });

    try {
        DataModuleCreate(this);
    } catch (...) {
        // Creation goes on; the error gets the application object's default handling.
        valto::ui::Application::handle(std::current_exception());
    }
}

TDataModule_Library::~TDataModule_Library()
{
    // Clears the registration only if it is still this object's; a dispatcher registered later
    // stays current.
    if (valto::ui::LanguageDispatcher::current() == &siLangDispatcher_Main)
        valto::ui::LanguageDispatcher::setCurrent(nullptr);
}

QString TDataModule_Library::translationFilePath()
{
    // Beside the host's executable; an installed host keeps the module's files in its share
    // folder instead.
    return QDir(valto::InstallLayout::current().dataDir()).filePath(kTranslationFileName);
}

QStringList TDataModule_Library::builtInParameters() const
{
    return m_builtInParameters;
}

void TDataModule_Library::DataModuleCreate(QObject* /*Sender*/)
{
    const QString path = translationFilePath();
    // Without the translation file the localizer is neither loaded nor activated, and creation
    // continues normally.
    if (!QFileInfo(path).isFile())
        return;
    cxLocalizer.loadFromFile(path);
    cxLocalizer.setLanguageIndex(1);
    cxLocalizer.activate();
}

void TDataModule_Library::connectionFailedWithoutSettings()
{
    throw valto::EInvalidArgument(
        QStringLiteral("The module cannot connect to the database by itself: %1").arg(m_settingsError));
}

// Runs before Database1 connects and turns a missing server name into an explanation; a name of
// blanks counts as missing. The handle-less case is tested first because the parameters then came
// from session rows, so a settings error would point to the wrong cause.
void TDataModule_Library::checkOwnConnectionParameters(const valto::db::Database& database) const
{
    if (!database.paramValue(QStringLiteral("SERVER NAME")).trimmed().isEmpty())
        return;
    // Without a server name the driver could only say that the parameter is missing; say why.
    if (m_syncedWithoutHandle)
        throw valto::EInvalidArgument(QStringLiteral(
            "The module cannot connect to the database by itself: DBSync gave it no connection handle, and "
            "the session rows it read on a connection of its own named no SERVER NAME (the host's rows are "
            "visible only on the host's connection). Call DBSync with the host's connection handle."));
    if (!m_settingsError.isEmpty())
        throw valto::EInvalidArgument(
            QStringLiteral("The module cannot connect to the database by itself: %1. Point the environment "
                           "variable VALTO_SETTINGS at the settings file, or put it at %2.")
                .arg(m_settingsError, valto::InstallLayout::current().defaultSettingsPath()));
    throw valto::EInvalidArgument(
        QStringLiteral("The module cannot connect to the database by itself: the settings file %1 names no "
                       "server_name in its [database] section.")
            .arg(valto::db::DeploymentSettings::defaultPath()));
}

void TDataModule_Library::Database1AfterConnect(valto::db::Database& Sender)
{
    valto::db::Query query(kDatabaseAlias);
    // An empty role password alone is let through to the server; it stops the handshake here only
    // when the settings could not be read either.
    if (m_rolePassword.isEmpty() && !m_settingsError.isEmpty())
        connectionFailedWithoutSettings();

    // A bound value, never statement text: any character may stand in it, and no error or
    // log of the statement can quote it.
    query.setSql(QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY :role_password"));
    query.paramByName(QStringLiteral("role_password")).setAsString(m_rolePassword);
    try {
        query.execSql();
    } catch (const valto::EDatabaseError& e) {
        // Throws a new exception with the password masked but the same error code, so callers can
        // still tell errors apart by code.
        throw valto::EDatabaseError(withoutSecret(e.message(), m_rolePassword), e.code());
    }

    query.setSql(QStringLiteral("BEGIN VALTO.SET_NLS_PARAMETERS; END;"));
    query.execSql();

    query.setSql(QStringLiteral("BEGIN VALTO.PKG_VALTO.SET_EMPRESA(:empresa); END;"));
    // "DEFAULT COMPANY=3" binds 3.0; a missing line or one such as "DEFAULT COMPANY=abc" binds
    // 1.0.
    query.paramByName(QStringLiteral("empresa")).setAsFloat(defaultCompanyFromParameters(Sender.params()));
    query.execSql();
}

// Changes the company in the database session only. The parameters keep their DEFAULT COMPANY, so
// a later connection that runs Database1AfterConnect starts from that value again.
void TDataModule_Library::SetEmpresa(double codigo_empresa)
{
    valto::db::Query query(kDatabaseAlias);
    query.setSql(QStringLiteral("BEGIN VALTO.PKG_VALTO.SET_EMPRESA(:empresa); END;"));
    query.paramByName(QStringLiteral("empresa")).setAsFloat(codigo_empresa);
    query.execSql();
}

QString TDataModule_Library::LeParametrosSessao()
{
    valto::db::Query query(QStringLiteral("data_base"));
    // In LIKE the asterisks are literal and % is the wildcard, so the marker must start the name.
    // The order matters later: parameterValue takes the first line of a repeated name. A row
    // "*BDE*LANGUAGE" with value "2" ends up as "LANGUAGE=2".
    query.setSql(QStringLiteral("select * from valto.valto_session where name like '*BDE*%' order by n_value"));
    query.open();
    std::vector<SessionRow> rows;
    for (query.first(); !query.eof(); query.next()) {
        rows.push_back(SessionRow{query.fieldByName(QStringLiteral("name")).asString(),
                                  query.fieldByName(QStringLiteral("c_value")).asString()});
    }
    query.setSql(QStringLiteral("delete valto.valto_session where name like '*BDE*%'"));
    query.execSql();
    return joinParameterLines(parameterLinesFromRows(rows));
}

void TDataModule_Library::takeOverHostConnection(ConnectionHandle* handle)
{
    Database1.closeDataSets();
    Database1.close();
    // Cleared before the read, so that a connection failure during it is not blamed on session
    // rows that have not arrived yet.
    m_syncedWithoutHandle = false;
    // The host's rows are visible only on its own connection, so the handle has to be attached
    // before LeParametrosSessao runs.
    Database1.attachHandle(handle);
    const QString text = LeParametrosSessao();
    Database1.detachHandle();
    // No rows means no parameters at all: the built-in ones are not restored, and language and
    // default company both read as 1.
    if (text.isEmpty())
        Database1.setParams({});
    else
        Database1.setParamsText(text);
    // Set only once the read has succeeded and the new parameters are in place, since the flag
    // describes where those came from.
    m_syncedWithoutHandle = handle == nullptr;
    Database1.attachHandle(handle);
}

void TDataModule_Library::applySessionLanguage()
{
    // A number outside the known languages, such as 7, is passed on unchanged; only missing or
    // non-numeric text becomes 1.
    siLangDispatcher_Main.setActiveLanguage(languageFromParameters(Database1.params()));
}

} // namespace valto::session
