/*
 * Keeps the whole grid in one vector, column after column, and routes element access through a
 * single bounds check.
 */
#pragma once

// A two-dimensional array [width, height] of T, indexed (x, y).

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kelm {

template <class T>
class Array2D {
public:
    Array2D() = default;
    // Throws std::invalid_argument for a negative dimension.
    Array2D(int width, int height) : width_(Checked(width, "width")), height_(Checked(height, "height")),
        data_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {}

    int width() const { return width_; }
    int height() const { return height_; }
    // 0: width, 1: height.
    int GetLength(int dimension) const { return dimension == 0 ? width_ : height_; }

    // Throws std::out_of_range outside the array.
    T& at(int x, int y) { return data_[Index(x, y)]; }
    const T& at(int x, int y) const { return data_[Index(x, y)]; }
    T& operator()(int x, int y) { return at(x, y); }
    const T& operator()(int x, int y) const { return at(x, y); }

    // Dimensions are compared too, so a 2 by 3 array never equals a 3 by 2 one holding the same
    // values.
    friend bool operator==(const Array2D&, const Array2D&) = default;

private:
    static int Checked(int n, const char* name) {
        if (n < 0) throw std::invalid_argument(std::string(name) + " is negative");
        return n;
    }
    // The cells of one x lie next to each other: with height 4, (2, 1) maps to 2 * 4 + 1 = 9.
    std::size_t Index(int x, int y) const {
        if (x < 0 || x >= width_ || y < 0 || y >= height_) throw std::out_of_range("index outside the array");
        return static_cast<std::size_t>(x) * static_cast<std::size_t>(height_) + static_cast<std::size_t>(y);
    }

    // Keep this order: members are initialised as declared, and data_ takes its size from width_
    // and height_ after both were checked.
    int width_ = 0;
    int height_ = 0;
    std::vector<T> data_;
};

}  // namespace Kelm
