// A stand-in desktop notification server for the tests: owns
// org.freedesktop.Notifications on the session bus and appends every Notify
// call to a file as one JSON line, answering with ids 1, 2, 3...
//   notify_listener OUT_FILE READY_FILE
// READY_FILE is created once the name is owned. Stops after 60 s on its own.

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace {

std::string outFile;
// Goes up with each answered Notify, so replies carry 1, 2, 3 even when the caller asked to
// replace an earlier notification.
std::uint32_t nextId = 1;

int OnNotify(sd_bus_message* m, void*, sd_bus_error*) {
    const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    std::uint32_t replaces = 0;
    // Reads only the first five arguments; the rest are taken below in signature order, as a
    // message can only be read front to back. The strings point into the message and are valid
    // only while it lives.
    if (sd_bus_message_read(m, "susss", &app, &replaces, &icon, &summary, &body) < 0)
        return -EINVAL;
    // The action list is not recorded, but it must be stepped over to reach the hints.
    sd_bus_message_skip(m, "as");
    nlohmann::json hints = nlohmann::json::object();
    if (sd_bus_message_enter_container(m, 'a', "{sv}") >= 0) {
        // Entering returns 0 once the array has no more entries, which ends the loop.
        while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
            const char* key = nullptr;
            sd_bus_message_read(m, "s", &key);
            char type = 0;
            const char* contents = nullptr;
            sd_bus_message_peek_type(m, &type, &contents);
            // For a variant, `contents` is the signature of the value inside. Strings and bytes
            // are kept, so an urgency byte of 2 becomes the number 2 in the JSON.
            if (contents != nullptr && std::string(contents) == "s") {
                const char* value = nullptr;
                sd_bus_message_read(m, "v", "s", &value);
                hints[key] = value;
            } else if (contents != nullptr && std::string(contents) == "y") {
                std::uint8_t value = 0;
                sd_bus_message_read(m, "v", "y", &value);
                hints[key] = value;
            } else {
                // Other hint types are left out of the record but still consumed, because a
                // container can only be exited once it has been read to its end.
                sd_bus_message_skip(m, "v");
            }
            sd_bus_message_exit_container(m);
        }
        sd_bus_message_exit_container(m);
    }
    std::int32_t timeout = 0;
    sd_bus_message_read(m, "i", &timeout);
    const nlohmann::json line{{"app", app},   {"icon", icon},   {"summary", summary},
                              {"body", body}, {"hints", hints}, {"timeout", timeout}};
    // The temporary stream closes at the end of this statement, so the line is in the file before
    // the reply is sent. dump() escapes line breaks inside strings, which keeps each call on one
    // line.
    std::ofstream(outFile, std::ios::app) << line.dump() << '\n';
    return sd_bus_reply_method_return(m, "u", nextId++);
}

// Logs a line such as {"closed":2} and sends an empty reply, whether or not that id was ever
// handed out.
int OnClose(sd_bus_message* m, void*, sd_bus_error*) {
    std::uint32_t id = 0;
    sd_bus_message_read(m, "u", &id);
    std::ofstream(outFile, std::ios::app) << nlohmann::json{{"closed", id}}.dump() << '\n';
    return sd_bus_reply_method_return(m, "");
}

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", OnNotify, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("CloseNotification", "u", "", OnClose, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: notify_listener OUT_FILE READY_FILE\n");
        return 2;
    }
    outFile = argv[1];
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) {
        std::fprintf(stderr, "notify_listener: no session bus\n");
        return 1;
    }
    // Registered before the name is requested, so a client that finds the name owned also finds
    // the methods behind it.
    sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/Notifications",
                             "org.freedesktop.Notifications", kVtable, nullptr);
    // With no flags the request fails if another server already holds the name, instead of
    // replacing it or waiting in line.
    if (sd_bus_request_name(bus, "org.freedesktop.Notifications", 0) < 0) {
        std::fprintf(stderr, "notify_listener: cannot own the name\n");
        return 1;
    }
    std::ofstream(argv[2]) << "ready\n";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        const int r = sd_bus_process(bus, nullptr);
        if (r < 0) break;
        // A positive result means something was handled and more may be queued, so the loop goes
        // straight round. Only when idle does it wait, at most 200,000 microseconds (0.2 s), so
        // the deadline is still checked on a quiet bus.
        if (r == 0) sd_bus_wait(bus, 200'000);
    }
    sd_bus_flush_close_unref(bus);
    return 0;
}
