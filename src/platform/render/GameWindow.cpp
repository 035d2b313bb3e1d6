#include "platform/render/GameWindow.h"

#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/input/Gamepads.h"
#include "platform/render/FrameSignature.h"
#include "platform/render/NodeRenderer.h"
#include "platform/render/SdlHandles.h"
#include "platform/render/SurfaceTools.h"
#include "platform/resources/ResourceCatalog.h"

namespace vornel {

namespace {
constexpr const char* kWindowIcon = "icon_1";
}  // namespace

struct GameWindow::Impl {
    sdl::Libraries libraries{true};
    sdl::WindowPtr window;
    sdl::RendererPtr renderer;
    std::unique_ptr<NodeRenderer> nodes;
    float aspect = 1.0f;  // of the start-up size, kept through resizes
    bool vsync = false;

    bool focused = true;
    bool minimised = false;
    bool paused = false;

    bool mouseDown = false;
    std::optional<SDL_FingerID> finger;  // the one finger that drives the pointer
    Uint64 nextFrame = 0;                // in performance-counter ticks

    // The frame on screen, to skip frames that would draw it again.
    FrameSignature signature;
    int windowedW = 0, windowedH = 0;  // the size before full screen
    bool fastPath = true;
    bool skipped = false;

    Gamepads pads;                              // plugged in and out while the game runs
    const ResourceCatalog* iconFrom = nullptr;  // the icon still to be set from it
    bool shown = false;                         // a frame has been presented
};

GameWindow::GameWindow(const std::string& title, int width, int height)
    : impl_(std::make_unique<Impl>()) {
    // Without a display SDL falls back to a driver that shows nothing: the game
    // would run on, invisible. One asked for by name (a test's) is honoured.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool asked = std::getenv("SDL_VIDEODRIVER") != nullptr;
    if (!asked && driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
         std::strcmp(driver, "evdev") == 0)) {
        throw std::runtime_error(
            "cannot open the window: there is no display (DISPLAY and WAYLAND_DISPLAY are "
            "not set)");
    }
    impl_->aspect = static_cast<float>(width) / static_cast<float>(height);
    impl_->window.reset(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED,
                                         SDL_WINDOWPOS_CENTERED, width, height,
                                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!impl_->window) {
        throw std::runtime_error(std::string("cannot open the window: ") + SDL_GetError());
    }
    impl_->renderer.reset(SDL_CreateRenderer(impl_->window.get(), -1,
                                             SDL_RENDERER_SOFTWARE | SDL_RENDERER_PRESENTVSYNC));
    if (!impl_->renderer) {
        impl_->renderer.reset(SDL_CreateRenderer(impl_->window.get(), -1, SDL_RENDERER_SOFTWARE));
    }
    if (!impl_->renderer) {
        throw std::runtime_error(std::string("cannot draw into the window: ") + SDL_GetError());
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(impl_->renderer.get(), &info) == 0) {
        impl_->vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    }
}

GameWindow::~GameWindow() {
    impl_->nodes.reset();  // textures before their renderer
}

void GameWindow::UseResources(const ResourceCatalog& catalog, PictureSource* pictures) {
    impl_->nodes = std::make_unique<NodeRenderer>(impl_->renderer.get(), catalog, pictures);
    // The software renderer draws into the window's surface, which keeps its
    // pixels from one present to the next: frames draw only what changed.
    SDL_RendererInfo info{};
    const bool software = SDL_GetRendererInfo(impl_->renderer.get(), &info) == 0 &&
                          std::string_view(info.name) == "software";
    impl_->nodes->SetTargetKeepsPixels(software);
    // The same surface, where the renderer draws its own pictures itself.
    if (software) {
        impl_->nodes->DrawInto(
            [window = impl_->window.get()] { return SDL_GetWindowSurface(window); });
    }
    // The icon with the frame after the first, which does not show it.
    impl_->iconFrom = &catalog;
}

void GameWindow::SetIcon() {
    const ResourceCatalog* catalog = std::exchange(impl_->iconFrom, nullptr);
    if (catalog == nullptr) return;
    // The window's icon in the task bar: the game's large icon.
    if (const SpriteRef icon = catalog->LoadSprite(kWindowIcon); icon && !icon->file.empty()) {
        std::string error;
        if (sdl::SurfacePtr pixels = surface::LoadPicture(icon->file, error)) {
            SDL_SetWindowIcon(impl_->window.get(), pixels.get());
        }
    }
}

bool GameWindow::vsync() const {
    return impl_->vsync;
}

ScreenMapping GameWindow::Mapping(float orthographicSize) const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(impl_->renderer.get(), &w, &h);
    return ScreenMapping::Fit(w, h, impl_->aspect, orthographicSize);
}

std::vector<CacheStats> GameWindow::caches() const {
    return impl_->nodes ? impl_->nodes->Caches() : std::vector<CacheStats>{};
}

