#pragma once

// The game's own pictures and fonts, installed for the builders while it lives.

#include "core/Game.h"
#include "platform/resources/ResourceCatalog.h"

namespace vornel::testing {

class ShippedResources {
  public:
    ShippedResources() : catalog(ResourceCatalog::Load(ResourceCatalog::DefaultDirectory())) {
        Game::resources = &catalog;
    }
    ~ShippedResources() { Game::resources = nullptr; }
    ShippedResources(const ShippedResources&) = delete;
    ShippedResources& operator=(const ShippedResources&) = delete;

    ResourceCatalog catalog;
};

}  // namespace vornel::testing
