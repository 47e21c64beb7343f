#include "client/VersionCompare.h"

namespace kt::client {
namespace {

struct Component {
  std::string_view digits;  // without leading zeros
  std::string_view rest;
};

// The next component of `text` from `pos`, which moves past it and its dot.
Component NextComponent(std::string_view text, std::size_t& pos) {
  std::size_t end = text.find('.', pos);
  if (end == std::string_view::npos) end = text.size();
  std::string_view part = text.substr(pos, end - pos);
  pos = end < text.size() ? end + 1 : text.size();
  std::size_t digits = 0;
  while (digits < part.size() && part[digits] >= '0' && part[digits] <= '9') ++digits;
  std::size_t zeros = 0;
  while (zeros < digits && part[zeros] == '0') ++zeros;
  return {part.substr(zeros, digits - zeros), part.substr(digits)};
}

int Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

}  // namespace

int CompareVersions(std::string_view a, std::string_view b) {
  std::size_t pa = 0;
  std::size_t pb = 0;
  // A text ending in a dot has one more (empty) component: "3." is "3.0".
  while (pa < a.size() || pb < b.size()) {
    const Component ca = NextComponent(a, pa);
    const Component cb = NextComponent(b, pb);
    // Numbers without leading zeros: the longer is the larger.
    if (ca.digits.size() != cb.digits.size()) return ca.digits.size() < cb.digits.size() ? -1 : 1;
    if (const int order = ca.digits.compare(cb.digits); order != 0) return Sign(order);
    if (const int order = ca.rest.compare(cb.rest); order != 0) return Sign(order);
  }
  return 0;
}

}  // namespace kt::client
