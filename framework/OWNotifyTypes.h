#pragma once
// What a delivery's signature names: the operation interface and the sets
// of state and result flags that go with it. The operations themselves are
// in framework/OWOperations.h; a header that only passes them on needs no
// more than this.
#include <cstdint>
#include <initializer_list>

#include "platform/guid.h"
#include "platform/refcount.h"

namespace tavrel {

class TOWNotifyOperation;

// A set over a small enumeration, by bits.
template <class E>
class TOWSet {
 public:
  constexpr TOWSet() = default;
  constexpr TOWSet(std::initializer_list<E> items) {
    for (E e : items) FBits |= Bit(e);
  }
  constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr TOWSet& operator+=(E e) {
    FBits |= Bit(e);
    return *this;
  }
  friend constexpr bool operator==(TOWSet, TOWSet) = default;

 private:
  static constexpr uint32_t Bit(E e) { return 1u << unsigned(e); }
  uint32_t FBits = 0;
};

enum TOWNotifyStateItem : uint8_t { nsNewLink, nsLastIteration };
enum TOWNotifyResultItem : uint8_t { nrDataChanged };
using TOWNotifyState = TOWSet<TOWNotifyStateItem>;
using TOWNotifyResult = TOWSet<TOWNotifyResultItem>;

inline constexpr Guid IID_IOWNotifyOperation{
    0xAC2714E1, 0x1E70, 0x4C60, {0xAB, 0xBB, 0xEA, 0x27, 0x73, 0x7C, 0xEE, 0x74}};

class IOWNotifyOperation : public virtual RefCounted {
 public:
  virtual TOWNotifyOperation* Instance() = 0;
};

}  // namespace tavrel
