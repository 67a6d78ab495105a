#pragma once
// Donated shares of a US-edition portfolio: the library allocation of the year is spread over the
// places of the asset-class tree (a tree entry's ID is the index of its library sub-class), the
// part of the donation the donated place does not hold is moved into it from every other place,
// and the donation is then sold out of that place.
#include <string>

namespace zq {

class TPortfolioBaseShares;

struct TUSDonationOut {
  bool Done = false;        // the allocation is a library one held by the tree; else nothing changed
  double ReallocGain = 0;   // gain of moving the allocation into the donated place
  double Left = 0;          // what the place could not give (entries the tree does not hold)
};

// Pf's share records follow the library allocation of OwnershipRef ("3|0|0|ind:percent~..."),
// Value is the portfolio's value. The donated place is the tree's sub-class (Cls, SubCls); for a
// fund group, its category holding the most (its first when it holds none). Donated (capped at
// Value) is first covered by moving value from the other places into it, then sold out of it.
// Entries of the allocation whose sub-class is no place of the tree take part in neither step.
TUSDonationOut USTakeOutDonatedShares(TPortfolioBaseShares& Pf, const std::string& OwnershipRef, int Cls,
                                      int SubCls, double Value, double Donated);

}  // namespace zq
