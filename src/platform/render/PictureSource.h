#pragma once

// Where the renderer gets a picture file's pixels (PicturePreloader). Only
// platform sources include this: it brings in the SDL headers.

#include <string>

#include "platform/render/SdlHandles.h"

namespace vornel {

class PictureSource {
  public:
    virtual ~PictureSource() = default;
    // The file's pixels halved `halvings` times (surface::LoadHalved); none,
    // with the reason in `error`, when the file cannot be decoded.
    virtual sdl::SurfacePtr Load(const std::string& file, int halvings, std::string& error) = 0;
};

}  // namespace vornel
