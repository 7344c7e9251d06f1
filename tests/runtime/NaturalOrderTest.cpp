// Natural order: numbers by value, letters without case, and a total order still.
#include "core/NaturalOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

TEST(NaturalOrder, SortsAsPeopleCount)
{
    // the expected order, each before the next
    const std::vector<std::string> expected = {
        "",
        "!",
        "0",
        "00", // the same value, more leading zeros
        "1",
        "01",
        "2",
        "10",
        "99999999999999999999999999", // longer than any integer type
        "100000000000000000000000000",
        "A", // differing in case only: by their bytes, upper case first
        "a",
        "a1",
        "a2.txt",
        "a2b",
        "a10.txt",
        "B",
        "b",
        "file 2",
        "file2",
        "file10",
        "z",
        "zz",
        "\xC3\xA9",     // é: UTF-8 after ASCII
        "\xE6\x97\xA5", // 日
    };
    for (size_t i = 0; i + 1 < expected.size(); ++i) {
        SCOPED_TRACE(expected[i] + " / " + expected[i + 1]);
        EXPECT_LT(core::CompareNatural(expected[i], expected[i + 1]), 0);
        EXPECT_GT(core::CompareNatural(expected[i + 1], expected[i]), 0);
    }
    for (const std::string& s : expected)
        EXPECT_EQ(core::CompareNatural(s, s), 0);
}

// A sort must be able to trust it: antisymmetric and transitive over names that
// mix digits, letters of both cases and leading zeros.
TEST(NaturalOrder, IsATotalOrder)
{
    std::mt19937 random(5);
    const std::string letters = "aAbB0019/. ";
    std::vector<std::string> names(300);
    for (std::string& name : names)
        for (size_t n = random() % 7; n > 0; --n)
            name += letters[random() % letters.size()];
    std::sort(names.begin(), names.end(), core::NaturalLess);
    for (size_t i = 0; i + 1 < names.size(); ++i)
        EXPECT_LE(core::CompareNatural(names[i], names[i + 1]), 0) << names[i] << " / " << names[i + 1];
    for (const std::string& a : names)
        for (const std::string& b : names) {
            const int ab = core::CompareNatural(a, b), ba = core::CompareNatural(b, a);
            ASSERT_EQ(ab<0, ba> 0) << a << " / " << b;
            ASSERT_EQ(ab == 0, a == b) << a << " / " << b;
        }
}
