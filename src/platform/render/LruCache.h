#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

namespace vornel {

// What a cache holds now and the most it has held, for tools.
struct CacheStats {
    std::string name;
    std::size_t entries = 0;
    std::size_t bytes = 0;
    std::size_t peak = 0;
    std::size_t budget = 0;  // none: 0
    std::size_t evictions = 0;
};

// A map that keeps at most `capacity` entries and at most `budget` of their
// added costs (bytes, say), dropping the ones used longest ago to make room.
// Keys that keep changing (a running counter's text) therefore cannot make it
// grow without end, and a long session holds no more than a busy moment did.
//
// An entry costing more than the whole budget is not kept at all (Insert
// says so), and nothing is dropped for it: the caller uses it once, or does
// without. Each use is stamped with the cache's time (SetTime: the frame,
// say), so entries unused for a while can be dropped too (DropUnusedBefore);
// as recency orders the entries, those are the least recent ones.
template <class Value>
class LruCache {
  public:
    explicit LruCache(std::size_t capacity,
                      std::size_t budget = std::numeric_limits<std::size_t>::max())
        : capacity_(capacity < 1 ? 1 : capacity), budget_(budget) {}

    // The entry, now the most recently used; none when absent.
    Value* Find(const std::string& key) {
        const auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        items_.splice(items_.begin(), items_, it->second);
        it->second->used = time_;
        return &it->second->value;
    }
    // The entry without counting a use.
    const Value* Peek(const std::string& key) const {
        const auto it = index_.find(key);
        return it == index_.end() ? nullptr : &it->second->value;
    }

    // Whether an entry of `cost` can be kept at all.
    bool Fits(std::size_t cost) const { return cost <= budget_; }
    // Whether it can be kept without dropping another.
    bool HasRoomFor(std::size_t cost) const {
        return items_.size() < capacity_ && cost <= budget_ && cost_ <= budget_ - cost;
    }

    // Drops the least recently used entries, but none used at `keepSince` or
    // later, until an entry of `cost` fits without dropping more; false (and
    // nothing dropped) when it cannot.
    bool MakeRoom(std::size_t cost, std::int64_t keepSince) {
        if (!Fits(cost)) return false;
        std::size_t freed = 0, count = 0;
        for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
            if (items_.size() - count < capacity_ && cost_ - freed <= budget_ - cost) break;
            if (it->used >= keepSince) return false;
            freed += it->cost;
            ++count;
        }
        if (items_.size() - count >= capacity_ || cost_ - freed > budget_ - cost) return false;
        for (; count > 0; --count) {
            DropLeastRecent();
            ++evictions_;
        }
        return true;
    }

    // Keeps `value` under `key` as the most recently used entry, in place of
    // any entry there, dropping the least recently used ones until both
    // limits hold. None (and nothing kept or dropped but the entry it
    // replaces) when `cost` alone is more than the budget.
    Value* Insert(const std::string& key, Value value, std::size_t cost = 0) {
        Erase(key);
        if (!Fits(cost)) return nullptr;
        while (!items_.empty() && (items_.size() >= capacity_ || cost_ > budget_ - cost)) {
            DropLeastRecent();
            ++evictions_;
        }
        items_.push_front(Item{key, std::move(value), cost, time_});
        index_.emplace(key, items_.begin());
        cost_ += cost;
        peak_ = std::max(peak_, cost_);
        return &items_.front().value;
    }

    bool Erase(const std::string& key) {
        const auto it = index_.find(key);
        if (it == index_.end()) return false;
        cost_ -= it->second->cost;
        items_.erase(it->second);
        index_.erase(it);
        return true;
    }

    // The time stamped on entries used from now on; it never goes back.
    void SetTime(std::int64_t now) { time_ = std::max(time_, now); }
    // The time of the least recent use; the largest time when empty.
    std::int64_t OldestUse() const {
        return items_.empty() ? std::numeric_limits<std::int64_t>::max() : items_.back().used;
    }
    // Drops the least recently used entry, to make room elsewhere.
    void DropOldest() {
        if (items_.empty()) return;
        DropLeastRecent();
        ++evictions_;
    }
    bool AnyUnusedBefore(std::int64_t time) const {
        return !items_.empty() && items_.back().used < time;
    }
    // Drops the entries last used before `time`; how many.
    std::size_t DropUnusedBefore(std::int64_t time) {
        std::size_t dropped = 0;
        while (!items_.empty() && items_.back().used < time) {
            DropLeastRecent();
            ++dropped;
        }
        return dropped;
    }

    void Clear() {
        index_.clear();
        items_.clear();
        cost_ = 0;
    }

    std::size_t size() const { return items_.size(); }
    std::size_t cost() const { return cost_; }
    // The most `cost` has been since the cache was made.
    std::size_t peak() const { return peak_; }
    std::size_t budget() const { return budget_; }
    // Entries dropped to make room (not those unused for a while).
    std::size_t evictions() const { return evictions_; }
    CacheStats Stats(std::string name) const {
        const bool budgeted = budget_ != std::numeric_limits<std::size_t>::max();
        return {std::move(name), items_.size(), cost_, peak_, budgeted ? budget_ : 0, evictions_};
    }
    // Drops the least recently used entries at once if they cost more.
    void SetBudget(std::size_t budget) {
        budget_ = budget;
        while (cost_ > budget_) {
            DropLeastRecent();
            ++evictions_;
        }
    }

  private:
    struct Item {
        std::string key;
        Value value;
        std::size_t cost;
        std::int64_t used;  // the time of its last use
    };
    void DropLeastRecent() {
        cost_ -= items_.back().cost;
        index_.erase(items_.back().key);
        items_.pop_back();
    }

    std::size_t capacity_;
    std::size_t budget_;
    std::size_t cost_ = 0;
    std::size_t peak_ = 0;
    std::size_t evictions_ = 0;
    std::int64_t time_ = 0;
    std::list<Item> items_;  // most recently used first
    std::unordered_map<std::string, typename std::list<Item>::iterator> index_;
};

}  // namespace vornel
