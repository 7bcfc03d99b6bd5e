#pragma once

// Static utilities of the toolkit. Random and collection tools: weighted draws, shuffles, picks
// that avoid early repeats and array reshaping (templates below; generic over the element type).
// Scene, screen and pointer tools: hierarchy paths and resets, children, screen and canvas
// conversions, touches, drag forces, an input smoother, colours and a text diff to the log.
//
// Randomness comes from the engine's shared random source (integer draws in [min, max), float
// draws in [min, max]) unless an operation takes a caller's SeededRandom. Arrays and lists are
// both std::vector; operations that return one return a new one (ListAdd alone edits its
// argument). Limits the caller must keep are checked: std::invalid_argument or std::out_of_range
// naming the argument. Main thread only.

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <locale>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Color.h"
#include "engine/Debug.h"
#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Rect.h"
#include "engine/Vector.h"
#include "kelm/Array2D.h"
#include "kelm/SeededRandom.h"

namespace engine {
class Transform;
class RectTransform;
}  // namespace engine

namespace platform {
class Canvas;
}

namespace Kelm {

namespace detail {

template <class M>
concept MapLike = requires(const M& m) {
    typename M::key_type;
    typename M::mapped_type;
    m.begin();
    m.end();
    m.size();
};

// An element count as a draw bound.
inline int CountForDraw(std::size_t count, const char* argument) {
    if (count > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw std::out_of_range(std::string(argument) + " has more elements than a draw can index");
    return static_cast<int>(count);
}

// For i from `stay` to n - 2: swap i with i + a draw in [0, n - i).
template <class T>
void ShuffleInPlace(std::vector<T>& items, SeededRandom& random, std::size_t stay = 0) {
    const std::size_t n = items.size();
    if (n < 2) return;
    const int count = CountForDraw(n, "array");
    for (std::size_t i = stay; i + 1 < n; ++i) {
        const int a = random.Next(0, count - static_cast<int>(i));
        std::swap(items[i], items[i + static_cast<std::size_t>(a)]);
    }
}

}  // namespace detail

class OtherTool {
public:
    // A shuffle bag of the indices 0 .. length-1 with its own generator.
    class DiscontinuesRandom {
    public:
        // Throws std::invalid_argument when length is below 1.
        DiscontinuesRandom(int length, int randomSeed);
        // Each index once per cycle; the order is shuffled again between cycles.
        int GetNextIndex();

        // Position last handed out; -1 for a new bag.
        int currentIndex = -1;

    private:
        SeededRandom _random;
        std::vector<int> source;
    };

    enum class SmoothDynamicValueTag : std::int32_t { CameraFollow_Update = 0, CameraFollow_FixedUpdate = 1 };

    // ---- Random draws

    // True at once (no draw) when rate >= 1; else rate >= an engine draw in [0, 1].
    static bool RandomSuccess(float rate);
    // Always draws.
    static bool RandomSuccess(float rate, SeededRandom& random);
    // A weighted index: -1 for no values, 0 (no draw) for one; weights summing to 0 give the last.
    static int UnevenRandom(std::span<const float> values);
    static int UnevenRandom(SeededRandom& random, std::span<const float> values);

    // The default value (no draw) for an empty source.
    template <class T>
    static T RandomPick(const std::vector<T>& source) {
        if (source.empty()) return T{};
        return source[static_cast<std::size_t>(engine::Random::Range(0, detail::CountForDraw(source.size(), "source")))];
    }
    template <class T>
    static T RandomPick(const std::vector<T>& source, SeededRandom& random) {
        if (source.empty()) return T{};
        return source[static_cast<std::size_t>(random.Next(0, detail::CountForDraw(source.size(), "source")))];
    }
    // The value of the entry at a drawn position of the map's enumeration order.
    template <detail::MapLike Map>
    static typename Map::mapped_type RandomPick(const Map& source, SeededRandom& random) {
        if (source.size() == 0) return typename Map::mapped_type{};
        auto it = source.begin();
        std::advance(it, random.Next(0, detail::CountForDraw(source.size(), "source")));
        return it->second;
    }
    // The n-th entry (n drawn in [0, count - ignored)) not at a position listed in `ignoreIndex`;
    // the default pair when the walk ends first.
    template <detail::MapLike Map>
    static std::pair<typename Map::key_type, typename Map::mapped_type> RandomPick(const Map& source,
                                                                                   const std::vector<int>& ignoreIndex) {
        using Pair = std::pair<typename Map::key_type, typename Map::mapped_type>;
        if (source.size() == 0) return Pair{};
        const auto count = static_cast<long long>(detail::CountForDraw(source.size(), "source"));
        const long long bound = count - static_cast<long long>(ignoreIndex.size());
        int n = engine::Random::Range(0, static_cast<int>(std::max<long long>(bound, 0)));
        int position = 0;
        for (const auto& entry : source) {
            const bool ignored = std::find(ignoreIndex.begin(), ignoreIndex.end(), position++) != ignoreIndex.end();
            if (ignored) continue;
            if (n-- == 0) return Pair(entry.first, entry.second);
        }
        return Pair{};
    }

