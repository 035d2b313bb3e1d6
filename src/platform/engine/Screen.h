#pragma once

namespace vornel {

// A rectangle in physical pixels, origin at the bottom-left of the screen.
struct PixelRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// What the platform tells about the screen the game runs on.
struct ScreenMetrics {
    float width = 540.0f;   // pixels
    float height = 960.0f;  // pixels
    PixelRect safeArea{0.0f, 0.0f, 540.0f, 960.0f};
    float dpi = 96.0f;

    // A full-screen safe area for a screen of that size.
    static ScreenMetrics FullScreen(float width, float height, float dpi) {
        return {width, height, {0.0f, 0.0f, width, height}, dpi};
    }
};

}  // namespace vornel
