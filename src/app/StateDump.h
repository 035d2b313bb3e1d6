#pragma once

// --dump FILE: after the last frame, one JSON object for scripts and checks:
//   "state":         the controller's fields by their names (_credit, _bet, ...,
//                    hourly/daily/video as ISO-8601 UTC; reduceMotion and
//                    quickSpin, ours)
//   "services":      the service calls the controller made, oldest first
//   "notifications": the schedule, as --notifications --json prints it
//   "ads":           the ad slots: consent_status, consent_form_available, banner
//                    ("none", "loading", "loaded"), banner_height_px, interstitial
//                    ("empty", "loaded", "unshowable", "showing"),
//                    second_network_initialized, second_network_video_loaded
//   "links_opened":  the addresses a headless run was asked to open
//   "assets_dir":    the folder the pictures, fonts and sounds were read from
//   "nodes":         every node in drawing order: name, path, active, visible,
//                    rect [x, y, w, h] in window pixels (y down), text, picture,
//                    and interactable for buttons; text_rect for texts (the
//                    pixels their lines are drawn on) and font_px (the pixel
//                    size they are drawn at), image_color [r, g, b, a]
//                    for pictures and boxes, mask for nodes that clip their
//                    children to their rect
// Keys are only ever added, never renamed or removed.

#include <filesystem>
#include <nlohmann/json.hpp>

namespace vornel {

class GameApp;

nlohmann::json StateDump(GameApp& app);
// False (with one line on standard error) when the file cannot be written.
bool WriteStateDump(GameApp& app, const std::filesystem::path& file);

}  // namespace vornel
