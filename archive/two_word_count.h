// archive/two_word_count.h: a signed 128-bit integer in two 64-bit words
// (two's complement), for compilers that have none of their own. It offers
// what exact totals use, with the meaning the built-in type gives them:
// construction from any built-in integer, + - * / % (division truncates
// toward zero) with their assignments, negation, comparisons, and explicit
// conversion to a built-in integer, which keeps the low bits.
#pragma once
#include <cstdint>
#include <type_traits>

class TwoWordCount
{
  public:
    constexpr TwoWordCount() : low_(0), high_(0) {}
    // Implicit, as the built-in integer conversions are: a sum takes any
    // size field as it is.
    constexpr TwoWordCount(int value) : TwoWordCount((long long)value) {}
    constexpr TwoWordCount(long value) : TwoWordCount((long long)value) {}
    constexpr TwoWordCount(long long value)
        : low_((uint64_t)value), high_(value < 0 ? ~(uint64_t)0 : 0)
    {
    }
    constexpr TwoWordCount(unsigned value) : low_(value), high_(0) {}
    constexpr TwoWordCount(unsigned long value) : low_(value), high_(0) {}
    constexpr TwoWordCount(unsigned long long value) : low_(value), high_(0) {}

    static constexpr TwoWordCount from_words(uint64_t high, uint64_t low)
    {
        return TwoWordCount(low, high);
    }
    constexpr uint64_t high_word() const { return high_; }
    constexpr uint64_t low_word() const { return low_; }

    // Not to bool, whose meaning (not zero) the low word alone cannot give.
    template <typename Integer,
              typename = typename std::enable_if<std::is_integral<Integer>::value &&
                                                 !std::is_same<Integer, bool>::value>::type>
    constexpr explicit operator Integer() const
    {
        return (Integer)low_;
    }

    friend constexpr TwoWordCount operator-(TwoWordCount a)
    {
        return TwoWordCount(~a.low_ + 1, ~a.high_ + (a.low_ == 0 ? 1 : 0));
    }
    friend constexpr TwoWordCount operator+(TwoWordCount a, TwoWordCount b)
    {
        uint64_t low = a.low_ + b.low_;
        return TwoWordCount(low, a.high_ + b.high_ + (low < a.low_ ? 1 : 0));
    }
    friend constexpr TwoWordCount operator-(TwoWordCount a, TwoWordCount b)
    {
        return TwoWordCount(a.low_ - b.low_, a.high_ - b.high_ - (a.low_ < b.low_ ? 1 : 0));
    }
    friend constexpr TwoWordCount operator*(TwoWordCount a, TwoWordCount b)
    {
        TwoWordCount product = multiply_words(a.low_, b.low_);
        product.high_ += a.low_ * b.high_ + a.high_ * b.low_;
        return product;
    }
    // The divisor is not zero, as for the built-in type.
    friend TwoWordCount operator/(TwoWordCount a, TwoWordCount b)
    {
        TwoWordCount quotient = divide_magnitudes(a.magnitude(), b.magnitude(), nullptr);
        return a.negative() != b.negative() ? -quotient : quotient;
    }
    // The remainder takes the dividend's sign.
    friend TwoWordCount operator%(TwoWordCount a, TwoWordCount b)
    {
        TwoWordCount remainder;
        divide_magnitudes(a.magnitude(), b.magnitude(), &remainder);
        return a.negative() ? -remainder : remainder;
    }

    TwoWordCount &operator+=(TwoWordCount b) { return *this = *this + b; }
    TwoWordCount &operator-=(TwoWordCount b) { return *this = *this - b; }
    TwoWordCount &operator*=(TwoWordCount b) { return *this = *this * b; }
    TwoWordCount &operator/=(TwoWordCount b) { return *this = *this / b; }
    TwoWordCount &operator%=(TwoWordCount b) { return *this = *this % b; }

    friend constexpr bool operator==(TwoWordCount a, TwoWordCount b)
    {
        return a.low_ == b.low_ && a.high_ == b.high_;
    }
    friend constexpr bool operator!=(TwoWordCount a, TwoWordCount b) { return !(a == b); }
    friend constexpr bool operator<(TwoWordCount a, TwoWordCount b)
    {
        // The high words compare signed, the low words unsigned.
        return a.high_ != b.high_ ? (int64_t)a.high_ < (int64_t)b.high_ : a.low_ < b.low_;
    }
    friend constexpr bool operator>(TwoWordCount a, TwoWordCount b) { return b < a; }
    friend constexpr bool operator<=(TwoWordCount a, TwoWordCount b) { return !(b < a); }
    friend constexpr bool operator>=(TwoWordCount a, TwoWordCount b) { return !(a < b); }

  private:
    constexpr TwoWordCount(uint64_t low, uint64_t high) : low_(low), high_(high) {}

    constexpr bool negative() const { return (high_ >> 63) != 0; }
    // The absolute value as an unsigned pattern; that of the most negative
    // value is its own pattern, 2^127, which the unsigned words hold.
    constexpr TwoWordCount magnitude() const { return negative() ? -*this : *this; }

    // The full 128-bit product of two words, from their 32-bit halves.
    static constexpr TwoWordCount multiply_words(uint64_t a, uint64_t b)
    {
        const uint64_t half = 0xFFFFFFFFu;
        uint64_t low_low = (a & half) * (b & half);
        uint64_t high_low = (a >> 32) * (b & half);
        uint64_t low_high = (a & half) * (b >> 32);
        uint64_t high_high = (a >> 32) * (b >> 32);
        uint64_t middle = (low_low >> 32) + (high_low & half) + (low_high & half);
        return TwoWordCount((middle << 32) | (low_low & half),
                            high_high + (high_low >> 32) + (low_high >> 32) + (middle >> 32));
    }

    // Unsigned division of two magnitudes (both taken as unsigned words),
    // one bit at a time from the dividend's highest; one word when both fit.
    static TwoWordCount divide_magnitudes(TwoWordCount dividend, TwoWordCount divisor,
                                          TwoWordCount *remainder)
    {
        if (dividend.high_ == 0 && divisor.high_ == 0) {
            if (remainder != nullptr)
                *remainder = TwoWordCount(dividend.low_ % divisor.low_, 0);
            return TwoWordCount(dividend.low_ / divisor.low_, 0);
        }
        TwoWordCount quotient;
        TwoWordCount rest;
        for (int bit = 127; bit >= 0; --bit) {
            rest = TwoWordCount(rest.low_ << 1, (rest.high_ << 1) | (rest.low_ >> 63));
            rest.low_ |=
                bit >= 64 ? (dividend.high_ >> (bit - 64)) & 1 : (dividend.low_ >> bit) & 1;
            if (!unsigned_less(rest, divisor)) {
                rest = rest - divisor;
                if (bit >= 64)
                    quotient.high_ |= (uint64_t)1 << (bit - 64);
                else
                    quotient.low_ |= (uint64_t)1 << bit;
            }
        }
        if (remainder != nullptr)
            *remainder = rest;
        return quotient;
    }
    static constexpr bool unsigned_less(TwoWordCount a, TwoWordCount b)
    {
        return a.high_ != b.high_ ? a.high_ < b.high_ : a.low_ < b.low_;
    }

    uint64_t low_;
    uint64_t high_;
};
