#pragma once
// The values the kernels must carry through or refuse, shared by their tests.
#include <bit>
#include <cstdint>
#include <limits>

namespace tavrel::kernels {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// A double's bits, to tell NaNs, zeros and their signs apart.
inline constexpr std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

}  // namespace tavrel::kernels
