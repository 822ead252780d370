// Loads arbitrary bytes as the deployment settings file. Either the loader refuses it naming
// the file, or what it loaded, written out and loaded again, reads the same.
#include "FuzzCheck.h"

#include "platform/core/Exception.h"
#include "platform/db/DeploymentSettings.h"

#include <QFile>

using valto::db::DeploymentSettings;
using valto::fuzz::require;

namespace {

// A fresh name each time: the INI reader caches files by name, size and time.
QString freshPath(const QString& stem)
{
    static unsigned long long n = 0;
    return valto::fuzz::scratchDir().filePath(QStringLiteral("%1-%2.ini").arg(stem).arg(++n));
}

bool same(const DeploymentSettings& a, const DeploymentSettings& b)
{
    return a.driver == b.driver && a.serverName == b.serverName && a.hostName == b.hostName && a.port == b.port
        && a.lockTimeoutMs == b.lockTimeoutMs && a.userName == b.userName && a.password == b.password
        && a.rolePassword == b.rolePassword && a.footerBrand == b.footerBrand && a.reportOutline == b.reportOutline
        && a.reportTextSearch == b.reportTextSearch;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = freshPath(QStringLiteral("input"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    DeploymentSettings loaded;
    try {
        loaded = DeploymentSettings::load(path);
    } catch (const valto::EInvalidArgument& e) {
        require(e.message().contains(path), "refused without naming the file", e.message());
        QFile::remove(path);
        return 0;
    }
    QFile::remove(path);
    const QString again = freshPath(QStringLiteral("again"));
    loaded.write(again);
    const DeploymentSettings reread = DeploymentSettings::load(again);
    QFile::remove(again);
    require(same(loaded, reread), "a loaded value does not read back the same once written",
            reread.serverName + u'|' + reread.hostName + u'|' + reread.port + u'|' + reread.footerBrand);
    return 0;
}
