/*
 * Pins down random picks, weighted draws, shuffles, list helpers and a masked integer by fixing
 * the random input and comparing exact results. Draws come either from the global source, fed
 * through Script and counted by drawCount, or from a ScriptedRandom passed as an argument, which
 * has its own queues and counters. A script has to be in place before the call that consumes it,
 * and the number of draws is often checked beside the result. Bags and seeded generators are
 * checked by their properties instead: full cycles, bounds and repeatability.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Random.h"
#include "kelm/BlockRandom.h"
#include "kelm/OtherTool.h"
#include "kelm/SecureInt.h"
#include "ScriptedRandom.h"

namespace Kelm {
namespace {

using engine::Random;
using testing::ScriptedRandom;
using Strings = std::vector<std::string>;

// Turns a rejected DeepCopy call into false, so that a static_assert can state that a type is
// refused. This works only while DeepCopy is constrained in its signature; an error inside its
// body would stop the build.
template <class T>
concept DeepCopyable = requires(const T& v) { OtherTool::DeepCopy(v); };

class RandomToolsTest : public ::testing::Test {
protected:
    // drawCount is global and is compared with absolute numbers, so it has to start from zero.
    void SetUp() override { Random::ResetDrawCount(); }
    engine::EngineResetScope scope;
};

// The draw is compared inclusively with the rate: 0.5 passes a rate of 0.5, and 0.001 fails
// against 0. A rate of 0 still costs a draw, because a draw of exactly 0 succeeds; a rate of 1 or
// more needs none.
TEST_F(RandomToolsTest, RandomSuccessDrawsOnlyBelowCertainty) {
    EXPECT_TRUE(OtherTool::RandomSuccess(1));
    EXPECT_TRUE(OtherTool::RandomSuccess(5));
    EXPECT_EQ(Random::drawCount(), 0u);

    Random::Script({0.0, 0.001, 0.5});
    EXPECT_TRUE(OtherTool::RandomSuccess(0));
    EXPECT_FALSE(OtherTool::RandomSuccess(0));
    EXPECT_TRUE(OtherTool::RandomSuccess(0.5f));
    EXPECT_EQ(Random::drawCount(), 3u);

    ScriptedRandom random;
    random.fractions = {0.99};
    EXPECT_FALSE(OtherTool::RandomSuccess(0.5f, random));
    EXPECT_EQ(random.fractionDraws, 1);
}

// One fraction is drawn and the weights' shares of the sum are taken from it in turn until nothing
// is left. Weights 1 and 3 have shares 0.25 and 0.75, so a draw of 0.3 leaves 0.05 after the first
// and ends at index 1. A zero sum or a NaN weight ends at the last index, so these lists still
// give a valid one.
TEST_F(RandomToolsTest, UnevenRandomWalksTheShares) {
    struct Case {
        std::vector<float> weights;
        // Its length is also the expected number of draws, so an empty list states that the source
        // must stay untouched.
        std::vector<double> draws;
        int expected;
    };
    const Case cases[] = {
        {{}, {}, -1},
        {{0}, {}, 0},                 // one value: no draw
        {{1, 3}, {0.25}, 0},          // 0.25 - 0.25 = 0
        {{1, 3}, {0.3}, 1},
        {{1, 3}, {1.0}, 1},
        {{0, 0, 0}, {0.5}, 2},        // weights summing to 0: the last index
        {{1, std::numeric_limits<float>::quiet_NaN()}, {0.1}, 1},
    };
    for (const Case& c : cases) {
        Random::ResetDrawCount();
        Random::Script(c.draws);
        EXPECT_EQ(OtherTool::UnevenRandom(c.weights), c.expected) << c.weights.size() << " weights";
        EXPECT_EQ(Random::drawCount(), c.draws.size());

        ScriptedRandom random;
        random.fractions.assign(c.draws.begin(), c.draws.end());
        EXPECT_EQ(OtherTool::UnevenRandom(random, c.weights), c.expected);
        EXPECT_EQ(random.fractionDraws, static_cast<int>(c.draws.size()));
    }
}

TEST_F(RandomToolsTest, PicksGiveTheDefaultWithoutADrawWhenEmpty) {
    EXPECT_EQ(OtherTool::RandomPick(Strings{}), "");
    ScriptedRandom random;
    EXPECT_EQ(OtherTool::RandomPick(std::vector<int>{}, random), 0);
    EXPECT_EQ(OtherTool::RandomPick(std::map<int, std::string>{}, random), "");
    EXPECT_EQ(OtherTool::RandomPick(std::map<int, std::string>{}, std::vector<int>{}), (std::pair<int, std::string>{}));
    EXPECT_EQ(Random::drawCount(), 0u);
    EXPECT_TRUE(random.intDraws.empty());

    // 0.6 × 3 = 1.8, cut down to index 1.
    Random::Script({0.6});
    EXPECT_EQ(OtherTool::RandomPick(Strings{"a", "b", "c"}), "b");
    // Used up in order: 2 picks "c", then 1 picks the second map entry, whose value is 2. The
    // ranges recorded below have an exclusive upper bound, 3 for three entries.
    random.offsets = {2, 1};
    EXPECT_EQ(OtherTool::RandomPick(Strings{"a", "b", "c"}, random), "c");
    const std::map<std::string, int> map{{"a", 1}, {"b", 2}, {"c", 3}};
    EXPECT_EQ(OtherTool::RandomPick(map, random), 2);
    EXPECT_EQ(random.intDraws, (std::vector<std::pair<int, int>>{{0, 3}, {0, 3}}));
}

TEST_F(RandomToolsTest, MapPickPassesOverIgnoredPositions) {
    const std::map<std::string, int> map{{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}};
    // n drawn in [0, 4 - 1): n = 1 is the second entry that is not passed over.
    Random::Script({0.4});
    EXPECT_EQ(OtherTool::RandomPick(map, std::vector<int>{1}), (std::pair<std::string, int>{"c", 3}));
    // Two of the four entries are left, so 0.9 × 2 = 1.8 gives n = 1, the second of "b" and "c".
    Random::Script({0.9});
    EXPECT_EQ(OtherTool::RandomPick(map, std::vector<int>{0, 3}), (std::pair<std::string, int>{"c", 3}));
    // Every position ignored: the walk ends first.
    EXPECT_EQ(OtherTool::RandomPick(map, std::vector<int>{0, 1, 2, 3}), (std::pair<std::string, int>{}));
}

TEST_F(RandomToolsTest, ProgressPickTakesTheFractionWithItsSign) {
    const Strings items{"e0", "e1", "e2", "e3"};
    // Only the part after the decimal point counts, times the number of items: 2.75 gives 0.75 × 4
    // = 3, and 1.0 gives 0 and so wraps to the start. A negative part ends at the first item
    // instead of wrapping to the end. NaN and infinity need their own answer, since converting
    // them to an integer is undefined in C++.
    const std::pair<float, const char*> cases[] = {
        {0.5f, "e2"}, {1.0f, "e0"}, {0.999f, "e3"}, {-0.3f, "e0"}, {2.75f, "e3"},
        {std::numeric_limits<float>::quiet_NaN(), "e0"}, {std::numeric_limits<float>::infinity(), "e0"},
    };
    for (const auto& [progress, expected] : cases) EXPECT_EQ(OtherTool::ProgressPick(items, progress), expected) << progress;
    EXPECT_THROW(OtherTool::ProgressPick(Strings{}, 0.5f), std::invalid_argument);
}

TEST_F(RandomToolsTest, ShuffleDrawsOncePerPositionAfterStay) {
    ScriptedRandom random;
    random.offsets = {1};
    EXPECT_EQ(OtherTool::RandomSequence(Strings{"a", "b", "c", "d"}, random, 2), (Strings{"a", "b", "d", "c"}));
    EXPECT_EQ(random.intDraws, (std::vector<std::pair<int, int>>{{0, 2}}));

    random.intDraws.clear();
    // An offset counts from the position being filled: 3 swaps "a" and "d", 0 leaves "b", and 1
    // swaps "c" and "a". The last position has no choice left, so four items take three draws.
    random.offsets = {3, 0, 1};
    const Strings input{"a", "b", "c", "d"};
    EXPECT_EQ(OtherTool::RandomSequence(input, random), (Strings{"d", "b", "a", "c"}));
    EXPECT_EQ(random.intDraws, (std::vector<std::pair<int, int>>{{0, 4}, {0, 3}, {0, 2}}));
    EXPECT_EQ(input, (Strings{"a", "b", "c", "d"}));

    random.intDraws.clear();
    EXPECT_EQ(OtherTool::RandomSequence(input, random, 3), input);  // stay n - 1: a plain copy
    EXPECT_TRUE(OtherTool::RandomSequence(Strings{}, random).empty());
    EXPECT_TRUE(random.intDraws.empty());
    EXPECT_THROW(OtherTool::RandomSequence(input, random, -1), std::out_of_range);
}

TEST_F(RandomToolsTest, WeightedShuffleOrdersByKeyAndFallsBackOnAMismatch) {
    ScriptedRandom random;
    random.fractions = {0.9, 0.1, 0.5};
    // At rate 1 the order follows the weights downwards, 5, 3, 1, although the draws favour the
    // first item. One fraction per item is consumed all the same.
    const std::vector<float> weights{1, 5, 3};
    EXPECT_EQ(OtherTool::RandomSequence(Strings{"first", "second", "third"}, &weights, 1, random),
              (Strings{"second", "third", "first"}));
    EXPECT_EQ(random.fractionDraws, 3);

    // Rate 0: weight × draw gives 0.9, 0.5, 1.5.
    random.fractions = {0.9, 0.1, 0.5};
    EXPECT_EQ(OtherTool::RandomSequence(Strings{"first", "second", "third"}, &weights, 0, random),
              (Strings{"third", "first", "second"}));

    engine::LogCapture log;
    // Offsets of 0 swap an item with itself, so the plain shuffle shows up as an unchanged order.
    random.offsets = {0, 0};
    const std::vector<float> two{1, 2};
    EXPECT_EQ(OtherTool::RandomSequence(Strings{"a", "b", "c"}, &two, 1, random), (Strings{"a", "b", "c"}));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "权重数量与array数量不一致，无法按照权重乱序，进行了普通乱序"));
    // Emptied so that the size check below covers only the null-weights call, which is a request
    // for a plain shuffle and logs nothing.
    log.Clear();
    random.offsets = {0, 0};
    EXPECT_EQ(OtherTool::RandomSequence(Strings{"a", "b", "c"}, nullptr, 1, random), (Strings{"a", "b", "c"}));
    EXPECT_EQ(log.Size(), 0u);
}

TEST_F(RandomToolsTest, WeightedSelfTestLogsTheRateAndTheOrder) {
    engine::LogCapture log;
    OtherTool::WeightsRandomSequenceTest(1);
    const auto lines = log.Messages(engine::LogType::Log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "1");
    // An entry is three digits and a space, so 16 characters hold the four highest and the last 8
    // the two lowest.
    EXPECT_EQ(lines[1].substr(0, 16), "199 198 197 196 ");
    EXPECT_EQ(lines[1].substr(lines[1].size() - 8), "001 000 ");
}

TEST_F(RandomToolsTest, CollectionsReshape) {
    const Strings abcd{"A", "B", "C", "D"};
    // Both slice ends are inclusive and the last argument counts extra copies: positions 1 to 2,
    // repeated twice more, give B, C three times.
    EXPECT_EQ(OtherTool::Repeat(abcd, 1, 2, 2), (Strings{"A", "B", "C", "B", "C", "B", "C", "D"}));
    EXPECT_EQ(OtherTool::Repeat(abcd, 1, 0, 3), abcd);  // an empty slice
    EXPECT_EQ(OtherTool::RepeatAll(Strings{"A", "B"}, 1), (Strings{"A", "B", "A", "B"}));
    EXPECT_EQ(OtherTool::ArrayInsert(Strings{"A", "B", "C"}, Strings{"X", "Y"}, 1), (Strings{"A", "X", "Y", "B", "C"}));
    EXPECT_EQ(OtherTool::ArrayInsert(Strings{"A"}, Strings{"X"}, 1), (Strings{"A", "X"}));
    EXPECT_EQ(OtherTool::Remove(abcd, {1, 3}), (Strings{"A", "C"}));
    EXPECT_EQ(OtherTool::RevOrder(abcd), (Strings{"D", "C", "B", "A"}));
    EXPECT_EQ(OtherTool::ArrayAdd(Strings{"A"}, "B"), (Strings{"A", "B"}));
    EXPECT_EQ(OtherTool::ArrayAdd(Strings{"A"}, Strings{"B", "C"}), (Strings{"A", "B", "C"}));
    EXPECT_EQ(OtherTool::Filter(abcd, [](const std::string& s) { return s != "B"; }), (Strings{"A", "C", "D"}));

    Strings list{"A", "B"};
    // Appending a list to itself is the hard case: growing the vector can invalidate iterators
    // into the very elements being copied.
    OtherTool::ListAdd(list, list);
    EXPECT_EQ(list, (Strings{"A", "B", "A", "B"}));

    const std::map<std::string, int> source{{"a", 1}, {"b", 2}, {"c", 1}};
    EXPECT_EQ(OtherTool::GetRevDictionary(source), (std::map<int, Strings>{{1, {"a", "c"}}, {2, {"b"}}}));

    const std::vector<std::vector<int>> nested{{1, 2}};
    auto copy = OtherTool::DeepCopy(nested);
    copy[0][0] = 9;
    EXPECT_EQ(nested[0][0], 1);
    static_assert(!DeepCopyable<std::unique_ptr<int>>);
    static_assert(DeepCopyable<std::map<int, Strings>>);
}

TEST_F(RandomToolsTest, DimensionsSwitchRoundTrips) {
    Array2D<std::string> grid(2, 3);
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 3; ++y) grid(x, y) = "g" + std::to_string(x) + std::to_string(y);
    const Strings flat = OtherTool::DimensionsSwitch(grid);
    // x runs fastest, so an element sits at x + y × 2: g12 is at 1 + 2 × 2 = 5.
    EXPECT_EQ(flat, (Strings{"g00", "g10", "g01", "g11", "g02", "g12"}));
    EXPECT_EQ(OtherTool::DimensionsSwitch(flat, 2, 3), grid);
    // Extra elements are left out.
    EXPECT_EQ(OtherTool::DimensionsSwitch(Strings{"a", "b", "c"}, 1, 2).at(0, 1), "b");
}

TEST_F(RandomToolsTest, CallerLimitsAreChecked) {
    const Strings abc{"A", "B", "C"};
    // Positions must rise strictly and lie within the list; an unordered or repeated one is
    // refused rather than sorted or skipped.
    EXPECT_THROW(OtherTool::Remove(abc, {2, 1}), std::out_of_range);
    EXPECT_THROW(OtherTool::Remove(abc, {1, 1}), std::out_of_range);
    EXPECT_THROW(OtherTool::Remove(abc, {3}), std::out_of_range);
    EXPECT_THROW(OtherTool::Remove(abc, {-1}), std::out_of_range);
    EXPECT_THROW(OtherTool::Repeat(abc, -1, 0, 1), std::out_of_range);
    // An end of start − 1 is the empty slice, but here 0 lies two before 2.
    EXPECT_THROW(OtherTool::Repeat(abc, 2, 0, 1), std::out_of_range);
    EXPECT_THROW(OtherTool::Repeat(abc, 0, 3, 1), std::out_of_range);
    EXPECT_THROW(OtherTool::Repeat(abc, 0, 1, -1), std::out_of_range);
    EXPECT_THROW(OtherTool::RepeatAll(abc, -1), std::out_of_range);
    EXPECT_THROW(OtherTool::ArrayInsert(abc, abc, 4), std::out_of_range);
    EXPECT_THROW(OtherTool::ArrayInsert(abc, abc, -1), std::out_of_range);
    EXPECT_THROW(OtherTool::DimensionsSwitch(abc, 2, 2), std::out_of_range);
    EXPECT_THROW(OtherTool::DimensionsSwitch(abc, -1, 2), std::out_of_range);
    EXPECT_THROW(BlockRandom(0), std::invalid_argument);
    EXPECT_THROW(OtherTool::DiscontinuesRandom(0, 1), std::invalid_argument);
    std::map<int, OtherTool::DiscontinuesRandom> bags;
    EXPECT_THROW(OtherTool::DiscontinuesRandomPick(Strings{}, bags, 1), std::invalid_argument);
}

// Each value once in each cycle of `size` draws.
void ExpectCycles(int size, int cycles, const std::function<int()>& draw) {
    for (int c = 0; c < cycles; ++c) {
        std::set<int> seen;
        for (int i = 0; i < size; ++i) seen.insert(draw());
        // As many distinct values as draws means no repeats; with 0 as the lowest and size − 1 as
        // the highest, they are exactly 0 to size − 1. The size must be above 0, since begin() of
        // an empty set cannot be read.
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(size)) << "cycle " << c;
        EXPECT_EQ(*seen.begin(), 0);
        EXPECT_EQ(*seen.rbegin(), size - 1);
    }
}

TEST_F(RandomToolsTest, BagsHandOutEveryValueOncePerCycle) {
    OtherTool::DiscontinuesRandom bag(3, 1234);
    EXPECT_EQ(bag.currentIndex, -1);
    ExpectCycles(3, 3, [&] { return bag.GetNextIndex(); });

    SeededRandom random(99);
    BlockRandom block(5);
    ExpectCycles(5, 3, [&] { return block.Next(random); });
    EXPECT_TRUE(block.Next([](int v) { return v >= 0 && v < 5; }, random));

    // Arrays of equal length share one bag; the seed counts only when it is made.
    std::map<int, OtherTool::DiscontinuesRandom> bags;
    const Strings a{"a0", "a1"};
    const Strings b{"b0", "b1"};
    const std::string first = OtherTool::DiscontinuesRandomPick(a, bags, 7);
    const std::string second = OtherTool::DiscontinuesRandomPick(b, bags, 8);
    EXPECT_EQ(bags.size(), 1u);
    // The index starts at −1, before the first entry, so two draws leave it at 1. The map is keyed
    // by array length, here 2.
    EXPECT_EQ(bags.at(2).currentIndex, 1);
    EXPECT_EQ(first[0], 'a');
    EXPECT_EQ(second[0], 'b');
    EXPECT_NE(first[1], second[1]);  // one cycle of the shared bag
}

TEST_F(RandomToolsTest, SecureIntNeverHoldsThePlainValue) {
    SecureInt value(42);
    EXPECT_EQ(value.intValue(), 42);
    value.SetIntValue(7);
    EXPECT_EQ(value.intValue(), 7);

    // Guards the memcpy below, which needs a trivially copyable type that fills exactly two ints.
    static_assert(std::is_trivially_copyable_v<SecureInt> && sizeof(SecureInt) == 2 * sizeof(int));
    int words[2];
    std::memcpy(words, &value, sizeof words);
    EXPECT_NE(words[0], 7);
    EXPECT_NE(words[1], 7);
    // One word is the mask, in its range.
    const bool maskFirst = words[0] >= SecureInt::kMaskMin && words[0] < SecureInt::kMaskMaxExclusive;
    const bool maskSecond = words[1] >= SecureInt::kMaskMin && words[1] < SecureInt::kMaskMaxExclusive;
    // Either word may be the mask, so the check does not depend on field order. The XOR of both
    // gives 7, so the other word is the value XOR the mask.
    EXPECT_TRUE(maskFirst || maskSecond);
    EXPECT_EQ(words[0] ^ words[1], 7);
}

TEST_F(RandomToolsTest, RandomVector2DrawsXThenY) {
    // The first fraction goes to x and the second to y: 10 + 0.5 × 4 = 12 and 20 + 1.0 × 8 = 28,
    // the far edge included.
    Random::Script({0.5, 1.0});
    const engine::Vector2 p = OtherTool::RandomVector2(engine::Rect(10, 20, 4, 8));
    EXPECT_FLOAT_EQ(p.x, 12);
    EXPECT_FLOAT_EQ(p.y, 28);
}

TEST_F(RandomToolsTest, SeededRandomStaysInBoundsAndRepeatsForASeed) {
    SeededRandom a(5);
    SeededRandom b(5);
    for (int i = 0; i < 1000; ++i) {
        const int n = a.Next(-3, 4);
        EXPECT_EQ(n, b.Next(-3, 4));
        EXPECT_GE(n, -3);
        EXPECT_LT(n, 4);
        const double f = a.NextDouble();
        EXPECT_EQ(f, b.NextDouble());
        EXPECT_GE(f, 0);
        EXPECT_LT(f, 1);
    }
    EXPECT_EQ(a.Next(2, 2), 2);
    EXPECT_THROW(a.Next(3, 2), std::invalid_argument);
    // The width of this range does not fit in an int, so max − min computed in int would overflow.
    const int extreme = a.Next(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    EXPECT_LT(extreme, std::numeric_limits<int>::max());
}

}  // namespace
}  // namespace Kelm
