#pragma once

#include "Companion.h"
#include "Failure.h"
#include "SpriteSequence.h"

#include <QString>

#include <expected>
#include <functional>
#include <vector>

// The grooming animation, cut from the shared picture "groom-coats-v1.png": seven rows (one per cat,
// in catalogue order) of four poses, found by scanning for transparent gaps.
namespace GroomingArtwork {

// A closed range of indices: first and last occupied index.
struct Run {
    int first = 0;
    int last = 0;
    bool operator==(const Run&) const = default;
};

// Runs of occupied indices in 0..length-1. Gaps of up to 3 unoccupied indices are bridged; runs that
// span fewer than 62 indices are dropped.
std::vector<Run> isolatedRanges(int length, const std::function<bool(int)>& occupied);

// While one of these lives, loadGroom decodes the grooming picture of a folder once and shares it,
// on any thread, instead of decoding it for every cat (the self-test loads all seven). Nothing is
// kept once the last one goes, so a running program holds no copy of the picture.
class SharedSheet {
public:
    SharedSheet();
    ~SharedSheet();
    SharedSheet(const SharedSheet&) = delete;
    SharedSheet& operator=(const SharedSheet&) = delete;
};

// The eight-frame grooming sequence of `companion` (poses 3, 0, 1, 2, 1, 2, 0, 3; 0.4 s each) from
// `folder` (the CatSprites folder).
[[nodiscard]] std::expected<SpriteSequence, Failure> loadGroom(Companion companion, const QString& folder);

} // namespace GroomingArtwork
