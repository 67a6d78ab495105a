#pragma once
// Donated shares of a US-edition portfolio: the donation is taken out of the library sub-classes of
// its asset class, after the allocation is first moved into that class as far as the class holds
// less than the donation.
#include <string>

namespace zq {

class TPortfolioBaseShares;

struct TUSDonationOut {
  bool Done = false;        // the allocation is a library one with entries; else nothing changed
  double ReallocGain = 0;   // gain of moving the allocation into the donated class
};

// Pf's share records follow the library allocation of OwnershipRef ("3|0|0|ind:percent~..."),
// Value is the portfolio's value. Donated (capped at Value) is first covered by moving value from
// the other sub-classes into the entries of class Cls (a new entry of the class's first library
// sub-class when it holds none), then sold out of those entries.
TUSDonationOut USTakeOutDonatedShares(TPortfolioBaseShares& Pf, const std::string& OwnershipRef, int Cls,
                                      double Value, double Donated);

}  // namespace zq
