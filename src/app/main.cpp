#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "app/Autoplay.h"
#include "app/CommandLine.h"
#include "app/GameApp.h"
#include "app/NotificationCommands.h"
#include "app/StateDump.h"
#include "app/WindowRunner.h"
#include "platform/audio/Audio.h"
#include "platform/settings/Settings.h"
#include "platform/store/DataDirLock.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Pictures are large blocks that come and go as the renderer's caches
    // make and release them. Each is mapped on its own and given back when it
    // is freed: by default glibc raises this threshold after the first one is
    // freed, and keeps the later ones in a heap whose freed middle stays
    // resident.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    vornel::CommandLine options;
    if (auto code = vornel::CommandLine::Parse(argc, argv, options)) return *code;
    try {
        if (options.listNotifications) return vornel::RunNotificationsCommand(options);
        if (options.deliverDueNotifications) return vornel::RunDeliverDueCommand(options);
        if (options.headless) {
            vornel::GameApp app(options);
            vornel::Autoplay* player = app.autoplay();
            if (player != nullptr) {
                while (!player->finished()) app.Step(app.NextFrameLength());
            } else if (options.screenshot) {
                if (!vornel::RunHeadlessScreenshot(app, options)) return 1;
            } else {
                app.RunFrames(options.frames.value_or(1));
            }
            if (options.dump && !vornel::WriteStateDump(app, *options.dump)) return 1;
            std::printf("%s\n", app.Summary().c_str());
            if (player != nullptr) {
                std::printf("%s\n%s\n", player->AnswersReport().c_str(), player->Report().c_str());
                if (player->exitCode() != 0) return player->exitCode();
            }
            // A script whose press found nothing did not play what it meant to.
            return app.MissedPresses() > 0 ? 1 : 0;
        }
        // Not even a window for a second copy on the same data directory.
        if (vornel::DataDirLock::HeldByAnother(vornel::ResolveDataDir(options.dataDir))) {
            std::fprintf(stderr,
                         "vornel-slots: Vornel Slots is already running with this data "
                         "directory\n");
            return 1;
        }
        // The window first: without a display there is nothing to start the game for.
        std::unique_ptr<vornel::WindowRunner> runner;
        try {
            runner = std::make_unique<vornel::WindowRunner>(options);
        } catch (const std::exception& e) {
            std::fprintf(stderr,
                         "vornel-slots: %s\n(no display? --headless runs the game without one)\n",
                         vornel::CommandLine::Shortened(e.what(), argc, argv).c_str());
            return 1;
        }
        vornel::GameApp app(options);
        int code = runner->Run(app);
        app.audio().Settle();  // SDL's audio starts and stops apart from its video
        runner.reset();        // its renderer holds the app's pictures and fonts
        if (vornel::Autoplay* player = app.autoplay()) {
            // Closed before its spins had ended: not the soak that was asked for.
            if (!player->finished()) player->Stop("the window was closed");
            std::printf("%s\n%s\n", player->AnswersReport().c_str(), player->Report().c_str());
            if (player->exitCode() != 0) code = 1;
        }
        if (options.dump && !vornel::WriteStateDump(app, *options.dump)) code = 1;
        if (app.MissedPresses() > 0) code = 1;
        return code;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vornel-slots: %s\n",
                     vornel::CommandLine::Shortened(e.what(), argc, argv).c_str());
        return 1;
    }
}
