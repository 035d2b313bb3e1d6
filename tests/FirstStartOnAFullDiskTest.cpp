// A first start on a disk with no room even for the store's keys
// (secrets.ini): a tmpfs of 16 KiB, mounted in a mount namespace of the
// test's own (as root, or as anyone where user namespaces are allowed).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "support/RunProgram.h"

namespace vornel {
namespace {

namespace fs = std::filesystem;
using testing::Execute;

class FirstStartOnAFullDisk : public testing::ScratchDirTest {
  protected:
    FirstStartOnAFullDisk() : ScratchDirTest("vornel-tiny-disk-") {}

    // The command that runs a shell script with the right to mount, or empty.
    static std::string Namespace() {
        for (const char* unshare : {"unshare --mount", "unshare --user --map-root-user --mount"}) {
            if (Execute(std::string(unshare) + " true").exitCode == 0) return unshare;
        }
        return "";
    }

    nlohmann::json Read(const std::string& name) const {
        std::ifstream in(dir / name);
        return in ? nlohmann::json::parse(in) : nlohmann::json::object();
    }

    static bool Shows(const nlohmann::json& dump, const std::string& text) {
        for (const auto& n : dump["nodes"]) {
            if (n["visible"] == true && n["text"] == text) return true;
        }
        return false;
    }
};

// The game starts with the full-disk alert and stores nothing: values sealed
// with keys kept nowhere could never be read back. Given room, the next start
// makes its keys and keeps its progress.
TEST_F(FirstStartOnAFullDisk, WithNoRoomForTheKeysItStartsAndStoresNothing) {
    const std::string unshare = Namespace();
    if (unshare.empty()) GTEST_SKIP() << "no mount namespace here to make a small disk in";
    const fs::path data = dir / "data";
    fs::create_directories(data);
    const std::string game = std::string(VORNEL_SLOTS_PATH) + " --headless --data-dir '" +
                             data.string() +
                             "' --set ads.consent_geography=not_eea --set notifications.permission=allowed"
                             " --seed 7 --frames 420";
    const std::string script =
        "set -e\n"
        "mount -t tmpfs -o size=16k tmpfs '" + data.string() + "'\n" +
        game + " --press 'Spin Button@60' --dump '" + (dir / "full.json").string() +
        "' > '" + (dir / "full.txt").string() + "' 2>&1\n" +
        "ls -A '" + data.string() + "' > '" + (dir / "files.txt").string() + "'\n" +
        "mount -o remount,size=8m '" + data.string() + "'\n" +
        game + " --press 'Spin Button@60' --dump '" + (dir / "room.json").string() + "'\n" +
        game + " --dump '" + (dir / "again.json").string() + "'\n";
    std::ofstream(dir / "run.sh") << script;
    const auto run = Execute(unshare + " sh '" + (dir / "run.sh").string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.out;

    std::ifstream saidIn(dir / "full.txt"), filesIn(dir / "files.txt");
    const std::string said{std::istreambuf_iterator<char>(saidIn), {}};
    const std::string files{std::istreambuf_iterator<char>(filesIn), {}};
    const nlohmann::json full = Read("full.json");
    EXPECT_TRUE(Shows(full, "Progress cannot be saved: the disk is full.")) << said;
    EXPECT_EQ(full["state"]["_credit"], 300);
    EXPECT_EQ(files.find("secrets.ini"), std::string::npos) << files;
    EXPECT_NE(said.find("secrets.ini: cannot be written, the disk is full"), std::string::npos)
        << said;

    const nlohmann::json room = Read("room.json"), again = Read("again.json");
    EXPECT_FALSE(Shows(room, "Progress cannot be saved: the disk is full."));
    EXPECT_EQ(again["state"]["_spinCount"], 1) << "the spin with room was kept";
    EXPECT_EQ(again["state"]["_credit"], room["state"]["_credit"]);
}

}  // namespace
}  // namespace vornel
