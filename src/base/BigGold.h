// BigGold: an amount of gold, a signed integer of any size.
//
// Gold outgrows every fixed-width integer in a long game, so amounts live in GMP and travel as
// decimal text (records, server messages, table cells). Text that is not a plain decimal integer
// is refused with GoldFormatError and leaves the target untouched.
#pragma once

#include <compare>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include <gmpxx.h>

class GoldFormatError : public std::runtime_error {
public:
    explicit GoldFormatError(std::string_view text);
};

class BigGold {
public:
    BigGold() = default;
    BigGold(int64_t v);  // NOLINT: amounts mix freely with counts
    explicit BigGold(mpz_class v) : value_(std::move(v)) {}

    // An optional '-' and one or more digits, nothing else (no spaces, no '+', no exponent).
    static BigGold parse(std::string_view text);
    static bool isDecimal(std::string_view text);
    // Replaces *this only when the text parses; returns whether it did.
    bool assign(std::string_view text);

    std::string toString() const;
    const mpz_class& value() const { return value_; }
    int sign() const { return sgn(value_); }
    bool fitsInt64() const;
    // Only meaningful when fitsInt64().
    int64_t toInt64() const;

    BigGold& operator+=(const BigGold& o) {
        value_ += o.value_;
        return *this;
    }
    BigGold& operator-=(const BigGold& o) {
        value_ -= o.value_;
        return *this;
    }
    BigGold& operator*=(const BigGold& o) {
        value_ *= o.value_;
        return *this;
    }
    friend BigGold operator+(BigGold a, const BigGold& b) { return a += b; }
    friend BigGold operator-(BigGold a, const BigGold& b) { return a -= b; }
    friend BigGold operator*(BigGold a, const BigGold& b) { return a *= b; }
    friend BigGold operator-(const BigGold& a) { return BigGold(mpz_class(-a.value_)); }

    friend bool operator==(const BigGold& a, const BigGold& b) {
        return cmp(a.value_, b.value_) == 0;
    }
    friend std::strong_ordering operator<=>(const BigGold& a, const BigGold& b) {
        const int c = cmp(a.value_, b.value_);
        return c < 0 ? std::strong_ordering::less
                     : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
    }

private:
    mpz_class value_;
};
