// The budgeted least-recently-used map behind the renderer's caches.

#include <gtest/gtest.h>

#include <string>

#include "platform/render/LruCache.h"

namespace vornel {
namespace {

// Which of "a" to "f" the cache holds, in that order: "a c".
std::string Held(const LruCache<int>& cache) {
    std::string out;
    for (const char* key : {"a", "b", "c", "d", "e", "f"}) {
        if (cache.Peek(key) == nullptr) continue;
        if (!out.empty()) out += ' ';
        out += key;
    }
    return out;
}

TEST(LruCacheTest, KeepsWhatFitsTheBudgetExactlyAndDropsTheLeastRecentForMore) {
    LruCache<int> cache(16, 100);
    ASSERT_NE(cache.Insert("a", 1, 40), nullptr);
    ASSERT_NE(cache.Insert("b", 2, 60), nullptr);
    EXPECT_EQ(Held(cache), "a b") << "exactly the budget: nothing dropped";
    EXPECT_EQ(cache.cost(), 100u);
    EXPECT_FALSE(cache.HasRoomFor(1));
    EXPECT_TRUE(cache.HasRoomFor(0));

    ASSERT_NE(cache.Insert("c", 3, 1), nullptr);
    EXPECT_EQ(Held(cache), "b c") << "one more byte: the oldest goes";
    EXPECT_EQ(cache.cost(), 61u);
    EXPECT_EQ(cache.evictions(), 1u);
    EXPECT_EQ(cache.peak(), 100u);

    // Several go, oldest first, until the newcomer fits; the rest stay.
    ASSERT_NE(cache.Insert("d", 4, 39), nullptr);
    ASSERT_NE(cache.Insert("e", 5, 90), nullptr);
    EXPECT_EQ(Held(cache), "e");
    EXPECT_EQ(cache.cost(), 90u);
}

TEST(LruCacheTest, AnEntryLargerThanTheWholeBudgetIsRefusedAndDropsNothing) {
    LruCache<int> cache(16, 100);
    cache.Insert("a", 1, 30);
    cache.Insert("b", 2, 30);
    EXPECT_FALSE(cache.Fits(101));
    EXPECT_EQ(cache.Insert("c", 3, 101), nullptr);
    EXPECT_EQ(Held(cache), "a b");
    EXPECT_EQ(cache.cost(), 60u);
    EXPECT_EQ(cache.evictions(), 0u);
    // Made again too large for its place: the old entry under that key was stale.
    EXPECT_EQ(cache.Insert("a", 4, 200), nullptr);
    EXPECT_EQ(Held(cache), "b");
    // The whole budget is allowed, alone.
    ASSERT_NE(cache.Insert("d", 5, 100), nullptr);
    EXPECT_EQ(Held(cache), "d");
    EXPECT_EQ(*cache.Find("d"), 5);
}

TEST(LruCacheTest, AUseMakesAnEntryTheMostRecentAndAPeekDoesNot) {
    LruCache<int> cache(16, 30);
    cache.Insert("a", 1, 10);
    cache.Insert("b", 2, 10);
    cache.Insert("c", 3, 10);
    ASSERT_NE(cache.Find("a"), nullptr);
    ASSERT_NE(cache.Peek("b"), nullptr);
    cache.Insert("d", 4, 10);
    EXPECT_EQ(Held(cache), "a c d") << "b was the least recently used";
    cache.Insert("e", 5, 10);
    EXPECT_EQ(Held(cache), "a d e");
    // Replacing an entry is a use too, at its new cost.
    cache.Insert("a", 6, 20);
    EXPECT_EQ(Held(cache), "a e");
    EXPECT_EQ(*cache.Peek("a"), 6);
    EXPECT_EQ(cache.cost(), 30u);
    EXPECT_EQ(cache.Find("b"), nullptr);
}

TEST(LruCacheTest, TheEntryCountIsALimitToo) {
    LruCache<int> cache(2);
    cache.Insert("a", 1);
    cache.Insert("b", 2);
    cache.Find("a");
    cache.Insert("c", 3);
    EXPECT_EQ(Held(cache), "a c");
    EXPECT_EQ(cache.size(), 2u);
}

TEST(LruCacheTest, EntriesUnusedForAWhileAreDroppedAndUsedOnesStay) {
    LruCache<int> cache(16, 100);
    cache.SetTime(1);
    cache.Insert("a", 1, 10);
    cache.Insert("b", 2, 10);
    cache.SetTime(5);
    cache.Insert("c", 3, 10);
    cache.SetTime(9);
    cache.Find("a");
    EXPECT_EQ(cache.DropUnusedBefore(5), 1u);
    EXPECT_EQ(Held(cache), "a c") << "b, last used at 1";
    EXPECT_EQ(cache.DropUnusedBefore(5), 0u) << "c was used at 5 itself";
    cache.SetTime(3);  // time never goes back
    cache.Find("c");
    EXPECT_EQ(cache.DropUnusedBefore(9), 0u);
    EXPECT_EQ(cache.DropUnusedBefore(10), 2u);
    EXPECT_EQ(cache.cost(), 0u);
    EXPECT_EQ(cache.evictions(), 0u) << "none was dropped to make room";
    EXPECT_EQ(cache.peak(), 30u);
}

TEST(LruCacheTest, RoomIsMadeOnlyFromEntriesUnusedSinceATime) {
    LruCache<int> cache(16, 100);
    cache.SetTime(1);
    cache.Insert("a", 1, 30);
    cache.Insert("b", 2, 30);
    cache.SetTime(2);
    cache.Insert("c", 3, 30);  // 90 of 100
    EXPECT_TRUE(cache.MakeRoom(10, 2)) << "it fits already";
    EXPECT_EQ(Held(cache), "a b c");
    // 50 more: a and b, both used before 2, the oldest first, and no more.
    EXPECT_TRUE(cache.MakeRoom(40, 2));
    EXPECT_EQ(Held(cache), "b c");
    EXPECT_TRUE(cache.MakeRoom(70, 2));
    EXPECT_EQ(Held(cache), "c");
    EXPECT_EQ(cache.evictions(), 2u);
    cache.Insert("d", 4, 40);
    cache.Insert("e", 5, 30);  // c d e: 100, all used at 2
    EXPECT_FALSE(cache.MakeRoom(1, 2)) << "only entries in use could go";
    EXPECT_EQ(Held(cache), "c d e") << "and none went";
    EXPECT_FALSE(cache.MakeRoom(101, 9)) << "more than the budget";
    EXPECT_TRUE(cache.MakeRoom(100, 9));
    EXPECT_EQ(cache.size(), 0u);
}

TEST(LruCacheTest, ALowerBudgetDropsTheLeastRecentAtOnce) {
    LruCache<int> cache(16, 100);
    cache.Insert("a", 1, 40);
    cache.Insert("b", 2, 40);
    cache.SetBudget(50);
    EXPECT_EQ(Held(cache), "b");
    EXPECT_EQ(cache.cost(), 40u);
    EXPECT_EQ(cache.budget(), 50u);
}

}  // namespace
}  // namespace vornel
