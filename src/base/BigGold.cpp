/*
 * Moves gold amounts between GMP integers, 64-bit integers and decimal text. Text goes through
 * isDecimal before GMP sees it; parse throws on a refusal where assign returns false.
 */
#include "src/base/BigGold.h"

#include <limits>

GoldFormatError::GoldFormatError(std::string_view text)
    : std::runtime_error("gold amount is not a decimal integer: \"" + std::string(text) + "\"") {}

BigGold::BigGold(int64_t v) {
    // mpz_class has no int64 constructor on every platform; go through the halves.
    if (v >= std::numeric_limits<long>::min() && v <= std::numeric_limits<long>::max()) {
        value_ = static_cast<long>(v);
    } else {
        value_ = std::to_string(v);
    }
}

bool BigGold::isDecimal(std::string_view text) {
    // An empty text and a lone "-" both end up with `i` at the end, so at least one digit is
    // required.
    size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

BigGold BigGold::parse(std::string_view text) {
    BigGold g;
    if (!g.assign(text)) throw GoldFormatError(text);
    return g;
}

bool BigGold::assign(std::string_view text) {
    if (!isDecimal(text)) return false;
    // mpz_set_str needs a terminated string; it would also accept spaces, which we refused above.
    std::string s(text);
    // Parsed into a temporary, so a failure leaves the old amount in place.
    mpz_class v;
    if (mpz_set_str(v.get_mpz_t(), s.c_str(), 10) != 0) return false;
    value_ = std::move(v);
    return true;
}

std::string BigGold::toString() const {
    return value_.get_str(10);
}

bool BigGold::fitsInt64() const {
    static const mpz_class lo(std::to_string(std::numeric_limits<int64_t>::min()));
    static const mpz_class hi(std::to_string(std::numeric_limits<int64_t>::max()));
    return value_ >= lo && value_ <= hi;
}

int64_t BigGold::toInt64() const {
    // Where long has 32 bits, larger amounts go through text; stoll throws when even 64 bits are
    // too few.
    if (value_.fits_slong_p()) return value_.get_si();
    return std::stoll(toString());
}
