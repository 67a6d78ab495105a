#pragma once
// Loans and insurance: the mortgage (TMortgage, an owned loan) and the life insurance policy
// (TInsurance, a financed item).
#include <cstdint>
#include <string>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQOwnedList.h"
#include "items/core/ZQFnOwned.h"

namespace zq {

// How a loan is repaid.
enum TRepayType : std::uint8_t { RepayEQU, RepayBLND, RepayINT, RepayCAP, RepayPRINC };
using TRepayTypeSet = TSmallSet<TRepayType, std::uint8_t>;

// The terms of one financed loan: the expense it finances and how it is repaid.
struct TLoanProps {
  std::string Hash;               // the financed expense
  double ExpValue = 0;            // the expense, whole units
  TDateTime ExpDate = 0;
  double ExpInflKoef = 1;         // the expense in its year's dollars over its nominal amount
  std::int32_t Freq = 0;
  double Amort = 0;
  double IntRate = 0;
  std::int32_t MRTType = 0;
  double ConstPay = 0;
  double LoanValue = 0;
  double LoanInflKoef = 0;
  TDateTime LoanStart = 0;
  TDateTime LoanStartMax = 0;
  double RealAmort = 0;
  double PaySum = 0;
  double IntSum = 0;
  TRepayType RepayType = RepayEQU;
  std::int32_t TermYears = 0;
  double RemAmort = 0;
  double RemIntRate = 0;
  double RemConstPay = 0;
  bool DeferMortgagePayments = false;
  std::int32_t DeferralPeriod = 0;
  bool RemAmortChanged = false;

  // Copies every field.
  void Assign(const TLoanProps& Src) { *this = Src; }
};

class TMortgage : public TOwned {
public:
  using TOwned::TOwned;
  static TItemClass ClassInfo();

  TLoanTypeSet LoanTypes;
  TRepayTypeSet RepayTypes;
  // The terms a new set of loan terms starts with.
  std::int32_t DefFreq = 0;
  double DefAmort = 0;
  double DefIntRate = 0;
  std::int32_t DefMRTType = 0;
  std::int32_t DefTermYears = 0;
  double DefRemAmort = 0;
  TOwnedList<TLoanProps> Loans;  // owned: one set of terms per financed expense
};

class TInsurance : public TFinanced {
public:
  using TFinanced::TFinanced;
  static TItemClass ClassInfo();
};

}  // namespace zq
