// The random half of OtherTool, and its shuffle bags.

#include <cmath>
#include <string>

#include "engine/Time.h"
#include "kelm/BlockRandom.h"
#include "kelm/OtherTool.h"
#include "text/Format.h"

namespace Kelm {

namespace {

// The weighted index for a draw r in [0, 1].
int WeightedIndex(std::span<const float> values, float r) {
    float sum = 0;
    for (float v : values) sum += v;
    const int last = static_cast<int>(values.size()) - 1;
    if (sum == 0) return last;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Each weight's share of the sum is taken off r until r reaches 0. With weights 1 and 3, a
        // draw of 0.5 leaves 0.25 after index 0 and -0.5 after index 1, so 1 is picked; draws up
        // to 0.25 pick 0.
        r -= values[i] / sum;
        if (r <= 0) return static_cast<int>(i);
    }
    // Rounding in the shares can leave r just above 0 after the last subtraction.
    return last;
}

}  // namespace

bool OtherTool::RandomSuccess(float rate) {
    if (rate >= 1) return true;
    return rate >= engine::Random::value();
}

bool OtherTool::RandomSuccess(float rate, SeededRandom& random) {
    // A draw is taken whatever the rate, so the generator's later output does not depend on the
    // rate.
    return rate >= static_cast<float>(random.NextDouble());
}

int OtherTool::UnevenRandom(std::span<const float> values) {
    if (values.empty()) return -1;
    if (values.size() == 1) return 0;
    // Called only for its throw: the index returned has to fit an int.
    detail::CountForDraw(values.size(), "values");
    return WeightedIndex(values, engine::Random::value());
}

int OtherTool::UnevenRandom(SeededRandom& random, std::span<const float> values) {
    if (values.empty()) return -1;
    if (values.size() == 1) return 0;
    detail::CountForDraw(values.size(), "values");
    return WeightedIndex(values, static_cast<float>(random.NextDouble()));
}

std::size_t OtherTool::ProgressIndex(std::size_t length, float progress) {
    if (length == 0) throw std::invalid_argument("array is empty");
    if (!std::isfinite(progress)) return 0;
    // fmod keeps the sign: for 8 elements, 2.25 becomes 0.25 and gives index 2, while -0.25 gives
    // -2, which the check below turns into 0.
    const float p = std::fmod(progress, 1.0f);
    const double index = std::trunc(static_cast<double>(p) * static_cast<double>(length));
    if (index <= 0) return 0;
    return std::min(static_cast<std::size_t>(index), length - 1);
}

engine::Vector2 OtherTool::RandomVector2(engine::Rect rect) {
    // Two statements fix the draw order; swapping them would change the vector a given generator
    // state yields.
    const float x = engine::Random::Range(rect.x, rect.x + rect.width);
    const float y = engine::Random::Range(rect.y, rect.y + rect.height);
    return {x, y};
}

void OtherTool::WeightsRandomSequenceTest(float safeWeightRate) {
    std::vector<int> numbers;
    std::vector<float> weights;
    for (int i = 0; i < 200; ++i) {
        numbers.push_back(i);
        weights.push_back(static_cast<float>(i * 100));
    }
    // The seed is the time cut to an int, so runs with the same whole part and rate log the same
    // order.
    SeededRandom random(static_cast<int>(engine::Time::time()));
    const std::vector<int> result = RandomSequence(numbers, &weights, safeWeightRate, random);
    engine::Debug::Log(platform::ToInvariantString(safeWeightRate));
    std::string line;
    for (int n : result) line += platform::Format("{0:000} ", n);
    engine::Debug::Log(std::move(line));
}

OtherTool::DiscontinuesRandom::DiscontinuesRandom(int length, int randomSeed) : _random(randomSeed) {
    if (length < 1) throw std::invalid_argument("length must be at least 1");
    source.resize(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) source[static_cast<std::size_t>(i)] = i;
    detail::ShuffleInPlace(source, _random);
}

// For length 3 the first three calls on a new bag return source[0] to source[2]; the fourth steps
// past the end, shuffles the bag again and returns its new first entry, which can equal the index
// handed out just before.
int OtherTool::DiscontinuesRandom::GetNextIndex() {
    ++currentIndex;
    if (currentIndex >= 0 && static_cast<std::size_t>(currentIndex) < source.size())
        return source[static_cast<std::size_t>(currentIndex)];
    detail::ShuffleInPlace(source, _random);
    currentIndex = 0;
    return source[0];
}

BlockRandom::BlockRandom(int blockSize) : blockSize(blockSize) {
    if (blockSize < 1) throw std::invalid_argument("blockSize must be at least 1");
}

// The block is filled on the first call, as the constructor has no generator to shuffle it with.
int BlockRandom::Next(SeededRandom& random) {
    if (block.empty()) {
        block.resize(static_cast<std::size_t>(blockSize));
        for (int i = 0; i < blockSize; ++i) block[static_cast<std::size_t>(i)] = i;
        detail::ShuffleInPlace(block, random);
    }
    ++currentIndex;
    if (static_cast<std::size_t>(currentIndex) < block.size()) return block[static_cast<std::size_t>(currentIndex)];
    detail::ShuffleInPlace(block, random);
    currentIndex = 0;
    return block[0];
}

}  // namespace Kelm
