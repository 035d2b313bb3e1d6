/*
 * Hands cache jobs from callers to one worker thread through a queue guarded by `mutex_`. The
 * worker takes the front job, then encodes and writes it with the mutex released, so queuing
 * another job does not wait for the disk. Destruction sets `stop_` and joins, which blocks until
 * the queue has drained.
 */
#include "platform/store/CacheWriter.h"

#include "platform/log/PlatformLog.h"
#include "platform/net/PictureCodec.h"
#include "platform/store/CacheFiles.h"

namespace vornel {

CacheWriter::CacheWriter() : worker_([this] { Run(); }) {}

CacheWriter::~CacheWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void CacheWriter::Write(std::filesystem::path file, Encode encode) {
    {
        std::lock_guard lock(mutex_);
        jobs_.emplace_back(std::move(file), std::move(encode));
    }
    wake_.notify_one();
}

void CacheWriter::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void CacheWriter::Run() {
    for (;;) {
        std::pair<std::filesystem::path, Encode> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            // `stop_` alone does not end the loop: jobs still queued are taken first.
            if (jobs_.empty()) break;  // stopping, and nothing left to write
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // The job has left the queue but is unfinished; without this flag WaitIdle could
            // return too early.
            busy_ = true;
        }
        std::string error;
        const std::string bytes = job.second ? job.second(error) : std::string();
        if (bytes.empty() || !cache_files::WriteWhole(job.first, bytes, error)) {
            platform_log::Error("cannot cache " + job.first.string() + ": " + error);
        }
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
        }
        idle_.notify_all();
    }
    ReleasePictureCodecThread();
}

}  // namespace vornel
