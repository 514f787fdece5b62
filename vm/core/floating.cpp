#include "vm/core/floating.h"

namespace {

const uint64_t SIGN = 1ull << 63;
const uint64_t HIDDEN = 1ull << 52;

// A finite nonzero magnitude as significand * 2^(exponent - 1075), the significand's
// leading bit at bit 52 (subnormals are brought up to it).
void split(uint64_t magnitude, uint64_t* significand, int* exponent) {
    int e = (int)(magnitude >> 52);
    uint64_t m = magnitude & (HIDDEN - 1);
    if (e == 0) {
        int shift = __builtin_clzll(m) - 11;
        m <<= shift;
        e = 1 - shift;
    } else {
        m |= HIDDEN;
    }
    *significand = m;
    *exponent = e;
}

double fromBits(uint64_t bits) {
    double d;
    memcpy(&d, &bits, 8);
    return d;
}

}  // namespace

double javaRemainder(double dividend, double divisor) {
    uint64_t x, y;
    memcpy(&x, &dividend, 8);
    memcpy(&y, &divisor, 8);
    uint64_t sign = x & SIGN;
    uint64_t ax = x & ~SIGN, ay = y & ~SIGN;
    const uint64_t INFINITE = 0x7FF0000000000000ull;
    // an infinite or NaN dividend, a NaN or zero divisor: NaN
    if (ax >= INFINITE || ay > INFINITE || ay == 0) return (dividend * divisor) / (dividend * divisor);
    // a dividend smaller than the divisor (an infinite one too) is the remainder itself
    if (ax < ay) return dividend;
    if (ax == ay) return fromBits(sign);
    uint64_t mx, my;
    int ex, ey;
    split(ax, &mx, &ex);
    split(ay, &my, &ey);
    // long division a bit at a time, keeping only the remainder: below 2 * my throughout
    for (; ex > ey; ex--) {
        if (mx >= my) mx -= my;
        mx <<= 1;
    }
    if (mx >= my) mx -= my;
    if (mx == 0) return fromBits(sign);
    int shift = __builtin_clzll(mx) - 11;
    mx <<= shift;
    ex -= shift;
    // below the divisor and a whole multiple of its last place: a subnormal loses no bit
    uint64_t bits = ex > 0 ? (uint64_t)ex << 52 | (mx & (HIDDEN - 1)) : mx >> (1 - ex);
    return fromBits(bits | sign);
}
