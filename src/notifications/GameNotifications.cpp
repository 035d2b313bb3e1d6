// Game: the notification channel, the permission request and the schedule.

#include "core/Game.h"
#include "core/Logger.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"

namespace vornel {

void Game::RegisterNotificationChannel() {
    NoteService("RegisterNotificationChannel");
}

void Game::RequestNotificationPermission() {
    // A timed sequence: the request's answer comes in a later frame, then the
    // schedule is rebuilt.
    NoteService("RequestNotificationPermission");
    engine_.scheduler().WaitFrame(node().lifetime(), [this] { SendNotifications(); });
}

void Game::SendNotifications() {
    NoteService("SendNotifications");
    Logger::Log("notification schedule rebuilt", "Game");
}

}  // namespace vornel
