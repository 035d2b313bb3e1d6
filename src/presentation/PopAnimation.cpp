/*
 * Builds the title node and runs it through one showing. MakeResultTitle attaches the clip player
 * and the PopAnimation, loads the four pictures and hooks an event at 2 s. ShowUp then picks the
 * picture and plays the clip, and the event has the engine destroy the node, so a further win
 * needs a new title.
 */
#include "presentation/PopAnimation.h"

#include "core/Game.h"
#include "platform/engine/Animation.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "presentation/Motion.h"

namespace vornel {

void PopAnimation::Awake() {
    if (node().image) image = &*node().image;
    anim = node().GetBehaviour<Animation>();
}

void PopAnimation::SetSprite(std::string_view name) {
    SpriteRef picked;
    if (name == "awesome") {
        picked = awesome;
    } else if (name == "triple") {
        picked = triple;
    } else if (name == "triplewild") {
        picked = triplewild;
    } else if (name == "super") {
        picked = super;
    } else {
        // An unknown name keeps the present picture, and ShowUp still plays the clip with it.
        return;
    }
    if (image != nullptr) {
        image->sprite = picked;
        // The node takes the picture's size; an empty sprite leaves the old size.
        if (picked) node().size = picked->size;
    }
}

void PopAnimation::ShowUp(std::string_view name) {
    SetSprite(name);
    if (anim == nullptr) anim = node().GetBehaviour<Animation>();
    if (anim == nullptr) return;
    anim->SetClip(ResultTitleClip(motion::reduced));
    anim->Play();
}

void PopAnimation::OnAnimationEnded() {
    engine_.Destroy(node());
}

// A key holds time, scale and opacity: {0.18, 1.15, 1} is 15% over full size and opaque at 0.18 s.
AnimationClip ResultTitleClip(bool calm) {
    if (calm) {
        // Fade in, hold, fade out: no change of size.
        return {"Result Title",
                {{0.0f, 1.0f, 0.0f}, {0.3f, 1.0f, 1.0f}, {1.5f, 1.0f, 1.0f}, {2.0f, 1.0f, 0.0f}}};
    }
    // Pop in past full size, settle, hold, then fade out.
    return {"Result Title",
            {{0.0f, 0.2f, 0.0f},
             {0.18f, 1.15f, 1.0f},
             {0.3f, 1.0f, 1.0f},
             {1.5f, 1.0f, 1.0f},
             {2.0f, 1.05f, 0.0f}}};
}

std::unique_ptr<Node> MakeResultTitle(Engine& engine) {
    auto title = Game::CreateImage("Result Title", "Images/awesome", Vec2{}, DrawMode::Simple);
    title->image->catchesInput = false;  // the game goes on under the title
    auto& animation = title->AddBehaviour<Animation>(ResultTitleClip(motion::reduced));
    auto& pop = title->AddBehaviour<PopAnimation>(engine);
    pop.awesome = Game::LoadSprite("Images/awesome");
    pop.triple = Game::LoadSprite("Images/triple");
    pop.super = Game::LoadSprite("Images/super");
    pop.triplewild = Game::LoadSprite("Images/triplewild");
    pop.anim = &animation;
    // The time matches the last key of both clips, so a change of clip length must be made here
    // too.
    animation.AddEvent({2.0f, [&pop] { pop.OnAnimationEnded(); }});
    return title;
}

}  // namespace vornel
