#include "platform/core/OutputFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <csignal>

namespace valto {

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

bool writeFully(QIODevice& device, const QByteArray& data)
{
    // A file-size limit or a nearly full disk first cuts a write short without an error; only
    // the next write fails with the reason.
    qint64 done = 0;
    while (done < data.size()) {
        const qint64 n = device.write(data.constData() + done, data.size() - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

OutputFile::OutputFile(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile() && !info.isDir())
        m_direct = std::make_unique<QFile>(path);
    else {
        m_save = std::make_unique<QSaveFile>(path);
        m_save->setDirectWriteFallback(false);
    }
}

OutputFile::~OutputFile() = default;   // an uncommitted QSaveFile removes its temporary file

QFileDevice& OutputFile::file() const
{
    if (m_direct)
        return *m_direct;
    return *m_save;
}

bool OutputFile::open()
{
    return file().open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool OutputFile::write(const QByteArray& data)
{
    return writeFully(file(), data);
}

bool OutputFile::commit()
{
    if (m_direct) {
        if (m_direct->error() != QFileDevice::NoError)
            return false;
        m_direct->close();
        return m_direct->error() == QFileDevice::NoError;
    }
    return m_save->commit();
}

QString OutputFile::errorString() const
{
    return file().errorString();
}

QIODevice& OutputFile::device()
{
    return file();
}

} // namespace valto
