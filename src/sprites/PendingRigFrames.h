#pragma once

#include "CatRig.h"
#include "Failure.h"
#include "SpriteAtlas.h"

#include <expected>
#include <memory>
#include <thread>

// The gait rig's frames of a newly loaded atlas (walk, run and play), drawn on a thread of their own so
// that choosing another cat does not hold up the frame clock; their mirror images facing left join as
// the atlas's mirroring makes them, flipped when first shown. Every image is allocated when this is made,
// so nothing is left that can fail afterwards; each frame comes out exactly as CatRig::frames and
// CatRig::playFrames make it. The sequences join the atlas all together, on the caller's thread, once
// every frame is drawn.
//
// Move-only. Destroying it (or assigning over it) stops the drawing after the frame in hand.
class PendingRigFrames {
public:
    [[nodiscard]] static std::expected<PendingRigFrames, Failure> create(CatRig rig);

    PendingRigFrames(PendingRigFrames&& other) noexcept;
    PendingRigFrames& operator=(PendingRigFrames&& other) noexcept;
    PendingRigFrames(const PendingRigFrames&) = delete;
    PendingRigFrames& operator=(const PendingRigFrames&) = delete;
    ~PendingRigFrames();

    // Starts drawing on the frames' own thread; does nothing after the first time.
    void start();
    // Never waits: when every frame is drawn, adds the six sequences to `atlas` and answers true (then
    // this holds nothing more).
    bool collect(SpriteAtlas& atlas);
    // Waits for the drawing, or draws on this thread if it never started, then adds the sequences.
    void finish(SpriteAtlas& atlas);

private:
    struct State;
    PendingRigFrames();
    void stop();

    std::unique_ptr<State> m_state;
    std::jthread m_worker; // after m_state: it is stopped before the state goes
};
