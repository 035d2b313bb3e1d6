#include <cstdio>
#include <exception>

#include "app/CommandLine.h"
#include "app/GameApp.h"

int main(int argc, char** argv) {
    vornel::CommandLine options;
    if (auto code = vornel::CommandLine::Parse(argc, argv, options)) return *code;
    try {
        if (!options.headless) {
            std::fprintf(stderr, "vornel-slots: this build has no window yet; running headless.\n");
        }
        vornel::GameApp app(options);
        app.RunFrames(options.frames.value_or(1));
        std::printf("%s\n", app.Summary().c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vornel-slots: %s\n", e.what());
        return 1;
    }
}
