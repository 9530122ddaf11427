#include "platform/savefile.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

namespace platform {

bool WriteFileReplacing(const std::string &path, const std::string &bytes, std::string *error)
{
    const QString name = QString::fromStdString(path);
    QSaveFile file(name);
    // Never fall back to writing the old file in place.
    file.setDirectWriteFallback(false);
    auto fail = [&](const QString &why) {
        if (error)
            *error = (why.isEmpty() ? QStringLiteral("the file could not be written") : why).toStdString();
        file.cancelWriting();
        return false;
    };
    // Unbuffered, so every write reaches the file at once and a full disk or
    // a file-size limit is seen right there. A buffered save file keeps the
    // tail of a small file in memory until commit(), whose flush may fail
    // while commit() still renames the torn file over the old one and
    // reports success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    const char *data = bytes.data();
    qint64 left = static_cast<qint64>(bytes.size());
    while (left > 0) {
        const qint64 n = file.write(data, left);
        if (n <= 0)
            return fail(file.errorString());
        data += n;
        left -= n;
    }
    // Nothing may be left in a buffer, and no write may have failed unseen.
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    if (!file.commit()) {
        if (error)
            *error = file.errorString().toStdString();
        return false;
    }
    return true;
}

bool ReadWholeFile(const std::string &path, std::size_t limit, std::string &bytes, std::string *error)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString().toStdString();
        return false;
    }
    const QByteArray data = file.read(static_cast<qint64>(limit) + 1);
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString().toStdString();
        return false;
    }
    if (static_cast<std::size_t>(data.size()) > limit) {
        if (error)
            *error = "the file is larger than " + std::to_string(limit) + " bytes";
        return false;
    }
    bytes.assign(data.constData(), static_cast<std::size_t>(data.size()));
    return true;
}

} // namespace platform
