/*
 * Picks the picture to show for a PetLife. frame() advances the view's gait clock and passes the
 * phase to image(), which finds the sequence, turns phase or sprite clock into a time, and the
 * time into a frame.
 */
#include "Sprite.h"

SpriteFrame Sprite::image(const PetLife& life, double gaitCyclesPerUnit, std::optional<double> phase) const
{
    const SpriteSequence* sequence = atlas.sequence(life.animationKey());
    if (!sequence)
        return {};
    const double duration = sequence->duration();
    // While the gait rig walks the pet, the frames follow the distance travelled, not the clock.
    const bool followsGait = life.moving() && !life.turning() && phase;
    const double t =
        followsGait ? duration * *phase : life.spriteClock(duration, personality, gaitCyclesPerUnit);
    const int index = sequence->frameIndex(t);
    // frameIndex gives -1 for a sequence without frames, and an index past the frames if there are
    // more durations than pictures.
    if (index < 0 || index >= static_cast<int>(sequence->frameCount()))
        return {};
    return sequence->shown(static_cast<std::size_t>(index));
}

SpriteFrame Sprite::frame(const PetLife& life, double gaitCyclesPerUnit, GaitClock& gaitClock) const
{
    std::optional<CatGait::Kind> kind;
    if (life.moving())
        kind = life.mood() == PetLife::Mood::wandering ? CatGait::Kind::walk : CatGait::Kind::run;
    // Runs while standing too, with no kind.
    const double phase =
        gaitClock.update(life.gaitPhase / PetLife::gaitPhasePerUnit, gaitCyclesPerUnit, kind);
    return image(life, gaitCyclesPerUnit, phase);
}