bool GameWindow::lastFrameSkipped() const {
    return impl_->skipped;
}

void GameWindow::SetFastPath(bool on) {
    impl_->fastPath = on;
    if (impl_->nodes) impl_->nodes->SetLayered(on);
    impl_->signature.Invalidate();
}

void GameWindow::ToggleFullscreen() {
    SDL_Window* window = impl_->window.get();
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (!full) {
        // Kept for the way back: without a window manager nobody else
        // restores it, and the picture would stay zoomed and cropped.
        SDL_GetWindowSize(window, &impl_->windowedW, &impl_->windowedH);
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(window, 0);
        if (impl_->windowedW > 0 && impl_->windowedH > 0) {
            SDL_SetWindowSize(window, impl_->windowedW, impl_->windowedH);
        }
    }
    // The output changed size: the layer and the screen are drawn anew.
    if (impl_->nodes) {
        impl_->nodes->InvalidateLayer();
        impl_->nodes->InvalidateFrame();
    }
    impl_->signature.Invalidate();
}

bool GameWindow::fullscreen() const {
    return (SDL_GetWindowFlags(impl_->window.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

std::pair<int, int> GameWindow::outputSize() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(impl_->renderer.get(), &w, &h);
    return {w, h};
}

bool GameWindow::PumpEvents(float orthographicSize) {
    Impl& s = *impl_;
    const ScreenMapping mapping = Mapping(orthographicSize);
    int outW = 0, outH = 0, winW = 0, winH = 0;
    SDL_GetRendererOutputSize(s.renderer.get(), &outW, &outH);
    SDL_GetWindowSize(s.window.get(), &winW, &winH);
    // Mouse positions come in window points; on a HiDPI screen a point is
    // several output pixels.
    const float sx = winW > 0 ? static_cast<float>(outW) / static_cast<float>(winW) : 1.0f;
    const float sy = winH > 0 ? static_cast<float>(outH) / static_cast<float>(winH) : 1.0f;
    const auto fromMouse = [&](int x, int y) {
        return Vec2{(static_cast<float>(x) + 0.5f) * sx, (static_cast<float>(y) + 0.5f) * sy};
    };
    const auto fromFinger = [&](float x, float y) {
        return Vec2{x * static_cast<float>(outW), y * static_cast<float>(outH)};
    };
    const auto inside = [&](Vec2 p) {
        const IntRect& c = mapping.content;
        return p.x >= static_cast<float>(c.x) && p.x < static_cast<float>(c.x + c.w) &&
               p.y >= static_cast<float>(c.y) && p.y < static_cast<float>(c.y + c.h);
    };
    const auto send = [&](const std::function<void(Vec2)>& to, Vec2 pixel) {
        if (to) to(mapping.ToDesign(pixel));
    };
    const auto updatePause = [&] {
        const bool paused = !s.focused || s.minimised;
        if (paused == s.paused) return;
        s.paused = paused;
        if (events.pause) events.pause(paused);
    };

    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        switch (e.type) {
            case SDL_QUIT:
                open = false;
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED:
                        // The picture on screen is gone or the wrong size.
                        impl_->signature.Invalidate();
                        if (impl_->nodes) impl_->nodes->InvalidateFrame();
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        open = false;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        s.focused = false;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        s.focused = true;
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        s.minimised = true;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                    case SDL_WINDOWEVENT_SHOWN:
                        s.minimised = false;
                        break;
                    default:
                        break;
                }
                updatePause();
                break;
            case SDL_KEYDOWN: {
                if (e.key.repeat != 0) break;
                const SDL_Keycode key = e.key.keysym.sym;
                if (key == SDLK_ESCAPE) {
                    if (!(events.escape && events.escape())) open = false;
                } else if (key == SDLK_F11 || ((key == SDLK_RETURN || key == SDLK_KP_ENTER) &&
                                               (e.key.keysym.mod & KMOD_ALT) != 0)) {
                    ToggleFullscreen();
                } else if (events.key) {
                    std::string name = SDL_GetKeyName(key);
                    std::transform(name.begin(), name.end(), name.begin(),
                                   [](unsigned char c) { return std::tolower(c); });
                    if (!name.empty()) events.key(name);
                }
                break;
            }
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                // Target textures lose their pixels: the still layer and the
                // picture on screen are drawn anew.
                if (impl_->nodes) {
                    impl_->nodes->InvalidateLayer();
                    impl_->nodes->InvalidateFrame();
                }
                impl_->signature.Invalidate();
                break;
            case SDL_TEXTINPUT:
                if (events.text) events.text(e.text.text);
                break;
            // Touches also arrive as mouse events marked SDL_TOUCH_MOUSEID:
            // the finger events below handle them once.
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT ||
                    s.finger) {
                    break;
                }
                if (const Vec2 p = fromMouse(e.button.x, e.button.y); inside(p)) {
                    s.mouseDown = true;
                    send(events.pointerDown, p);
                }
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID && s.mouseDown) {
                    send(events.pointerMove, fromMouse(e.motion.x, e.motion.y));
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT ||
                    !s.mouseDown) {
                    break;
                }
                s.mouseDown = false;
                send(events.pointerUp, fromMouse(e.button.x, e.button.y));
                break;
            case SDL_MOUSEWHEEL: {
                if (e.wheel.which == SDL_TOUCH_MOUSEID || !events.wheel) break;
                float notches = e.wheel.preciseY;
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
                int x = 0, y = 0;
                SDL_GetMouseState(&x, &y);
                if (const Vec2 p = fromMouse(x, y); inside(p) && notches != 0.0f) {
                    events.wheel(mapping.ToDesign(p), notches);
                }
                break;
            }
            case SDL_FINGERDOWN:
                if (s.finger || s.mouseDown) break;
                if (const Vec2 p = fromFinger(e.tfinger.x, e.tfinger.y); inside(p)) {
                    s.finger = e.tfinger.fingerId;
                    send(events.pointerDown, p);
                }
                break;
            case SDL_FINGERMOTION:
                if (s.finger == e.tfinger.fingerId) {
                    send(events.pointerMove, fromFinger(e.tfinger.x, e.tfinger.y));
                }
                break;
            case SDL_FINGERUP:
                if (s.finger != e.tfinger.fingerId) break;
                s.finger.reset();
                send(events.pointerUp, fromFinger(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_CONTROLLERDEVICEADDED:
            case SDL_CONTROLLERDEVICEREMOVED:
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
            case SDL_CONTROLLERAXISMOTION:
                s.pads.Handle(e, events.pad);
                break;
            default:
                break;
        }
    }
    s.pads.Repeat(SDL_GetTicks64(), events.pad);
    return open;
}