    // The element at the fraction of `progress` (its remainder after dividing by 1, with its
    // sign), clamped to the array; a non-finite progress picks the first. Throws
    // std::invalid_argument for an empty array.
    template <class T>
    static T ProgressPick(const std::vector<T>& array, float progress) {
        return array[ProgressIndex(array.size(), progress)];
    }

    // One bag per array length in `dic`, made with `randomSeed` when missing.
    template <class T, class Map>
    static T DiscontinuesRandomPick(const std::vector<T>& source, Map& dic, int randomSeed) {
        const int length = detail::CountForDraw(source.size(), "source");
        auto it = dic.find(length);
        if (it == dic.end()) it = dic.emplace(length, DiscontinuesRandom(length, randomSeed)).first;
        return source[static_cast<std::size_t>(it->second.GetNextIndex())];
    }

    // x drawn first, then y, each in its closed range.
    static engine::Vector2 RandomVector2(engine::Rect rect);

    // A shuffled copy keeping the first `stay` elements in place (one draw per later position but
    // the last). Throws std::out_of_range for a negative stay.
    template <class T>
    static std::vector<T> RandomSequence(const std::vector<T>& array, SeededRandom& random, int stay = 0) {
        if (stay < 0) throw std::out_of_range("stay is negative");
        std::vector<T> copy(array);
        detail::ShuffleInPlace(copy, random, static_cast<std::size_t>(stay));
        return copy;
    }

    // A copy ordered by weighted chance, highest key first: weight × rate + (1 - rate) × weight ×
    // a fraction draw, one draw per element in order. Without weights (null) a plain shuffle; with
    // a different count an error is logged first.
    template <class T>
    static std::vector<T> RandomSequence(const std::vector<T>& array, const std::vector<float>* weights,
                                         float safeWeightRate, SeededRandom& random) {
        if (array.empty()) return {};
        if (weights == nullptr) return RandomSequence(array, random);
        if (weights->size() != array.size()) {
            engine::Debug::LogError(kWeightCountMismatch);
            return RandomSequence(array, random);
        }
        std::vector<std::pair<float, std::size_t>> keys;
        keys.reserve(array.size());
        for (std::size_t k = 0; k < array.size(); ++k) {
            const float r = static_cast<float>(random.NextDouble());
            const float w = (*weights)[k];
            keys.emplace_back(w * safeWeightRate + (1 - safeWeightRate) * (w * r), k);
        }
        // NaN keys would break the order relation; they sort last.
        std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
            if (std::isnan(a.first)) return false;
            return std::isnan(b.first) || a.first > b.first;
        });
        std::vector<T> out;
        out.reserve(array.size());
        for (const auto& key : keys) out.push_back(array[key.second]);
        return out;
    }

    // Self-test of the weighted shuffle: logs the rate, then the shuffled 0 .. 199 weighted by
    // 0, 100, ..., 19900.
    static void WeightsRandomSequenceTest(float safeWeightRate);

    // ---- Collections

