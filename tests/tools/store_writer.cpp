// Writes two counters into a preference store as fast as it can, forever:
//   store_writer <db path> <start> [--batch]
// After both entries for i are written it prints i on a line of its own, so a
// test that kills it knows which writes had already returned. With --batch the
// two writes go in one batch.

#include <cstdio>
#include <exception>
#include <string>

#include "platform/store/PreferenceStore.h"

int main(int argc, char** argv) {
    const bool batch = argc == 4 && std::string(argv[3]) == "--batch";
    if (argc != 3 && !batch) {
        std::fprintf(stderr, "usage: %s <db path> <start> [--batch]\n", argv[0]);
        return 2;
    }
    try {
        vornel::SqlitePreferenceStore store(argv[1]);
        for (long long i = std::stoll(argv[2]);; ++i) {
            const std::string text = std::to_string(i);
            if (batch) store.BeginBatch();
            store.Set("counter", text);
            store.Set("mirror", text);
            if (batch) store.CommitBatch();
            std::printf("%lld\n", i);
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "store_writer: %s\n", e.what());
        return 1;
    }
}
