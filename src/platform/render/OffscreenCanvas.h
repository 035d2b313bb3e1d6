#pragma once

// A picture of the node tree drawn without a window: SDL's software renderer
// on a surface in memory, with the video system on the offscreen driver. The
// headless screenshot, the benchmarks and the renderer's tests draw here; no
// SDL type shows through.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/engine/Geometry.h"

namespace vornel {

class Node;
class NodeRenderer;
class ResourceCatalog;

class OffscreenCanvas {
  public:
    struct Pixel {
        std::uint8_t r = 0, g = 0, b = 0, a = 0;
        friend bool operator==(const Pixel&, const Pixel&) = default;
    };

    // Throws std::runtime_error with SDL's reason when SDL cannot start.
    OffscreenCanvas(int width, int height, const ResourceCatalog& catalog);
    ~OffscreenCanvas();
    OffscreenCanvas(const OffscreenCanvas&) = delete;
    OffscreenCanvas& operator=(const OffscreenCanvas&) = delete;

    int width() const;
    int height() const;
    // Design (0, 0) at the centre, `orthographicSize` design units from the
    // centre to the top edge: as a window of this size shows the game.
    ScreenMapping Mapping(float orthographicSize) const;

    // Clears to black and draws the tree under `root`.
    void Render(const Node& root, float orthographicSize);
    // The window's fast path: draws (as Render does) only when the frame would
    // differ from the one drawn last; true when it drew.
    bool RenderIfChanged(const Node& root, float orthographicSize);
    // Clears to black only: the floor the cost of a drawn frame stands on.
    void RenderEmpty();

    Pixel At(int x, int y) const;
    // Every pixel, row by row, 0xAARRGGBB.
    std::vector<std::uint32_t> Pixels() const;
    // False (logged) when the file cannot be written.
    bool SavePng(const std::filesystem::path& file) const;

    NodeRenderer& renderer();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Writes `width` x `height` pixels, row by row, each 0xAARRGGBB, as a PNG.
bool WritePng(const std::filesystem::path& file, int width, int height,
              const std::vector<std::uint32_t>& argb);

}  // namespace vornel
