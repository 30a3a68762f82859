/*
 * Keeps small files in one state folder, each read or replaced whole. Reading and writing both
 * take their path from stateFilePath, so they agree on the place.
 */
#include "platform/statefile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

namespace {

QString stateFolder() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative path counts as unset, as the XDG rules ask, and falls back to the home folder.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/kelvane");
}

} // namespace

std::string stateFilePath(const char* name) {
    return QFile::encodeName(stateFolder() + QLatin1Char('/')).toStdString() + name;
}

std::string readStateFile(const char* name) {
    QFile file(QFile::decodeName(QByteArray::fromStdString(stateFilePath(name))));
    // A pipe or device in its place is not waited on.
    if (!QFileInfo(file).isFile() || file.size() > kStateFileLimit ||
        !file.open(QIODevice::ReadOnly))
        return std::string();
    // The limit holds here too, in case the file grew after the size check.
    return file.read(kStateFileLimit).toStdString();
}

bool writeStateFile(const char* name, const std::string& text) {
    if (!QDir().mkpath(stateFolder()))
        return false;
    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(stateFilePath(name))));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto size = static_cast<qint64>(text.size());
    if (file.write(text.data(), size) != size) {
        // Drops the temporary file, so a short write leaves the old contents in place.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
