// The floor of a window: one unchanging frame shown at 60 frames per second
// the way the game's window shows its frames (GameWindow): SDL's software
// renderer with SDL_HINT_FRAMEBUFFER_ACCELERATION "0", so the window surface
// is copied to the display rather than presented through OpenGL; the same
// window and renderer flags; each frame cleared and presented whole
// (SDL_RenderPresent), the events pumped, and the next frame waited for in
// SDL_WaitEventTimeout up to a deadline that steps by whole frames.
//   vornel-static-frame [--window WxH] [--seconds S]
// Runs for S seconds (default 10), then prints how many frames it presented.

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kFps = 60;

int Usage() {
    std::fprintf(stderr, "usage: vornel-static-frame [--window WxH] [--seconds S]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int width = 1080, height = 1920;
    double seconds = 10.0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return Usage();
        const char* value = argv[++i];
        char* end = nullptr;
        if (arg == "--window") {
            if (std::sscanf(value, "%dx%d", &width, &height) != 2 || width < 1 || height < 1) {
                return Usage();
            }
        } else if (arg == "--seconds") {
            seconds = std::strtod(value, &end);
            if (*end != '\0' || !(seconds > 0.0)) return Usage();
        } else {
            return Usage();
        }
    }

    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "vornel-static-frame: cannot start the video system: %s\n",
                     SDL_GetError());
        return 1;
    }
    SDL_Window* window =
        SDL_CreateWindow("Static frame", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                         height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        std::fprintf(stderr, "vornel-static-frame: cannot open the window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_PRESENTVSYNC);
    if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) {
        std::fprintf(stderr, "vornel-static-frame: cannot draw into the window: %s\n",
                     SDL_GetError());
        return 1;
    }

    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 period = frequency / kFps;
    const Uint64 start = SDL_GetPerformanceCounter();
    const Uint64 stop = start + static_cast<Uint64>(seconds * static_cast<double>(frequency));
    Uint64 next = 0;
    long frames = 0;
    for (bool open = true; open;) {
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) {
            if (e.type == SDL_QUIT) open = false;
        }
        if (SDL_GetPerformanceCounter() >= stop) break;
        if (getenv("SF_CLEAR")) {
            SDL_SetRenderDrawColor(renderer, 48, 16, 72, 255);
            SDL_RenderClear(renderer);
        }
        SDL_RenderPresent(renderer);
        ++frames;
        // As GameWindow::Pace: deadlines step by whole frames; after a stall
        // they start afresh.
        const Uint64 now = SDL_GetPerformanceCounter();
        if (next == 0 || now >= next + period) {
            next = now + period;
            continue;
        }
        if (now < next)
            SDL_WaitEventTimeout(nullptr, static_cast<int>((next - now) * 1000 / frequency));
        next += period;
    }
    const double ran =
        static_cast<double>(SDL_GetPerformanceCounter() - start) / static_cast<double>(frequency);
    std::printf("%ld frames in %.2f s\n", frames, ran);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
