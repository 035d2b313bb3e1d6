#pragma once

// Owning handles for the SDL objects the platform keeps. Only platform sources
// include this: it brings in the SDL headers.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <memory>

namespace vornel::sdl {

struct Deleter {
    void operator()(SDL_Window* p) const { SDL_DestroyWindow(p); }
    void operator()(SDL_Renderer* p) const { SDL_DestroyRenderer(p); }
    void operator()(SDL_Texture* p) const { SDL_DestroyTexture(p); }
    void operator()(SDL_Surface* p) const { SDL_FreeSurface(p); }
    void operator()(TTF_Font* p) const { TTF_CloseFont(p); }
};

using WindowPtr = std::unique_ptr<SDL_Window, Deleter>;
using RendererPtr = std::unique_ptr<SDL_Renderer, Deleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, Deleter>;
using SurfacePtr = std::unique_ptr<SDL_Surface, Deleter>;
using FontPtr = std::unique_ptr<TTF_Font, Deleter>;

// Keeps SDL_ttf and SDL_image initialised while any holder lives, and the video
// subsystem when asked for. SDL counts its own initialisations, so holders
// may come and go in any order.
class Libraries {
  public:
    // Throws std::runtime_error with SDL's reason when a library fails to start.
    // With `offscreen`, video uses SDL's offscreen driver unless
    // SDL_VIDEODRIVER says otherwise: nothing is shown and no display is needed.
    explicit Libraries(bool video, bool offscreen = false);
    ~Libraries();
    Libraries(const Libraries&) = delete;
    Libraries& operator=(const Libraries&) = delete;

  private:
    bool video_ = false;
};

}  // namespace vornel::sdl