    template <class T>
    static std::vector<T> ArrayAdd(const std::vector<T>& left, const std::type_identity_t<T>& right) {
        std::vector<T> out;
        out.reserve(left.size() + 1);
        out.insert(out.end(), left.begin(), left.end());
        out.push_back(right);
        return out;
    }
    template <class T>
    static std::vector<T> ArrayAdd(const std::vector<T>& left, const std::vector<T>& right) {
        std::vector<T> out;
        out.reserve(left.size() + right.size());
        out.insert(out.end(), left.begin(), left.end());
        out.insert(out.end(), right.begin(), right.end());
        return out;
    }
    // Throws std::out_of_range unless 0 <= insertIndex <= target's length.
    template <class T>
    static std::vector<T> ArrayInsert(const std::vector<T>& target, const std::vector<T>& source, int insertIndex) {
        if (insertIndex < 0 || static_cast<std::size_t>(insertIndex) > target.size())
            throw std::out_of_range("insertIndex is outside the target");
        const auto at = target.begin() + insertIndex;
        std::vector<T> out;
        out.reserve(target.size() + source.size());
        out.insert(out.end(), target.begin(), at);
        out.insert(out.end(), source.begin(), source.end());
        out.insert(out.end(), at, target.end());
        return out;
    }
    // Appends `right` to `left` itself (also when both are the same list).
    template <class T>
    static void ListAdd(std::vector<T>& left, const std::vector<T>& right) {
        if (&left == &right) {
            const std::vector<T> copy(right);
            left.insert(left.end(), copy.begin(), copy.end());
        } else {
            left.insert(left.end(), right.begin(), right.end());
        }
    }
    template <class T>
    static std::vector<T> CreateList(const std::vector<T>& ts) {
        return ts;
    }
    template <class T, class F>
    static std::vector<T> Filter(const std::vector<T>& source, F&& condition) {
        std::vector<T> out;
        for (const T& item : source)
            if (std::invoke(condition, item)) out.push_back(item);
        return out;
    }
    // Throws std::out_of_range unless the positions are strictly ascending and inside the array.
    template <class T>
    static std::vector<T> Remove(const std::vector<T>& source, const std::vector<int>& indexs) {
        for (std::size_t i = 0; i < indexs.size(); ++i) {
            if (indexs[i] < 0 || static_cast<std::size_t>(indexs[i]) >= source.size())
                throw std::out_of_range("indexs holds a position outside the source");
            if (i > 0 && indexs[i] <= indexs[i - 1]) throw std::out_of_range("indexs is not strictly ascending");
        }
        std::vector<T> out;
        out.reserve(source.size() - indexs.size());
        std::size_t next = 0;
        for (std::size_t i = 0; i < source.size(); ++i) {
            if (next < indexs.size() && static_cast<std::size_t>(indexs[next]) == i) {
                ++next;
                continue;
            }
            out.push_back(source[i]);
        }
        return out;
    }
    // The slice start .. end (both included) occurs `time` more times right after itself.
    // Throws std::out_of_range unless 0 <= start, start - 1 <= end < length and time >= 0.
    template <class T>
    static std::vector<T> Repeat(const std::vector<T>& source, int start, int end, int time) {
        if (start < 0) throw std::out_of_range("start is negative");
        if (end < start - 1 || static_cast<long long>(end) >= static_cast<long long>(source.size()))
            throw std::out_of_range("end is outside start - 1 .. length - 1");
        if (time < 0) throw std::out_of_range("time is negative");
        const auto first = source.begin() + start;
        const auto afterSlice = source.begin() + (end + 1);
        std::vector<T> out;
        out.reserve(source.size() + static_cast<std::size_t>(afterSlice - first) * static_cast<std::size_t>(time));
        out.insert(out.end(), source.begin(), afterSlice);
        for (int i = 0; i < time; ++i) out.insert(out.end(), first, afterSlice);
        out.insert(out.end(), afterSlice, source.end());
        return out;
    }
    // Throws std::out_of_range for a negative time.
    template <class T>
    static std::vector<T> RepeatAll(const std::vector<T>& source, int time) {
        if (time < 0) throw std::out_of_range("time is negative");
        std::vector<T> out;
        out.reserve(source.size() * (static_cast<std::size_t>(time) + 1));
        for (std::size_t i = 0; i <= static_cast<std::size_t>(time); ++i) out.insert(out.end(), source.begin(), source.end());
        return out;
    }
    template <class T>
    static std::vector<T> RevOrder(const std::vector<T>& source) {
        return std::vector<T>(source.rbegin(), source.rend());
    }
    // flat[y × width + x] = source(x, y).
    template <class T>
    static std::vector<T> DimensionsSwitch(const Array2D<T>& source) {
        const int w = source.width();
        const int h = source.height();
        std::vector<T> flat;
        flat.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) flat.push_back(source(x, y));
        return flat;
    }
    // grid(x, y) = source[y × width + x]. Throws std::out_of_range for a negative size or too few
    // elements.
    template <class T>
    static Array2D<T> DimensionsSwitch(const std::vector<T>& source, int width, int height) {
        if (width < 0) throw std::out_of_range("width is negative");
        if (height < 0) throw std::out_of_range("height is negative");
        const auto cells = static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height);
        if (source.size() < cells) throw std::out_of_range("source has fewer than width × height elements");
        Array2D<T> grid(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                grid(x, y) = source[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
        return grid;
    }
    // Each value to its keys, in the source's enumeration order.
    template <detail::MapLike Map>
    static std::map<typename Map::mapped_type, std::vector<typename Map::key_type>> GetRevDictionary(const Map& source) {
        std::map<typename Map::mapped_type, std::vector<typename Map::key_type>> out;
        for (const auto& entry : source) out[entry.second].push_back(entry.first);
        return out;
    }
    // An independent copy; a type that cannot be copied does not compile.
    template <std::copy_constructible T>
    static T DeepCopy(const T& obj) {
        return T(obj);
    }

    // ---- Hierarchy and transforms

    // "" for null; the names from the root down joined by "/".
    static std::string GetPath(const engine::Transform* tr);
    // Re-parents `sender` under the parent of `source` (world placement kept), then copies its
    // local position, rotation and scale.
    static void CopyFrom(engine::Transform& sender, const engine::Transform& source);
    static void ResetToLocalDefaultTransform(engine::Transform& transform);
    static void ResetScaleAngles(engine::Transform& transform);
    // Every child goes at the end of the frame.
    static void DestroyAllChild(engine::Transform& transform);
    // Every child goes at once.
    static void DestroyAllChildImmediate(engine::Transform& transform);
    static engine::Ref<engine::Transform> AddChild(engine::Transform& parent, std::string name);

    // ---- Screen, canvas and input

    // The rectangle's world corners as a rectangle from the bottom-left one.
    static engine::Rect GetScreenSpaceRect(const engine::RectTransform& rectTransform);
    // Throws std::invalid_argument for a canvas scale factor of 0 (as for the next one).
    static engine::Vector2 UIPositionToScreenPoint(const engine::RectTransform& rectTransform,
                                                   const platform::Canvas& canvas);
    // Measured from the screen's bottom-left corner, in canvas units.
    static engine::Vector2 ScreenPointToUIPosition(const platform::Canvas& canvas, engine::Vector2 screenPoint);
    static std::optional<engine::Touch> GetTouchWithFingerId(int fingerId);

    // ---- Pointer drag forces (zero outside their reach)

    static engine::Vector2 PointerDragForce(const std::vector<engine::Vector2>& selectablePoints,
                                            engine::Vector2 pointerPositin, engine::Vector2 pointerDirection,
                                            float radius, float angle, float maxForce);
    static engine::Vector2 GetDragDeltaPos(engine::Vector2 targetCenter, engine::Vector2 pointerPos,
                                           engine::Vector2 pointerInputVal, engine::Vector2 speedMultiplier,
                                           float radius, float power);
    static engine::Vector2 PellTestDragForce(engine::Vector2 UIelementPos, engine::Vector2 pointerPosition,
                                             engine::Vector2 pointerMovingDirection, engine::Vector2 speedMultiplier,
                                             float radius, float power, float maxForce);
    static engine::Vector2 PellTestDragForce2(engine::Vector2 UIelementPos, engine::Vector2 pointerPosition,
                                              engine::Vector2 pointerMovingDirection, float radius, float power,
                                              float maxForce);

    // ---- Other

    // Smooths `input` against the last input given for `tag`.
    static float SmoothDynamicValue(SmoothDynamicValueTag tag, float input, float smoothLevel = 0);
    static float magnitude(engine::Color color);
    static engine::Vector4 ToVector4(engine::Color color) { return {color.r, color.g, color.b, color.a}; }
    // The culture-invariant format for parsing and printing numbers.
    static const std::locale& defaultParseCulture();
    // Logs each run of differing lines of the two texts (with `extraLogLine` lines around it) at
    // `logType`, then "StringDiffLog end".
    static void StringDiffLog(const std::string& left, const std::string& right, int extraLogLine,
                              engine::LogType logType);

private:
    static constexpr const char* kWeightCountMismatch =
        "权重数量与array数量不一致，无法按照权重乱序，进行了普通乱序";

    static std::size_t ProgressIndex(std::size_t length, float progress);
};

}  // namespace Kelm
