// The screen as KWin composes it, Wayland-native windows too, for the whole-program desktop tests: X11's
// root window under XWayland shows none of them. Through KWin's ScreenShot2 D-Bus interface (KWin must
// run with KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 to answer a program it does not know):
//   tumblefur-kwin-screenshot WIDTH HEIGHT FILE
// writes the area from the screen's top-left corner as 8-bit RGB rows, as `import rgb:FILE` does. Exits 0
// once written, 1 when KWin refuses or the picture cannot be had.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QImage>
#include <QVariantMap>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const auto failed = [](const QString& what) {
        std::fprintf(stderr, "%s\n", qPrintable(what));
        return 1;
    };
    if (argc != 4)
        return failed(QStringLiteral("usage: tumblefur-kwin-screenshot WIDTH HEIGHT FILE"));
    const uint width = QString::fromLocal8Bit(argv[1]).toUInt();
    const uint height = QString::fromLocal8Bit(argv[2]).toUInt();

    int pipe[2];
    if (::pipe(pipe) != 0)
        return failed(QStringLiteral("no pipe"));
    QDBusInterface screenshot(QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
                              QStringLiteral("org.kde.KWin.ScreenShot2"), QDBusConnection::sessionBus());
    // KWin writes the picture while the reply is on its way: read the pipe until KWin closes it.
    const QDBusReply<QVariantMap> reply =
        screenshot.call(QStringLiteral("CaptureArea"), 0, 0, width, height,
                        QVariantMap{{QStringLiteral("native-resolution"), true}},
                        QVariant::fromValue(QDBusUnixFileDescriptor(pipe[1])));
    ::close(pipe[1]);
    if (!reply.isValid())
        return failed(QStringLiteral("CaptureArea: ") + reply.error().message());
    QFile in;
    if (!in.open(pipe[0], QIODevice::ReadOnly, QFile::AutoCloseHandle))
        return failed(QStringLiteral("the pipe cannot be read"));
    const QByteArray bits = in.readAll();
    const QVariantMap info = reply.value();
    const int w = info.value(QStringLiteral("width")).toInt();
    const int h = info.value(QStringLiteral("height")).toInt();
    const int stride = info.value(QStringLiteral("stride")).toInt();
    const auto format = QImage::Format(info.value(QStringLiteral("format")).toInt());
    if (w <= 0 || h <= 0 || bits.size() < qsizetype(stride) * h)
        return failed(QStringLiteral("KWin sent no whole picture"));
    const QImage picture = QImage(reinterpret_cast<const uchar*>(bits.constData()), w, h, stride, format)
                               .convertToFormat(QImage::Format_RGB888);
    QFile out(QString::fromLocal8Bit(argv[3]));
    if (!out.open(QIODevice::WriteOnly))
        return failed(QStringLiteral("cannot write ") + out.fileName());
    for (int y = 0; y < picture.height(); ++y)
        out.write(reinterpret_cast<const char*>(picture.constScanLine(y)), qsizetype(picture.width()) * 3);
    return 0;
}
