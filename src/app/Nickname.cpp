/*
 * Turns typed text into a storable name and a cat's full name into a placeholder, keeping no
 * state.
 */
#include "Nickname.h"

#include <QTextBoundaryFinder>

namespace Nickname {

QString fromEntry(const QString& text)
{
    const QString trimmed = text.trimmed();
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, trimmed);
    qsizetype end = 0;
    for (int count = 0; count < maximumLength; ++count) {
        // Gives -1 past the last character, so a short text ends the loop with `end` at its
        // length, and an empty one leaves it at 0.
        const qsizetype next = characters.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return trimmed.left(end);
}

QString placeholderFor(const QString& catName)
{
    const qsizetype cut = catName.indexOf(QStringLiteral(" ("));
    return cut < 0 ? catName : catName.left(cut);
}

} // namespace Nickname
