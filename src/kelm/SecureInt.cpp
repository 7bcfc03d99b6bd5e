/*
 * Masks the value with key, declared before secureValue and so drawn first.
 */
#include "kelm/SecureInt.h"

#include "engine/Random.h"

namespace Kelm {

SecureInt::SecureInt(int value) : key(engine::Random::Range(kMaskMin, kMaskMaxExclusive)), secureValue(value ^ key) {}

}  // namespace Kelm
