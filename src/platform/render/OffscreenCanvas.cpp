/*
 * Draws a node tree into a surface in memory and reads the result back as pixels or a PNG. The
 * constructor builds a chain in which each link needs the one before: surface, software renderer
 * on it, node renderer on that. Drawing goes through the node renderer and ends with a present,
 * and the read-back methods then ask the SDL renderer for what was drawn. A frame signature lets
 * the conditional path skip a tree that has not changed. The free function at the end needs no
 * canvas, only a pixel array.
 */
#include "platform/render/OffscreenCanvas.h"

#include <stdexcept>
#include <string>

#include "platform/log/PlatformLog.h"
#include "platform/render/FrameSignature.h"
#include "platform/render/NodeRenderer.h"
#include "platform/render/SdlHandles.h"
#include "platform/render/SurfaceTools.h"

namespace vornel {

// Members are destroyed in reverse order, so the order here matters: the renderer goes before the
// surface it draws on, and the libraries go last.
struct OffscreenCanvas::Impl {
    sdl::Libraries libraries{true, true};
    sdl::SurfacePtr target;
    sdl::RendererPtr renderer;
    std::unique_ptr<NodeRenderer> nodes;
    FrameSignature signature;
};

OffscreenCanvas::OffscreenCanvas(int width, int height, const ResourceCatalog& catalog)
    : impl_(std::make_unique<Impl>()) {
    impl_->target = surface::Create(width, height);
    // Without a surface the renderer stays null, so the one check below catches both failures.
    if (impl_->target) impl_->renderer.reset(SDL_CreateSoftwareRenderer(impl_->target.get()));
    if (!impl_->renderer) {
        throw std::runtime_error(std::string("cannot make an offscreen picture: ") +
                                 SDL_GetError());
    }
    impl_->nodes = std::make_unique<NodeRenderer>(impl_->renderer.get(), catalog);
    // The surface is ours: it shows the last frame until the next one, and
    // the renderer may draw into it itself.
    impl_->nodes->SetTargetKeepsPixels(true);
    // The lambda holds a plain pointer; `impl_` owns the surface and frees it after the node
    // renderer.
    impl_->nodes->DrawInto([target = impl_->target.get()] { return target; });
}

OffscreenCanvas::~OffscreenCanvas() {
    // Textures go before their renderer.
    impl_->nodes.reset();
}

int OffscreenCanvas::width() const {
    return impl_->target->w;
}
int OffscreenCanvas::height() const {
    return impl_->target->h;
}

ScreenMapping OffscreenCanvas::Mapping(float orthographicSize) const {
    // The casts keep the fraction: 1920 by 1080 gives about 1.78, where integer division would
    // give 1.
    return ScreenMapping::Fit(width(), height(),
                              static_cast<float>(width()) / static_cast<float>(height()),
                              orthographicSize);
}

void OffscreenCanvas::RenderEmpty() {
    SDL_SetRenderDrawColor(impl_->renderer.get(), 0, 0, 0, 255);
    SDL_RenderClear(impl_->renderer.get());
    SDL_RenderPresent(impl_->renderer.get());
    // The black clear replaced the last drawn frame, so what was remembered about it no longer
    // holds.
    impl_->nodes->InvalidateFrame();
    impl_->signature.Invalidate();
}

void OffscreenCanvas::Render(const Node& root, float orthographicSize) {
    impl_->nodes->Draw(root, Mapping(orthographicSize));
    SDL_RenderPresent(impl_->renderer.get());
}

bool OffscreenCanvas::RenderIfChanged(const Node& root, float orthographicSize) {
    const bool changed = impl_->signature.Changed(root, Mapping(orthographicSize));
    // An equal signature alone does not skip the drawing: while the node renderer is provisional,
    // the frame is drawn again.
    if (!changed && !impl_->nodes->provisional()) {
        impl_->nodes->WarmUp(root, Mapping(orthographicSize));  // as the window does
        return false;
    }
    Render(root, orthographicSize);
    return true;
}

std::vector<std::uint32_t> OffscreenCanvas::Pixels() const {
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(width()) * height());
    SDL_RenderReadPixels(impl_->renderer.get(), nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(),
                         width() * 4);
    return argb;
}

OffscreenCanvas::Pixel OffscreenCanvas::At(int x, int y) const {
    // Stays zero if the read writes nothing.
    Uint32 p = 0;
    const SDL_Rect r{x, y, 1, 1};
    if (SDL_RenderReadPixels(impl_->renderer.get(), &r, SDL_PIXELFORMAT_ARGB8888, &p, 4) != 0) {
        return {};
    }
    // The casts keep the low byte of each shift: 0xFF336699 gives r 0x33, g 0x66, b 0x99, a 0xFF.
    return {static_cast<std::uint8_t>(p >> 16u), static_cast<std::uint8_t>(p >> 8u),
            static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24u)};
}

bool OffscreenCanvas::SavePng(const std::filesystem::path& file) const {
    return SaveScreenshot(impl_->renderer.get(), file);
}

NodeRenderer& OffscreenCanvas::renderer() {
    return *impl_->nodes;
}

bool WritePng(const std::filesystem::path& file, int width, int height,
              const std::vector<std::uint32_t>& argb) {
    // The sign checks come first, since a negative width would turn into a huge size in the cast.
    if (width <= 0 || height <= 0 || argb.size() != static_cast<std::size_t>(width) * height) {
        return false;
    }
    sdl::SurfacePtr s = surface::Create(width, height);
    if (!s) return false;
    for (int y = 0; y < height; ++y) {
        // Surface rows are `pitch` bytes apart, which may be more than `width * 4`, while `argb`
        // has no padding: at width 3, pixel (1, 2) is element 7.
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < width; ++x) row[x] = argb[static_cast<std::size_t>(y) * width + x];
    }
    if (IMG_SavePNG(s.get(), file.c_str()) != 0) {
        platform_log::Error("cannot write " + file.string() + ": " + IMG_GetError());
        return false;
    }
    return true;
}

}  // namespace vornel
