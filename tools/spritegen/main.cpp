// tumblefur-spritegen OUTDIR: draws every cat and writes the complete CatSprites folder.
#include "SheetWriter.h"

#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: tumblefur-spritegen OUTDIR\n", stderr);
        return 2;
    }
    const auto written = SheetWriter(QString::fromLocal8Bit(argv[1])).writeAll();
    if (!written) {
        std::fprintf(stderr, "tumblefur-spritegen: %s\n", written.error().c_str());
        return 1;
    }
    return 0;
}
