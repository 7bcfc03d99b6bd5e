#pragma once

// An integer that never lies in memory in plain form: it is kept XOR a mask drawn once per object
// from the engine's shared random source.

namespace Kelm {

class SecureInt {
public:
    // The mask range: six to eight decimal digits, never 0.
    static constexpr int kMaskMin = 100000;
    static constexpr int kMaskMaxExclusive = 100000000;

    explicit SecureInt(int value = 0);

    int intValue() const { return key ^ secureValue; }
    void SetIntValue(int value) { secureValue = value ^ key; }

private:
    int key;
    int secureValue;
};

}  // namespace Kelm
