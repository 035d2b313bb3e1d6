#pragma once

// The pictures a start's first frame shows, decoded before the frame asks for
// them. Most of a first frame's cost is decoding its pictures, while the
// start before it spends a good part of its time waiting: for the display
// while SDL sets the window up, for the disk while the stores open. A thread
// that runs only when nothing else wants the core (SCHED_IDLE) decodes, in
// that time, the pictures the last start's first frame asked for, as that
// frame asked for them (the file, halved as often); the renderer then takes
// them ready. Which pictures those were is kept in a small list in the cache
// directory: without it (a first start, the cache cleared) every picture is
// decoded when first drawn, as before, and a list that names other pictures
// only costs the idle time spent on them.
//
// The renderer's thread asks; the decoding thread only decodes. A picture
// asked for while it is being decoded is waited for (the waiting thread's
// core then runs the decoding); one not yet started is decoded by the asker
// and left out by the thread.

#include <cstddef>
#include <filesystem>
#include <memory>

namespace vornel {

class PictureSource;

class PicturePreloader {
  public:
    // Reads the list at `listFile` and starts decoding what it names.
    explicit PicturePreloader(std::filesystem::path listFile);
    ~PicturePreloader();  // stops after the picture under way
    PicturePreloader(const PicturePreloader&) = delete;
    PicturePreloader& operator=(const PicturePreloader&) = delete;

    // For the renderer: the pictures decoded ahead, or decoded when asked.
    PictureSource& source();

    // The first frame is on screen: what it asked for becomes the next
    // start's list (written when it differs), pictures decoded ahead and not
    // asked for are let go, and the thread stops.
    void FirstFrameShown();

    // How many pictures the renderer has had ready from the thread.
    std::size_t takenReady() const;
    // Waits until the thread has gone through the list (tests).
    void Wait();

    // The list in the cache directory.
    static std::filesystem::path DefaultListFile();
    // At most this many pictures are kept in the list.
    static constexpr std::size_t kMaxPictures = 128;

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vornel
