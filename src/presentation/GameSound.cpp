// Game: the one way short sounds are played.

#include "core/Game.h"

namespace vornel {

void Game::PlaySound(const AudioClipRef& clip, float volumn, double delay) {
    if (!isSound || !clip || !audioSource) return;
    if (delay > 0.0) {
        // The delayed path plays the clip as the source's own, at the source's volume.
        audioSource->clip = clip;
        audioSource->PlayDelayed(delay);
        return;
    }
    audioSource->PlayOneShot(clip, volumn);
}

}  // namespace vornel
