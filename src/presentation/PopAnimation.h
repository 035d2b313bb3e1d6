#pragma once

// The big-win title: shows one of four pictures, plays the title clip and
// removes the title node when the clip's end event arrives.

#include <string_view>

#include "platform/engine/Animation.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Parts.h"

namespace vornel {

class Animation;
class Engine;

class PopAnimation : public Behaviour {
  public:
    explicit PopAnimation(Engine& engine) : engine_(engine) {}

    void Awake() override;

    void ShowUp(std::string_view name);
    void SetSprite(std::string_view name);
    // Raised by the clip's end event.
    void OnAnimationEnded();

    SpriteRef awesome;
    SpriteRef triple;
    SpriteRef super;
    SpriteRef triplewild;
    ImagePart* image = nullptr;
    Animation* anim = nullptr;

  private:
    Engine& engine_;
};

// The title's clip, 2 s long; `calm`: a fade in and out without the bounce.
AnimationClip ResultTitleClip(bool calm);

// A fresh title node ("Result Title") with its image, its PopAnimation and the
// title clip: a pop in, a hold, a fade out, about 2 s.
std::unique_ptr<Node> MakeResultTitle(Engine& engine);

}  // namespace vornel
