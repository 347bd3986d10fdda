/*
 * Draws the walking, running and playing frames of a rig on a worker thread and hands them to a
 * SpriteAtlas once they are complete. create allocates all images up front, start launches the
 * worker, collect takes the frames if they are ready, and finish waits for them or draws them
 * itself. The worker and the owner share one heap-held State, whose drawn flag tells the owner
 * that the images may be touched.
 */
#include "PendingRigFrames.h"

#include "PetAnimation.h"

#include <QImage>

#include <array>
#include <atomic>
#include <cassert>
#include <utility>
#include <vector>

namespace {

constexpr int side = CatRig::side;
constexpr std::size_t perPart = CatRig::framesPerCycle;

} // namespace

struct PendingRigFrames::State {
    struct Part {
        PetAnimation right;
        PetAnimation left;
        std::vector<QImage> frames;
    };

    CatRig rig;
    std::array<Part, 3> parts{{
        {PetAnimation::walkRight, PetAnimation::walkLeft, {}},
        {PetAnimation::runRight, PetAnimation::runLeft, {}},
        {PetAnimation::playRight, PetAnimation::playLeft, {}},
    }};
    std::atomic<bool> drawn = false;
    // Set and read on the owner's side only, never by the worker, so it need not be atomic.
    bool collected = false;

    // Draws every frame unless asked to stop; only this state's own images are written.
    void draw(std::stop_token stop)
    {
        for (Part& part : parts) {
            for (std::size_t k = 0; k < perPart; ++k) {
                if (stop.stop_requested())
                    return;
                drawFrame(part, k);
            }
        }
        // Released after the last frame is written, so a thread that reads true with acquire also
        // sees the finished pixels. A stopped draw leaves it false.
        drawn.store(true, std::memory_order_release);
    }

    void drawFrame(Part& part, std::size_t k)
    {
        QImage& frame = part.frames[k];
        const double step = double(k) / perPart;
        // The same parameters as CatRig::frames and CatRig::playFrames.
        std::expected<void, Failure> done;
        if (part.right == PetAnimation::walkRight)
            done = rig.drawFrame(frame, step, CatGait::Kind::walk);
        else if (part.right == PetAnimation::runRight)
            done = rig.drawFrame(frame, step, CatGait::Kind::run);
        else
            done = rig.drawFrame(frame, 0, CatGait::Kind::walk, double(k) / (perPart - 1));
        // Only a frame of the wrong size or format can fail, and every one here was made right.
        assert(done);
        (void)done;
    }

    void moveInto(SpriteAtlas& atlas)
    {
        const std::vector<double> durations(perPart, 1.0 / double(perPart));
        for (Part& part : parts) {
            atlas.sequences[part.right] = SpriteSequence{std::move(part.frames), durations, nullptr};
            // Built from the right-facing sequence just stored, so that one must be in the atlas
            // first.
            atlas.sequences[part.left] = SpriteSequence::mirrorOf(atlas.sequences[part.right]);
        }
        collected = true;
    }
};

PendingRigFrames::PendingRigFrames() : m_state(std::make_unique<State>()) {}

PendingRigFrames::PendingRigFrames(PendingRigFrames&& other) noexcept = default;

PendingRigFrames& PendingRigFrames::operator=(PendingRigFrames&& other) noexcept
{
    if (this != &other) {
        // The worker holds a raw pointer to the old State, so it must have ended before that State
        // is replaced and freed.
        stop();
        m_state = std::move(other.m_state);
        m_worker = std::move(other.m_worker);
    }
    return *this;
}

PendingRigFrames::~PendingRigFrames()
{
    stop();
}

void PendingRigFrames::stop()
{
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
}

std::expected<PendingRigFrames, Failure> PendingRigFrames::create(CatRig rig)
{
    PendingRigFrames pending;
    pending.m_state->rig = std::move(rig);
    for (State::Part& part : pending.m_state->parts) {
        part.frames.reserve(perPart);
        for (std::size_t k = 0; k < perPart; ++k) {
            QImage image(side, side, QImage::Format_RGBA8888_Premultiplied);
            if (image.isNull())
                return std::unexpected(CatRig::invalid("Skin canvas"));
            part.frames.push_back(std::move(image));
        }
    }
    return pending;
}

void PendingRigFrames::start()
{
    // Does nothing on a moved-from object, while a worker has yet to be joined, or once all frames
    // are drawn.
    if (!m_state || m_worker.joinable() || m_state->drawn.load(std::memory_order_acquire))
        return;
    m_worker = std::jthread([state = m_state.get()](std::stop_token stop) { state->draw(stop); });
}

bool PendingRigFrames::collect(SpriteAtlas& atlas)
{
    // Frames are moved out only once: later calls return true without touching the atlas, and a
    // moved-from object returns false.
    if (!m_state || m_state->collected)
        return m_state != nullptr;
    if (!m_state->drawn.load(std::memory_order_acquire))
        return false;
    if (m_worker.joinable())
        m_worker.join();
    m_state->moveInto(atlas);
    return true;
}

void PendingRigFrames::finish(SpriteAtlas& atlas)
{
    if (!m_state || m_state->collected)
        return;
    if (m_worker.joinable())
        m_worker.join();
    // Reached when start was never called. A default stop_token can never request a stop, so this
    // draw always completes.
    if (!m_state->drawn.load(std::memory_order_acquire))
        m_state->draw(std::stop_token{});
    m_state->moveInto(atlas);
}
