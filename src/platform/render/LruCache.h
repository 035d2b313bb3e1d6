#pragma once

#include <cstddef>
#include <limits>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

namespace vornel {

// A map that keeps at most `capacity` entries, and at most `maxCost` of their
// added costs (bytes, say), dropping the ones used longest ago to make room.
// Keys that keep changing (a running counter's text) therefore cannot make it
// grow without end. The newest entry always stays, whatever its cost.
template <class Value>
class LruCache {
  public:
    explicit LruCache(std::size_t capacity,
                      std::size_t maxCost = std::numeric_limits<std::size_t>::max())
        : capacity_(capacity < 1 ? 1 : capacity), maxCost_(maxCost) {}

    // The entry, now the most recently used; none when absent.
    Value* Find(const std::string& key) {
        const auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        items_.splice(items_.begin(), items_, it->second);
        return &it->second->value;
    }

    Value& Insert(const std::string& key, Value value, std::size_t cost = 0) {
        if (const auto it = index_.find(key); it != index_.end()) {
            cost_ -= it->second->cost;
            items_.erase(it->second);
            index_.erase(it);
        }
        items_.push_front(Item{key, std::move(value), cost});
        index_.emplace(key, items_.begin());
        cost_ += cost;
        while (items_.size() > 1 && (items_.size() > capacity_ || cost_ > maxCost_)) {
            cost_ -= items_.back().cost;
            index_.erase(items_.back().key);
            items_.pop_back();
        }
        return items_.front().value;
    }

    std::size_t size() const { return items_.size(); }
    std::size_t cost() const { return cost_; }
    void Clear() {
        index_.clear();
        items_.clear();
        cost_ = 0;
    }

  private:
    struct Item {
        std::string key;
        Value value;
        std::size_t cost;
    };
    std::size_t capacity_;
    std::size_t maxCost_;
    std::size_t cost_ = 0;
    std::list<Item> items_;  // most recently used first
    std::unordered_map<std::string, typename std::list<Item>::iterator> index_;
};

}  // namespace vornel
