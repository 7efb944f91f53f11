#include "src/base/GoldMath.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace cats::gold {
namespace {

// Round half to even on a value whose fraction is exact.
template <class F>
F roundHalfEven(F x) {
    const F fl = std::floor(x);
    const F diff = x - fl;
    if (diff > F(0.5)) return fl + 1;
    if (diff < F(0.5)) return fl;
    return std::fmod(fl, F(2)) == 0 ? fl : fl + 1;
}

mpz_class exactThousandths(double coefficient) {
    mpq_class q(coefficient);  // the double's exact binary value
    q *= 1000;
    mpz_class fl;
    mpz_fdiv_q(fl.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    mpq_class diff = q - mpq_class(fl);
    const int c = cmp(diff, mpq_class(1, 2));
    if (c > 0 || (c == 0 && mpz_odd_p(fl.get_mpz_t()))) fl += 1;
    return fl;
}

}  // namespace

mpz_class Thousandths(double coefficient) {
    if (!std::isfinite(coefficient)) {
        throw std::domain_error("gold scaling factor is not a finite number");
    }
#if LDBL_MANT_DIG >= 64 && LONG_MAX >= 9223372036854775807L
    // A 53-bit mantissa times 1000 (10 bits) fits the 64-bit mantissa: the product is exact.
    if (std::fabs(coefficient) < 1e15) {
        const long double m = roundHalfEven(static_cast<long double>(coefficient) * 1000.0L);
        return mpz_class(static_cast<long>(m));
    }
#endif
    return exactThousandths(coefficient);
}

BigGold Scale(const BigGold& value, double coefficient) {
    const mpz_class m = Thousandths(coefficient);
    mpz_class r = value.value() * m;
    mpz_tdiv_q_ui(r.get_mpz_t(), r.get_mpz_t(), 1000);
    return BigGold(std::move(r));
}

namespace {
Notation notation = Notation::Units;
}

void setNotation(Notation n) {
    notation = n;
}

Notation currentNotation() {
    return notation;
}

std::string currencyText(const BigGold& value) {
    static constexpr char kSuffix[] = {'K', 'M', 'G', 'T', 'P', 'E', 'Z', 'Y', 'H'};
    std::string digits = value.toString();
    if (value.sign() < 0) return digits;
    const size_t n = digits.size();
    if (n < 5) return digits;
    if (notation == Notation::Scientific)
        return digits.substr(0, 1) + "." + digits.substr(1, 2) + "e" + std::to_string(n - 1);
    // v >= 10^(3k+1) shows v / 10^(3k): that is, a text of at least 3k+2 digits loses 3k of them.
    size_t k = (n - 2) / 3;
    if (k > 9) k = 9;
    digits.resize(n - 3 * k);
    digits.push_back(kSuffix[k - 1]);
    return digits;
}

}  // namespace cats::gold
