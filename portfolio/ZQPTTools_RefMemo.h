#pragma once
// While a TAllocRefMemoScope is open (a plan's recalculation opens one), GetAllocRefFees without an
// allocation and GetAllocRefReturns keep what they worked out from an allocation made from the
// reference, by the reference's text (and the year and the fees handed in), instead of making the
// allocation again: the references and the allocation library stay as they are during the scope.
// A stochastic run keeps nothing (its returns are drawn). A kept answer still draws the one random
// number that making the allocation draws (for its UID), so that the random sequence stays the
// same. The outermost scope drops what was kept when it closes.
namespace zq {

class TAllocRefMemoScope {
public:
  TAllocRefMemoScope();
  ~TAllocRefMemoScope();
  TAllocRefMemoScope(const TAllocRefMemoScope&) = delete;
  TAllocRefMemoScope& operator=(const TAllocRefMemoScope&) = delete;
};

}  // namespace zq
