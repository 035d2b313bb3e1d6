// Runs a fuzz target without libFuzzer, for the tests of every build:
//
//   <Target>FuzzReplay CORPORA TARGET
//
// feeds each file of CORPORA/TARGET (the seed corpus, which must hold at
// least one) and of CORPORA/regressions/TARGET (the inputs that once crashed
// it, if any) once to LLVMFuzzerTestOneInput. A crash or a sanitizer report
// fails the test; each file's name is printed first, so the last name on the
// output is the input to blame.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> FilesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(dir, ec)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool Replay(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be read\n", file.c_str());
        return false;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    std::fprintf(stderr, "replaying %s (%zu bytes)\n", file.c_str(), bytes.size());
    // A copy of exactly the file's size, as libFuzzer makes, so that reading
    // past the end is seen; never a null pointer, even for an empty file.
    const std::unique_ptr<std::uint8_t[]> input(new std::uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), input.get());
    LLVMFuzzerTestOneInput(input.get(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CORPORA TARGET\n", argv[0]);
        return 2;
    }
    const fs::path corpora = argv[1];
    const std::string target = argv[2];

    const std::vector<fs::path> seeds = FilesIn(corpora / target);
    if (seeds.empty()) {
        std::fprintf(stderr, "%s: no seed inputs\n", (corpora / target).c_str());
        return 1;
    }
    const std::vector<fs::path> regressions = FilesIn(corpora / "regressions" / target);

    for (const auto* list : {&seeds, &regressions}) {
        for (const fs::path& file : *list) {
            if (!Replay(file)) return 1;
        }
    }
    std::fprintf(stderr, "%s: %zu seed and %zu regression inputs replayed\n", target.c_str(),
                 seeds.size(), regressions.size());
    return 0;
}
