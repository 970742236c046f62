/*
 * Formats a Guid as braced, uppercase hexadecimal text, and parses such text back. StringToGUID
 * accepts only that exact 38-character layout, takes digits in either case, and throws
 * EConvertError for anything else.
 */
#include "platform/guid.h"

#include <cstdio>

#include "platform/exceptions.h"

namespace tavrel {

bool Guid::isNil() const noexcept { return *this == Guid{}; }

std::string FormatGUIDText(const Guid& id) {
  // 38 characters are 2 braces, 32 digits and 4 dashes; one more byte holds the terminator.
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(id.D1),
                unsigned(id.D2), unsigned(id.D3), id.D4[0], id.D4[1], id.D4[2], id.D4[3], id.D4[4], id.D4[5], id.D4[6],
                id.D4[7]);
  return text;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

Guid StringToGUID(std::string_view text) {
  auto bad = [&] { return EConvertError(std::string("'").append(text).append("' is not a valid GUID value")); };
  // Checking the length first lets hex and dash index `text[pos++]` without bounds checks:
  // 1+8+1+4+1+4+1+4+1+12+1 is 38.
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') throw bad();
  size_t pos = 1;
  auto hex = [&](int digits) {
    uint32_t v = 0;
    for (int i = 0; i < digits; ++i) {
      int d = HexDigit(text[pos++]);
      if (d < 0) throw bad();
      // Each digit shifts in four bits; for "1A", v goes from 0x1 to 0x1A.
      v = v << 4 | uint32_t(d);
    }
    return v;
  };
  auto dash = [&] {
    if (text[pos++] != '-') throw bad();
  };
  Guid g;
  g.D1 = hex(8);
  dash();
  g.D2 = uint16_t(hex(4));
  dash();
  g.D3 = uint16_t(hex(4));
  dash();
  g.D4[0] = uint8_t(hex(2));
  g.D4[1] = uint8_t(hex(2));
  dash();
  for (int i = 2; i < 8; ++i) g.D4[i] = uint8_t(hex(2));
  return g;
}

}  // namespace tavrel
