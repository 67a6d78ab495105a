#pragma once
// The loans between a corporation and its shareholder, both lines of credit:
// - TRJLoanFromShareholderForCDADeclared, in a corporate plan: the corporation's loan from a
//   shareholder credited with the capital dividends declared to that shareholder (the yearly draws
//   come through AddDraws); a shareholder that is a corporation of the plan sees the loan's
//   balance, interest and repayments mirrored into two children it owns.
// - TLoanToCorp, in a personal or trust plan: the holder's loan to the linked corporation for a
//   share class, recalculated by the holding of that class (TJQShares) and owned over the years
//   as the trust's distribution or a transfer out of a trust plan says.
#include <cstdint>

#include "foundation/ZQFnParty_Codes.h"
#include "items/loans/ZQFnLineOfCredit.h"

namespace zq {

class TJQShares;

class TRJLoanFromShareholderForCDADeclared : public TLineOfCredit {
public:
  using TLineOfCredit::TLineOfCredit;
  static TItemClass ClassInfo();

  TParticipant* Shareholder = nullptr;
  TCrpShrType ShareType = SHRTYPE_NONE;
  TCrpShrCls ShareClass = SHRCLS_NONE;
  TFinItem* ShareholderAsset = nullptr;   // hint "Sharesholder Asset"
  TFinItem* ShareholderIncome = nullptr;  // hint "Sharesholder Income"

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterLoaded() override;
  void CalcAll(bool fInit) override;

  // Clears every draw.
  void ClearDraws();
  // Sets the year's draw; false (and no change) when the draw is missing, there is no
  // shareholder, or the value is within 200 of the draw. Recalculates whenever a draw exists.
  bool AddDraws(std::int32_t Year, double Value);
};

class TLoanToCorp : public TLineOfCredit {
public:
  using TLineOfCredit::TLineOfCredit;
  static TItemClass ClassInfo();

  std::uint32_t CorpUid = 0;
  TCrpShrType ShareType = SHRTYPE_NONE;
  TCrpShrCls ShareClass = SHRCLS_NONE;

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void CalcAll(bool fInit) override;

  // The holding of the loan's party in the loan's corporation and share class; nil when none.
  TJQShares* FindJQShare();
  // The year of the first draw, else the year the loan ends.
  std::int32_t GetStartLoanYear() const;
};

}  // namespace zq
