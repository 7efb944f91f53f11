// Counts heap allocations made through operator new, for the tests and benchmarks that check
// that a steady frame allocates nothing. Linking this library replaces the global allocation
// functions of the whole program, so each such check is a program of its own.
#pragma once

#include <cstddef>

namespace cats::testing {

// Allocations made so far by this process through any form of operator new.
size_t allocationCount();

}  // namespace cats::testing
