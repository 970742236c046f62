#pragma once
// The values the kernels must carry through or refuse, shared by their tests.
#include <limits>

namespace tavrel::kernels {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace tavrel::kernels
