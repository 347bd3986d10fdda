#include "ResourceRoot.h"

#include <QFile>

#include <climits>
#include <fcntl.h>
#include <unistd.h>

std::optional<QString> bundleResourceRoot()
{
    // The link's own bytes: a QString of a name that is not valid UTF-8 would name another folder.
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", target.data(), size_t(target.size()));
    if (length <= 0 || length >= target.size())
        return std::nullopt;
    target.truncate(length);
    const qsizetype slash = target.lastIndexOf('/');
    if (slash < 0)
        return std::nullopt;
    const QByteArray folder = slash == 0 ? QByteArrayLiteral("/") : target.first(slash);
    const QString name = QFile::decodeName(folder);
    if (QFile::encodeName(name) == folder)
        return name;
    // Qt cannot spell this folder's name, but the system finds files by bytes: a descriptor of the folder,
    // held for the whole run, gives it a plain name under /proc.
    static const int descriptor = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    return QStringLiteral("/proc/self/fd/%1").arg(descriptor);
}
