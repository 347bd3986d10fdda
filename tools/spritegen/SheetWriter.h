#pragma once

#include <QString>

#include <expected>
#include <string>

// Lays the cats' poses out into the CatSprites sheets and writes them, with their frame tables, into
// one folder. Checks on the way every rule the sprite loader applies, so a broken drawing fails here
// with a clear message rather than at the cat's first appearance.
class SheetWriter {
public:
    explicit SheetWriter(QString folder);

    [[nodiscard]] std::expected<void, std::string> writeAll() const;

private:
    [[nodiscard]] std::expected<void, std::string> writeMainSheets() const;
    [[nodiscard]] std::expected<void, std::string> writeHugSheet(const QString& stem,
                                                                 std::initializer_list<int> cats) const;
    [[nodiscard]] std::expected<void, std::string> writeGroomSheet() const;

    QString m_folder;
};
