// tumblefur-spritegen OUTDIR: draws every cat and writes the complete CatSprites folder.
// tumblefur-spritegen --icons OUTDIR: draws the application icon at every themed size.
#include "Coat.h"
#include "IconArtist.h"
#include "SheetWriter.h"

#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const bool icons = argc == 3 && std::strcmp(argv[1], "--icons") == 0;
    if (argc != 2 && !icons) {
        std::fputs("usage: tumblefur-spritegen OUTDIR\n       tumblefur-spritegen --icons OUTDIR\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[argc - 1]);
    const auto written =
        icons ? IconArtist(Coat::all().front()).writeAll(folder) : SheetWriter(folder).writeAll();
    if (!written) {
        std::fprintf(stderr, "tumblefur-spritegen: %s\n", written.error().c_str());
        return 1;
    }
    return 0;
}
