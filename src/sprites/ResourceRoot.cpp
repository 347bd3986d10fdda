/*
 * Follows the /proc link of the running process to the real executable and returns its folder.
 */
#include "ResourceRoot.h"

#include <QFileInfo>

std::optional<QString> bundleResourceRoot()
{
    const QFileInfo executable(QStringLiteral("/proc/self/exe"));
    const QString target = executable.canonicalFilePath();
    // canonicalFilePath gives an empty string when the file does not exist.
    if (target.isEmpty())
        return std::nullopt;
    return QFileInfo(target).absolutePath();
}
