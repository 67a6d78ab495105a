#pragma once
// How the yearly amount of a corporate dividend, a redemption or a partnership payment is
// obtained.
#include <cstdint>

namespace zq {

enum TCDivInpType : std::uint8_t {
  CDivINP_MAN,      // typed by the user
  CDivINP_ALL,      // the whole available amount
  CDivINP_PCNT,     // a percentage of it
  CDivINP_INFL,     // typed once, later years grown by inflation
  CDivINP_DCLR,     // in proportion to the dividends declared
  CDivINP_ALLCASH,  // the whole amount, limited by cash
  CDivINP_AUTOWD,   // automatic withdrawal years
  CDivINP_NONE,     // no kind: the item's own kind
  CDivINP_RDTOH     // driven by the refundable-tax amount
};

}  // namespace zq
