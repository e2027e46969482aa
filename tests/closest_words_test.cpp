// The nearest words to a word that matched nothing, by edit distance.
#include "records/closest_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(EditDistance, CountsInsertionsDeletionsChangesAndSwaps) {
    const struct {
        const char* a;
        const char* b;
        std::size_t distance;  // counted by hand
    } cases[] = {
        {"", "", 0},
        {"", "abc", 3},
        {"abc", "", 3},
        {"kitten", "sitting", 3},  // k>s, e>i, +g
        {"AO-19", "AO-91", 1},     // one swap
        {"--satelite", "--satellite", 1},
        {"FOX1B", "FOX-1B", 1},
        {"iss", "ISS", 0},  // case does not count
        {"ca", "abc", 3},   // a swapped pair is not edited again
        {"PO-110", "PO-101", 1},
        {"NOAA-19", "AO-91", 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vistrak::edit_distance(c.a, c.b), c.distance) << c.a << " / " << c.b;
        EXPECT_EQ(vistrak::edit_distance(c.b, c.a), c.distance) << c.b << " / " << c.a;
    }
}

TEST(ClosestWords, OnlyTheNearestAndOnlyWhenNear) {
    const std::vector<std::string> names = {"AO-91", "AO-7", "PO-101", "SO-50", "AO-73", "AO-91"};
    const struct {
        const char* word;
        std::vector<std::string> near;
    } cases[] = {
        {"AO-19", {"AO-91"}},          // taken once though listed twice
        {"AO-72", {"AO-7", "AO-73"}},  // one away each
        {"SO-05", {"SO-50"}},
        {"NOAA-19", {}},              // nothing within a third of its length
        {"XY", {}},                   // too short to guess from
        {"AO-9", {"AO-91", "AO-7"}},  // both one away, in the order given
        {"PO-1", {"PO-101"}},         // a start of a name counts as near
    };
    for (const auto& c : cases) EXPECT_EQ(vistrak::closest_words(c.word, names), c.near) << c.word;
    EXPECT_EQ(vistrak::one_of({"a"}), "a");
    EXPECT_EQ(vistrak::one_of({"a", "b", "c"}), "a, b or c");
}

}  // namespace
