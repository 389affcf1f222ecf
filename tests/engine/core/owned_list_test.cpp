#include "engine/core/interned_string.h"
#include "engine/core/owned_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace av;

namespace {

// Writes its number into a shared log when destroyed.
struct Item {
    Item(int n, std::vector<int>& log) : n(n), log(log) {}
    ~Item() { log.push_back(n); }
    int n;
    std::vector<int>& log;
};

std::vector<int> numbers(const OwnedList<Item>& list)
{
    std::vector<int> out;
    for (auto& item : list)
        out.push_back(item->n);
    return out;
}

// From one item held in place to many on the heap and back, each item destroyed
// once, at its erase or, for the rest, first to last with the list.
TEST(OwnedList, KeepsOrderAcrossGrowthAndErasesAndDestroysEachItemOnce)
{
    std::vector<int> destroyed;
    {
        OwnedList<Item> list;
        EXPECT_TRUE(list.empty());
        list.push_back(std::make_unique<Item>(0, destroyed));
        EXPECT_EQ(numbers(list), (std::vector<int>{0}));
        list.erase(list.begin()); // the only one, held in place
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(destroyed, (std::vector<int>{0}));
        for (int n = 1; n <= 6; ++n)
            list.push_back(std::make_unique<Item>(n, destroyed));
        EXPECT_EQ(numbers(list), (std::vector<int>{1, 2, 3, 4, 5, 6}));
        Item* third = list[2].get();
        EXPECT_EQ(list.erase(list.begin() + 1)->get(), third); // the next moves up
        list.erase(list.end() - 1);
        list.erase(list.begin());
        EXPECT_EQ(numbers(list), (std::vector<int>{3, 4, 5}));
        EXPECT_EQ(destroyed, (std::vector<int>{0, 2, 6, 1}));
        EXPECT_EQ(list.front()->n, 3);
        EXPECT_EQ(list.back()->n, 5);
        EXPECT_EQ(list.at(1)->n, 4);
        EXPECT_THROW(list.at(3), Failure);
        destroyed.clear();
    }
    EXPECT_EQ(destroyed, (std::vector<int>{3, 4, 5}));
}

// Room reserved up front, from in place to the heap, takes the items as growth would.
TEST(OwnedList, ReservedRoomTakesItemsInOrder)
{
    std::vector<int> destroyed;
    {
        OwnedList<Item> list;
        list.push_back(std::make_unique<Item>(0, destroyed));
        list.reserve(3);
        list.reserve(1); // less than it holds: no change
        for (int n = 1; n <= 4; ++n)
            list.push_back(std::make_unique<Item>(n, destroyed));
        EXPECT_EQ(numbers(list), (std::vector<int>{0, 1, 2, 3, 4}));
        EXPECT_TRUE(destroyed.empty());
    }
    EXPECT_EQ(destroyed, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(InternedString, EqualTextsShareOneCopyAndCompareAsText)
{
    const std::string built = std::string("Roda") + "Traseira";
    InternedString a = "RodaTraseira", b = built, c;
    EXPECT_EQ(&a.str(), &b.str());
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == "RodaTraseira");
    EXPECT_FALSE(a == "Roda");
    EXPECT_TRUE(c.empty());
    c = built.substr(0, 4);
    EXPECT_EQ(c.str(), "Roda");
    EXPECT_EQ("a/" + c + "/b", "a/Roda/b");
    // Beyond a page of the table of texts, each still reads as itself.
    std::vector<InternedString> many;
    for (int i = 0; i < 3000; ++i)
        many.emplace_back("texto " + std::to_string(i));
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(many[i], "texto " + std::to_string(i));
    EXPECT_EQ(many[2999], InternedString("texto 2999"));
}

}
