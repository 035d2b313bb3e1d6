#pragma once

// Runs one of the project's programs as a player or a script would, and a
// scratch directory per test for what it writes.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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

namespace vornel::testing {

// A program left running for the length of a test (a local server): started
// without a shell, its first line of standard output read, stopped with
// SIGTERM at the end.
class BackgroundProgram {
  public:
    explicit BackgroundProgram(const std::vector<std::string>& argv) {
        int out[2];
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(out[1]);
        output_ = ::fdopen(out[0], "r");
    }
    ~BackgroundProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (output_ != nullptr) std::fclose(output_);
    }
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    // The next line it prints (without the newline); empty at its end.
    std::string ReadLine() {
        std::array<char, 1024> line{};
        if (output_ == nullptr || std::fgets(line.data(), line.size(), output_) == nullptr) return {};
        std::string text = line.data();
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }

  private:
    pid_t pid_ = -1;
    std::FILE* output_ = nullptr;
};

}  // namespace vornel::testing
