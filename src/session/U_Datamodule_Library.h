#pragma once

#include "platform/db/Database.h"
#include "platform/ui/Language.h"
#include "session/SessionLookups.h"
#include "platform/gridpack/GridPack.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

#include <array>

struct ConnectionHandle;

namespace valto::session {

// Image lists the suite's shared data module carries for windows of other modules. Only their
// geometry travels with this module; the pictures belong to those windows.
struct ImageListGeometry {
    int width;
    int height;
    int capacity;
    bool transparent;
};

// A grid style of the shared style repository (not used by this module's windows).
struct GridStyle {
    QFont font;
    QColor color;
    QColor textColor;
};

struct GridStyleRepository {
    std::array<GridStyle, 23> styles; // cxStyle1 .. cxStyle23
    const GridStyle& cxStyle(int number) const { return styles.at(static_cast<std::size_t>(number - 1)); }
};

// Table-view style sheets of the repository.
struct GridStyleSheet {
    QString caption;
};

// Name under which every query of the module reaches Database1.
inline const QString kDatabaseAlias = QStringLiteral("Data_Base");

// The module's data module: owns the one connection Database1 (alias Data_Base), takes over the
// host's connection and session parameters, and runs the role/NLS/company handshake whenever
// it opens a connection of its own.
class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    // Runs DataModuleCreate. Reads the deployment settings for the built-in parameters; a missing
    // settings file is remembered and reported when the module first connects by itself.
    explicit TDataModule_Library(QObject* owner = nullptr);
    ~TDataModule_Library() override;

    valto::ui::LanguageDispatcher siLangDispatcher_Main;
    valto::db::Database Database1;
    ImageListGeometry imageListVeiculos{256, 150, 30, true};
    ImageListGeometry ImageListCheckListVeiculos{256, 150, 30, false};
    ImageListGeometry ImageListPneus{48, 70, 2, false};
    valto::gridpack::Localizer cxLocalizer;
    GridStyleRepository Main_StyleRepository;
    GridStyleSheet Default{QStringLiteral("Windows Standard")};
    GridStyleSheet Default2{QStringLiteral("Windows Standard")};

    // Handlers.
    void DataModuleCreate(QObject* Sender);
    void Database1AfterConnect(valto::db::Database& Sender);

    void SetEmpresa(double codigo_empresa);

    // Reads the session rows the host left for the module, as name=value lines joined with
    // CR LF, and deletes them (only after all were read).
    QString LeParametrosSessao();

    // The database steps of DBSync: close the datasets and the connection, attach the host's
    // handle, read the session rows, detach, take the rows as parameters, attach again.
    // A null handle leaves Database1 closed with the new parameters.
    void takeOverHostConnection(ConnectionHandle* handle);
    // Makes LANGUAGE the dispatcher's active language (1 when missing or not a number).
    void applySessionLanguage();

    // Connection parameters Database1 starts with (deployment values included).
    QStringList builtInParameters() const;
    // Path of the grid layer's translation file: beside the host executable (installed: in the
    // module's share folder).
    static QString translationFilePath();

private:
    void connectionFailedWithoutSettings();
    void checkOwnConnectionParameters(const valto::db::Database& database) const;

    QString m_rolePassword;       // secret: never logged or shown
    QString m_settingsError;      // why the deployment settings could not be read, if so
    QStringList m_builtInParameters;
    bool m_syncedWithoutHandle = false; // the parameters came from a DBSync without a handle
};

} // namespace valto::session
