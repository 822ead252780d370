/*
 * Hooks the reference server into the database drivers: its schema names, and an initializer that
 * checks the login and prepares the session.
 */
#include "platform/db/Driver.h"
#include "platform/db/SqliteDriver.h"
#include "platform/schema/Schema.h"
#include "platform/refserver/Server.h"

#include <mutex>

namespace valto::refserver {

void install()
{
    // Concurrent callers wait until the first registration finishes; later calls add no second
    // initializer.
    static std::once_flag once;
    std::call_once(once, [] {
        db::driver::addSchemas(schema::schemaNames());
        db::sqlite::addConnectionInitializer([](sqlite3* db, const db::sqlite::ConnectionInfo& info) {
            initializeConnection(db, info.param(QStringLiteral("USER NAME")), info.param(QStringLiteral("PASSWORD")));
        });
    });
}

} // namespace valto::refserver
