#include "engine/core/small_array.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace av;

namespace {

using Item = std::shared_ptr<int>;

std::vector<int> numbers(const SmallArray<Item>& array)
{
    std::vector<int> out;
    for (const Item& item : array)
        out.push_back(item ? *item : -1);
    return out;
}

// From empty to one item held in place, to several on the heap and back: the kept
// items keep their order, new ones start empty, and every item dropped or left
// behind lets go of what it holds (the counts fall back to the test's own).
TEST(SmallArray, KeepsItemsAcrossResizesAndReleasesWhatItDrops)
{
    Item a = std::make_shared<int>(1), b = std::make_shared<int>(2), c = std::make_shared<int>(3);
    {
        SmallArray<Item> array;
        EXPECT_TRUE(array.empty());
        EXPECT_THROW(array.front(), Failure);
        array.resize(1);
        EXPECT_EQ(numbers(array), (std::vector<int>{-1}));
        array[0] = a;
        array.resize(3);
        EXPECT_EQ(numbers(array), (std::vector<int>{1, -1, -1}));
        array[1] = b;
        array[2] = c;
        EXPECT_EQ(a.use_count(), 2);
        array.resize(2);
        EXPECT_EQ(numbers(array), (std::vector<int>{1, 2}));
        EXPECT_EQ(c.use_count(), 1);
        array.resize(1);
        EXPECT_EQ(numbers(array), (std::vector<int>{1}));
        EXPECT_EQ(b.use_count(), 1);
        EXPECT_EQ(array.front(), a);
        EXPECT_THROW(array[1], Failure);
        EXPECT_THROW(array[-1], Failure);
        array = {c, b, a};
        EXPECT_EQ(numbers(array), (std::vector<int>{3, 2, 1}));
        EXPECT_EQ(array.at(2), a);
        array.clear();
        EXPECT_TRUE(array.empty());
        EXPECT_EQ(a.use_count(), 1);
        array = {b, c};
    }
    EXPECT_EQ(b.use_count(), 1);
    EXPECT_EQ(c.use_count(), 1);
}

}
