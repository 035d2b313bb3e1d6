#pragma once

#include <memory>

#include "platform/audio/Audio.h"

namespace vornel {

// The sound of the desktop game: SDL_mixer, its device opened on a thread of
// its own while the game starts (BackgroundAudioOutput), or silence when
// `silent` (a headless run) or when no audio device opens, which is logged once
// and is no reason to stop the game.
std::unique_ptr<AudioOutput> CreateAudioOutput(bool silent);

}  // namespace vornel
