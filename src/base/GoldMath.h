// Arithmetic on gold amounts that the economy shares: scaling by a real factor and the short
// currency text of the counters. Both are hot (every price, every income tick, every counter
// refresh), so they avoid rational arithmetic on the common path.
#pragma once

#include <cstdint>
#include <string>

#include "src/base/BigGold.h"

namespace cats::gold {

// The factor rounded to three decimals, ties to the even digit, as thousandths (m). Exact: the
// double's true value is rounded, so 1.0625 gives 1062 and 1.0005 (a hair below the tie) 1000.
// Non-finite factors throw std::domain_error.
mpz_class Thousandths(double coefficient);

// value × m / 1000, truncated toward zero. Factors of 10^12 and more keep the same rule in exact
// arithmetic (they only arise from long price growth, where a huge price is the right answer);
// an infinite or NaN factor (an overflowed power) throws std::domain_error, which refuses the
// purchase that asked for it.
BigGold Scale(const BigGold& value, double coefficient);

// How the counters write big amounts: the game's letter units, or scientific (1.23e15).
enum class Notation : int32_t { Units = 0, Scientific = 1 };
void setNotation(Notation notation);
Notation currentNotation();

// Short text for counters, in the current notation. Units: 9999, 10K, 12M ... with K M G T P E
// Z Y H, 2 to 4 digits before the letter. Scientific: 9999, then three digits and the power of
// ten, truncated like the units (12345 is 1.23e4). Negative amounts in plain decimal.
std::string currencyText(const BigGold& value);

}  // namespace cats::gold
