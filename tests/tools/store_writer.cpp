// Writes two counters into a preference store as fast as it can, forever:
//   store_writer <db path> <start>
// After both entries for i are written it prints i on a line of its own, so a
// test that kills it knows which writes had already returned.

#include <cstdio>
#include <exception>
#include <string>

#include "platform/store/PreferenceStore.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <db path> <start>\n", argv[0]);
        return 2;
    }
    try {
        vornel::SqlitePreferenceStore store(argv[1]);
        for (long long i = std::stoll(argv[2]);; ++i) {
            const std::string text = std::to_string(i);
            store.Set("counter", text);
            store.Set("mirror", text);
            std::printf("%lld\n", i);
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "store_writer: %s\n", e.what());
        return 1;
    }
}
