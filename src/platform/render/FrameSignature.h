#pragma once

// Tells whether a frame would draw anything new: a digest of everything the
// renderer reads from the node tree (what is shown, where, how big, which
// picture, colour, text, outline, mask, button state) and of the mapping to
// the screen. Equal digests draw equal pixels, so a frame with the digest of
// the one on screen need not be drawn or presented at all.
//
// The pictures are named by their path, file and size; pictures made at run
// time (pixels in memory) by their address, and the signature keeps those
// alive while it remembers them, so an address is never reused by another
// picture meanwhile.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/Geometry.h"

namespace vornel {

class Node;

class FrameSignature {
  public:
    // The digest of drawing `root` with `mapping`.
    std::uint64_t Compute(const Node& root, const ScreenMapping& mapping);

    // True when `root` would draw something other than the frame remembered
    // last; remembers this one. The first frame, and the one after
    // Invalidate(), always changes.
    bool Changed(const Node& root, const ScreenMapping& mapping);
    // The screen lost its picture (exposed, resized): the next frame draws.
    void Invalidate() { valid_ = false; }

    // The digest of one node's own drawing, without its children; the
    // pictures in memory it names go into `keep`.
    static std::uint64_t OwnDigest(const Node& node,
                                   std::vector<std::shared_ptr<const void>>& keep);
    static std::uint64_t Combine(std::uint64_t a, std::uint64_t b);

  private:
    std::uint64_t last_ = 0;
    bool valid_ = false;
    std::vector<std::shared_ptr<const void>> keep_;
    std::vector<std::shared_ptr<const void>> next_;
};

}  // namespace vornel
