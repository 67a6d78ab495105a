#pragma once
// Corporate debts: the terms of a note or bond (TCrpDbt), the debt as its corporation issues it
// (TCorpDebt), another party's holding of it in the same corporate plan (TCCDebt) and a personal
// plan's holding of a debt of the linked corporation (TJQDebt).
//
// A holding treats each unit of face amount as one share: its income per unit is the interest
// rate, its value per unit is 1 until maturity, and the principal comes back as a capital
// dividend of 1 per unit in the maturity year. The issued debt projects its liability, the amount
// received, the interest and the principal repaid year by year.
//
// Sources: ZQFnCorpDebt.cpp (the terms, the issued debt and its redemption operations),
// ZQFnCorpDebt_Holdings.cpp (the two holdings).
#include <cstdint>
#include <memory>
#include <string>

#include "items/corporate/ZQFnPCShares.h"
#include "platform/ZQException.h"

namespace zq {

// An operation that the object does not support.
class EInvalidOperation : public Exception {
public:
  using Exception::Exception;
};

// The terms of a corporate debt.
class TCrpDbt : public TObject {
public:
  double Term = 0;        // years
  TDateTime MatDate = 0;  // maturity date
  double FaceAmount = 0;
  double IntRate = 0;     // percent a year
  TIndDblList Redeem;     // year -> amount redeemed
  TIndDblList AmntRedeem; // stored with the terms only
  bool Accrue = false;
  bool Capitalize = false;
  bool ForgiveInWill = false;

  // The scalar terms and the three flags; the two lists stay. Nothing for a null source.
  void Assign(const TCrpDbt* dbt);
  std::unique_ptr<TCrpDbt> Clone() const;
  // The delimiter, then the nine fields each after the delimiter: Term, MatDate, FaceAmount,
  // IntRate, Redeem, AmntRedeem, Accrue, ForgiveInWill, Capitalize.
  std::string Encode(char Dlmtr) const;
  // The first character is the delimiter (else ","); numbers default to 0, a list that does not
  // read stays empty.
  void Decode(const std::string& Str);
};

// A debt issued by the corporation that owns the item.
class TCorpDebt : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  TFinItem* Liability = nullptr;  // class -1
  TFinItem* Income = nullptr;     // class -2: the amount received
  TFinItem* IntPays = nullptr;    // class -3
  TFinItem* PrincPays = nullptr;  // class -4
  TFinItem* Redeem = nullptr;     // class -5: the yearly redemptions
  std::unique_ptr<TCrpDbt> CrpDbt;
  TPCSharesOpArray aRedeem;
  std::string aRedeemCode;
  bool Future = false;

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  TItemClassAr UsedByClasses() override;
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) override;
  using TFinItem::ShiftDate;
  double GetNowValue(bool Refresh) override;
  // The redemption operations from their stored text ("REDEEM").
  virtual void DecodeOps();
  void EncodeOps();

  // The yearly projection: liability, amount received, interest and principal.
  void Calculate();
  double FaceAmountWithRedeem() const;
  // Clears the redemptions of those years (pays and operations), then recalculates.
  void PrepareForAutoRedeem(std::int32_t FromYear, std::int32_t ToYear);

  // One redemption operation: the first sixteen fields of a share-class operation.
  static std::string EncodeRedeemOp(const TPCSharesOpRec& Op);
  static void DecodeRedeemOp(const std::string& s, TPCSharesOpRec& Op);
};

// A party's holding of a debt of a corporation of the same plan.
class TCCDebt : public TPCShares {
public:
  using TPCShares::TPCShares;
  static TItemClass ClassInfo();

  std::int32_t CorpDebtId = 0;
  TFinItem* RedeemDebt = nullptr;  // class -40

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void ApplyRate() override;
  // The debtor corporation (UID CorpUid); nil for 0 or none.
  virtual TParticipant* FindCorporation();
  // The issued debt (item CorpDebtId); nil when none.
  virtual TCorpDebt* FindCorpDebt();
  // The terms; nil without them.
  virtual TCrpDbt* FindCrpDbt();
  virtual void SetDefName();
};

// A personal plan's holding of a debt of the linked corporation, with its own copy of the terms.
class TJQDebt : public TCCDebt {
public:
  using TCCDebt::TCCDebt;
  static TItemClass ClassInfo();

  std::unique_ptr<TCrpDbt> CrpDbt;
  TFinItem* RedeemInc = nullptr;  // hint "Redeem"

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterLoaded() override;
  double GetNowValue(bool Refresh) override;
  void ApplyRate() override;
  // Not available for a debt of the linked corporation: they raise.
  TParticipant* FindCorporation() override;
  TCorpDebt* FindCorpDebt() override;
  TCrpDbt* FindCrpDbt() override { return CrpDbt.get(); }
  void SetDefName() override;
  // The year the debt was issued (maturity year less the term); 0 without terms.
  std::int32_t GetStartDebtYear() const;
};

}  // namespace zq
