#include <stdexcept>
#include <string>

#include "platform/render/SdlHandles.h"

namespace vornel::sdl {

Libraries::Libraries(bool video, bool offscreen) {
    // Without this SDL presents the software renderer's frames through OpenGL,
    // which on a machine with no GPU costs 30 times the CPU of the copy itself.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (video) {
        if (offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            throw std::runtime_error(std::string("cannot start the video system: ") +
                                     SDL_GetError());
        }
        video_ = true;
    }
    if (TTF_Init() != 0) {
        const std::string reason = TTF_GetError();
        if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error("cannot start the font renderer: " + reason);
    }
    // Loaders start on first use as well; failing here only means a format is
    // missing, which the first load of such a file reports.
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
}

Libraries::~Libraries() {
    TTF_Quit();
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace vornel::sdl
