/*
 * Turns a snapshot of the program's state into JSON text, decides which path it belongs at and
 * puts it there. location() tries the folder beside the bundle first and falls back to the user's
 * state folder; write() takes the chosen path and the finished bytes. An empty path means there is
 * no place for the file, and it passes through each step until write() answers false.
 */
#include "Diagnostics.h"

#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTimeZone>

#include <unistd.h>

namespace {

QString number(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

QString DiagnosticsReport::rectangleText(const QRectF& rect)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(number(rect.x()), number(rect.y()), number(rect.width()), number(rect.height()));
}

QString DiagnosticsReport::timestampText(const QDateTime& time)
{
    // Converted to UTC first, which makes the fixed +0000 suffix true whatever zone the time came
    // in.
    return time.toTimeZone(QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QStringLiteral(" +0000");
}

QByteArray DiagnosticsReport::json() const
{
    // QJsonObject keeps its keys sorted, which is the order the file promises.
    QJsonObject object;
    object.insert(QStringLiteral("version"), version);
    object.insert(QStringLiteral("pid"), pid);
    object.insert(QStringLiteral("status"), status);
    object.insert(QStringLiteral("sceneFrame"), rectangleText(sceneFrame));
    object.insert(QStringLiteral("itemsCreated"), QJsonArray::fromStringList(itemsCreated));
    object.insert(QStringLiteral("appActive"), appActive);
    object.insert(QStringLiteral("windowVisible"), windowVisible);
    object.insert(QStringLiteral("desktopVisible"), desktopVisible);
    object.insert(QStringLiteral("desktopFrame"), rectangleText(desktopFrame));
    object.insert(QStringLiteral("desktopPinned"), desktopPinned);
    object.insert(QStringLiteral("desktopCatSize"), desktopCatSize);
    object.insert(QStringLiteral("propVisible"), propVisible);
    object.insert(QStringLiteral("displayMode"), displayMode);
    object.insert(QStringLiteral("timestamp"), timestampText(timestamp));
    object.insert(QStringLiteral("sceneVisible"), sceneVisible);
    object.insert(QStringLiteral("sceneOnscreen"), sceneOnscreen);
    object.insert(QStringLiteral("sceneWindowAttached"), sceneWindowAttached);
    // A missing container is written as the text "none" rather than left out, so the key is
    // present in every report.
    object.insert(QStringLiteral("sceneContainerFrame"),
                  sceneContainerFrame ? rectangleText(*sceneContainerFrame) : QStringLiteral("none"));
    object.insert(QStringLiteral("requested"), requested);
    object.insert(QStringLiteral("suspended"), suspended);
    object.insert(QStringLiteral("recoveryAttempts"), recoveryAttempts);
    object.insert(QStringLiteral("event"), event);
    object.insert(QStringLiteral("touchMood"), touchMood);
    object.insert(QStringLiteral("desktopMood"), desktopMood);
    object.insert(QStringLiteral("touchPosition"), touchPosition);
    object.insert(QStringLiteral("desktopPosition"), desktopPosition);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QString Diagnostics::locationBeside(const std::optional<QString>& bundleFolder)
{
    if (!bundleFolder || bundleFolder->isEmpty())
        return {};
    // cleanPath() drops a trailing slash. Without that, "/a/build/Tumblefur/" would count as a
    // folder with an empty file name, and absolutePath() would give the bundle itself instead of
    // "/a/build".
    const QString parent = QFileInfo(QDir::cleanPath(*bundleFolder)).absolutePath();
    return QDir(parent).filePath(QString::fromLatin1(fileName));
}

QString Diagnostics::stateLocation()
{
    QString state = SafeFile::folderFromEnvironment("XDG_STATE_HOME");
    if (state.isEmpty()) {
        const QString home = SafeFile::folderFromEnvironment("HOME");
        if (home.isEmpty())
            return {};
        state = home + QStringLiteral("/.local/state");
    }
    return state + QStringLiteral("/Tumblefur/") + QString::fromLatin1(fileName);
}

QString Diagnostics::location(const std::optional<QString>& bundleFolder)
{
    const QString beside = locationBeside(bundleFolder);
    // Without a bundle folder the state folder is not tried either: the result is empty and
    // nothing gets written.
    if (beside.isEmpty())
        return {};
    const QString folder = QFileInfo(beside).absolutePath();
    // Links are resolved so that a folder which only leads into /usr is recognised too. The result
    // is empty for a folder that does not exist, and then the cleaned path is judged instead.
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    // Under /proc: the bundle is reached through a descriptor (see bundleResourceRoot); its folder is not.
    const bool systemFolder = [](const QString& path) {
        // The slash in the prefix keeps a sibling such as "/usrdata" from matching; "/usr" itself
        // therefore needs its own comparison.
        return path == u"/usr" || path.startsWith(u"/usr/") || path.startsWith(u"/proc/");
    }(resolved.isEmpty() ? QDir::cleanPath(folder) : resolved);
    // access() also fails for a folder that does not exist, so that case goes to the state folder
    // as well.
    if (systemFolder || ::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        return stateLocation();
    return beside;
}

bool Diagnostics::write(const QString& path, const QByteArray& contents)
{
    if (path.isEmpty())
        return false;
    const QString folder = QFileInfo(path).absolutePath();
    // Only the file's folder is created here, with any missing parents; a state folder may not
    // exist before the first write.
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder))
        return false;
    return SafeFile::replace(path, contents, {.onlyOverPlainFiles = true}).has_value();
}
