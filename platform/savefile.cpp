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
            *error = why.toStdString();
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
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
