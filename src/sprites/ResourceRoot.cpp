#include "ResourceRoot.h"

#include "SafeFile.h"

#include <climits>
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
    const QString folder =
        SafeFile::nameableFolder(slash == 0 ? QByteArrayLiteral("/") : target.first(slash));
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}