bool GameWindow::Render(const Node& root, float orthographicSize,
                        const std::filesystem::path* screenshot) {
    SDL_Renderer* r = impl_->renderer.get();
    if (impl_->shown) SetIcon();
    // A frame that would draw what is on screen already is neither drawn nor
    // presented: an idle machine costs its logic only.
    const ScreenMapping mapping = Mapping(orthographicSize);
    // Only the fast path looks: a full redraw draws every frame anyway.
    impl_->skipped = impl_->fastPath && !impl_->signature.Changed(root, mapping) &&
                     screenshot == nullptr && !(impl_->nodes && impl_->nodes->provisional());
    if (impl_->skipped) {
        // Time to spare: a picture the game may show next is made ready now.
        if (impl_->nodes) impl_->nodes->WarmUp(root, mapping);
        return true;
    }
    if (impl_->nodes) {
        impl_->nodes->Draw(root, mapping);
    } else {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
    }
    // Read before showing: after a present the back buffer's content is undefined.
    const bool saved = screenshot == nullptr || SaveScreenshot(r, *screenshot);
    Present();
    impl_->shown = true;
    return saved;
}

void GameWindow::Present() {
    SDL_Renderer* r = impl_->renderer.get();
    // The software renderer draws into the window's surface: a frame drawn
    // where it changed shows those rectangles only, and the display (the X
    // server, a compositor) copies a fifth of the screen while the reels spin
    // instead of all of it.
    const NodeRenderer* nodes = impl_->nodes.get();
    if (nodes != nullptr && !nodes->lastDrawnWhole()) {
        std::vector<SDL_Rect> rects;
        for (const IntRect& a : nodes->lastDrawnAreas()) rects.push_back({a.x, a.y, a.w, a.h});
        if (SDL_RenderFlush(r) == 0 &&
            (rects.empty() || SDL_UpdateWindowSurfaceRects(impl_->window.get(), rects.data(),
                                                           static_cast<int>(rects.size())) == 0)) {
            return;
        }
    }
    SDL_RenderPresent(r);
}

void GameWindow::Pace(int fps, bool idle) {
    if (fps <= 0) return;
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 period = frequency / static_cast<Uint64>(idle ? std::min(fps, kIdleFps) : fps);
    const Uint64 now = SDL_GetPerformanceCounter();
    Uint64& next = impl_->nextFrame;
    // Deadlines step by whole frames, so that short and long frames even out;
    // after a stall (or with a display that already waited) start afresh.
    if (next == 0 || now >= next + period) {
        next = now + period;
        return;
    }
    if (now < next) {
        // Asleep until the next frame is due, or at once when input comes (a
        // pad's too) or a direction held on a pad is due to move again.
        impl_->pads.WaitForEvents(static_cast<int>((next - now) * 1000 / frequency));
    }
    next += period;
}

}  // namespace vornel
