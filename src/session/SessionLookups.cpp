/*
 * Answers questions about the session's company and the server's clock, each with its own
 * short-lived query, so nothing is cached between calls. The logo lookup turns every exception
 * into an absent picture, while the other lookups let database errors reach the caller.
 */
#include "session/SessionLookups.h"

#include "platform/db/Query.h"

#include <QBuffer>
#include <QImageReader>

namespace valto::session {

namespace {
const QString kAlias = QStringLiteral("Data_Base");
}

QString upperAsciiOnly(const QString& text)
{
    // Letters outside a to z stay as they are, so "São" becomes "SãO", where QString::toUpper
    // would also change the accented one.
    QString result = text;
    for (QChar& c : result) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            c = QChar(static_cast<char16_t>(u - u'a' + u'A'));
    }
    return result;
}

int EmpresaAtual()
{
    valto::db::Query query(kAlias);
    query.setSql(QStringLiteral("select VALTO.PKG_VALTO.Get_Empresa EMPRESA from dual"));
    query.open();
    valto::db::Field& field = query.fieldByName(QStringLiteral("EMPRESA"));
    // No row and a null company both give 0, which NomeEmpresa shows as "<Todas>".
    if (query.isEmpty() || field.isNull())
        return 0;
    return static_cast<int>(field.asInteger());
}

QString NomeEmpresa(double codigo_empresa)
{
    if (codigo_empresa <= 0)
        return QStringLiteral("<Todas>");
    valto::db::Query query(kAlias);
    query.setSql(QStringLiteral("select RAZAO_SOCIAL NOME from VALTO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    query.paramByName(QStringLiteral("empresa")).setAsFloat(codigo_empresa);
    query.open();
    // A code without a row gives an empty name, distinct from the label for all companies. The
    // text is taken before the query closes.
    const QString name = query.isEmpty() ? QString() : query.fieldByName(QStringLiteral("NOME")).asString();
    query.close();
    return upperAsciiOnly(name);
}

std::optional<QImage> LogotipoEmpresa()
{
    try {
        valto::db::Query query(kAlias);
        query.sql() << QStringLiteral("SELECT LOGOTIPO FROM VALTO_FIS.EMPRESA")
                    << QStringLiteral(" WHERE CODIGO_EMPRESA = VALTO.PKG_VALTO.GET_EMPRESA");
        query.open();
        if (query.isEmpty())
            return std::nullopt;
        const valto::db::Field& field = query.fieldByName(QStringLiteral("LOGOTIPO"));
        if (field.isNull())
            return std::nullopt;
        QByteArray bytes = field.asBytes();
        if (bytes.isEmpty())
            return std::nullopt;
        // The column holds a Windows bitmap; anything else is not a logo.
        QBuffer buffer(&bytes);
        // The buffer reads the byte array in place, so the array must stay alive and unchanged
        // until the image is decoded.
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "BMP");
        reader.setDecideFormatFromContent(false);
        QImage image = reader.read();
        if (image.isNull())
            return std::nullopt;
        return image;
    } catch (...) {
        // A database failure looks the same to the caller as a company without a logo.
        return std::nullopt;
    }
}

valto::DateTime DataHoraServidor()
{
    valto::db::Query query(kAlias);
    // The quotes keep the alias in mixed case; Oracle would otherwise fold it to upper case.
    // SYSDATE is the database host's time, so a wrong workstation clock has no effect.
    query.setSql(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    query.open();
    const valto::DateTime value = query.fieldByName(QStringLiteral("Data")).asDateTime();
    query.close();
    return value;
}

} // namespace valto::session
