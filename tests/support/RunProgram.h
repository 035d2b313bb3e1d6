#pragma once

// Runs one of the project's programs as a player or a script would, and a
// scratch directory per test for what it writes.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace vornel::testing {

struct Result {
    int exitCode;
    std::string out;  // standard output and error together
};

inline Result Execute(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return {-1, ""};
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) out += buffer.data();
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Runs `command` with " --dump FILE" added and hands back the dump it wrote
// (an empty object when there is none); `run` gets the exit code and output.
inline nlohmann::json ExecuteWithDump(const std::string& command, const std::filesystem::path& file,
                                      Result* run = nullptr) {
    std::filesystem::remove(file);
    const Result result = Execute(command + " --dump '" + file.string() + "'");
    EXPECT_EQ(result.exitCode, 0) << result.out;
    if (run != nullptr) *run = result;
    std::ifstream in(file);
    return in ? nlohmann::json::parse(in) : nlohmann::json::object();
}

// The node at `path` in a dump, or none.
inline const nlohmann::json* DumpedNode(const nlohmann::json& dump, const std::string& path) {
    for (const nlohmann::json& n : dump["nodes"]) {
        if (n["path"] == path) return &n;
    }
    return nullptr;
}

// A fresh directory named after the running test, removed afterwards.
class ScratchDirTest : public ::testing::Test {
  protected:
    explicit ScratchDirTest(const char* prefix) {
        dir = std::filesystem::temp_directory_path() /
              (std::string(prefix) + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~ScratchDirTest() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

}  // namespace vornel::testing
