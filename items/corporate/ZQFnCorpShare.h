#pragma once
// The share classes of a corporation (TCorpShare) and their terms (TCrpShr).
//
// A class is an item owned by the issuing corporation. Its terms say what kind of shares it holds
// and how many were issued at the start; its capital operations after the initial issue (issues,
// redemptions, crystallisations, exchanges) are share operations whose shareholder list names the
// holding items touched ("id:num|id:num"). The class answers how many shares are outstanding and
// what they are worth, and turns its issues and redemptions into yearly pays of its two children.
#include <cstdint>
#include <memory>
#include <string>

#include "items/core/ZQFnBalance.h"
#include "items/corporate/ZQFnPCShares.h"
#include "model/ZQFnModelData_Shares.h"

namespace zq {

// The caption, short caption and abbreviation of a share type; empty texts out of range.
const std::string& ShareTypeCaption(TCrpShrType t);
const std::string& ShareTypeCaptionShort(TCrpShrType t);
const std::string& ShareTypeAbbreviation(TCrpShrType t);
// "A" to "Z"; empty for SHRCLS_NONE.
std::string ShareClassCaption(TCrpShrCls c);

// The terms of a share class.
class TCrpShr : public TObject {
public:
  TCrpShrType FShareType = SHRTYPE_NONE;
  TCrpShrCls FShareClass = SHRCLS_NONE;
  double FIssPrice = 0;
  double FNum = 0;
  bool isVoting = false;
  bool isConvertible = false;
  double Price = 0;
  double PUC = 0;  // paid-up capital of the class; 0 when not given
  bool fEstateFreeze = false;
  bool IssuedPreviouslyDueToEstateFreeze = false;
  bool isParticipating = false;

  TCrpShrType ShareType() const { return FShareType; }
  TCrpShrCls ShareClass() const { return FShareClass; }
  double IssPrice() const { return FIssPrice; }
  // Rights have no class: setting the type to rights clears it.
  void SetShareType(TCrpShrType Value);
  // Raises "Wrong Shares Class" for a class on rights.
  void SetShareClass(TCrpShrCls Value);
  // A non-growth class whose price stood at the old issue price follows the new one.
  void SetIssPrice(double Value);
  std::string ShareTypeName() const { return ShareTypeCaption(FShareType); }
  std::string ShareTypeNameShort() const { return ShareTypeCaptionShort(FShareType); }
  // Either caption of a type, case-insensitively; raises "Wrong Shares Type Name" for none.
  void SetShareTypeName(const std::string& Value);
  std::string ShareClassName() const { return ShareClassCaption(FShareClass); }
  // A letter, case-insensitively; an unknown text gives class Z.
  void SetShareClassName(const std::string& Value);

  void Assign(const TCrpShr* csh);
  std::unique_ptr<TCrpShr> Clone() const;
  // The delimiter, then the eleven fields each after the delimiter; numbers with ".".
  std::string Encode(char Dlmtr) const;
  // The first character is the delimiter. A ten-field text derives isParticipating.
  void Decode(const std::string& Str);
  std::string GetName() const { return ShareTypeName() + " / " + ShareClassName(); }

  static bool IsAsCommonSh(TCrpShrType ShareType, bool isParticipating) {
    return isParticipating && ShareType != SHRTYPE_PREF;
  }
  bool IsAsCommon() const { return IsAsCommonSh(FShareType, isParticipating); }
  bool IsParticipatingInDividends() const { return FShareType == SHRTYPE_PREF || isParticipating; }
  bool IsNonGrowth() const {
    return (FShareType == SHRTYPE_SPECIAL && isConvertible) || (FShareType == SHRTYPE_PREF && !isConvertible);
  }
  bool IsCommonOrVoiting() const { return FShareType == SHRTYPE_COMMON || isVoting; }
};

// A share class of a corporation.
class TCorpShare : public TFinItem {
public:
  TCorpShare(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TCorpShare() override;
  static TItemClass ClassInfo();

  std::unique_ptr<TCrpShr> CrpShr;  // nil when the class has no terms
  TFinItem* Income = nullptr;       // proceeds of issues by year (child class -1)
  TFinItem* Redemption = nullptr;   // redemption payments by year (child class -2)
  TIndDblList CSAdditions;          // additional shares by year
  TPCSharesOpArray aSell, aRedeem, aCrystallize, aExchange;
  std::string aSellCode, aRedeemCode, aCrystallizeCode, aExchangeCode;
  bool isFuture = false;
  std::int32_t CalcOptTaxIncomeYearFrom = -1;
  TIndDblList ValuesForOptimizedIncome;
  bool AddCDAToShareholderLoan = false;
  double WindUpShareRedemptionPrice = 0;
  double WindUpShareRedemptionNumber = 0;

  // ---- overrides ----
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void NotifyEdit() override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  TItemClassAr UsedByClasses() override;
  // ---- own virtual operation ----
  virtual void DecodeCorpShareOps();
  void EncodeCorpShareOps();

  // One operation's 29-field text (the type is not stored). Reading stops quietly at the first
  // field that fails, keeping the fields read so far.
  static void DecodeOp(const std::string& s, TPCSharesOpRec& Op);
  static std::string EncodeOp(const TPCSharesOpRec& Op);

  // ---- numbers and values ----
  double NumInDate(TDateTime Date);
  double NumInYear(std::int32_t Year);
  double NumInYearExcludingEndYearRedemptions(std::int32_t Year, std::int32_t m);
  double ValInYear(std::int32_t Year);
  double ValueInYear(std::int32_t Year);
  bool isEstateFreeze() const;
  bool IsNotExchanged() const;
  bool isRedeemEstateFreezeCash(bool RedeemEstateFreeze) const;
  double GetProceedsFromSellShares(std::int32_t YearCalc);
  double GetProceedsFromRedeemShares(std::int32_t YearCalc);
  void GetTaxableProceedsFromRedeemShares(std::int32_t YearCalc, double& TotalVal, double& ConCorpVal);
  double GetRedemptionsTreatedAsDividends(std::int32_t Year, TDivType DivType, std::int32_t CCShareItemID);
  std::string DisplayName() const;
  std::string ShortName() const;
  double FindPUC();
  double FinPUCForWindUp();

  // ---- operations ----
  // Clears the two result children and, with terms, writes a year's issues and redemptions.
  void Calculate();
  void ClearZeroRedemptions();
  void RepeatOp(const TPCSharesOpRec& Op, std::int32_t aPartyID, std::int32_t aFreq, std::int32_t aTerm,
                bool aIndex);
  // Adds Value to the shareholder's automatic redemption of Year; true when its amount moved by
  // more than 100.
  bool SetRedemptionAutoWD(double Value, double Price, std::int32_t Year, std::int32_t RJPartyID);
  void SetWindUpActionBenef(bool WindUpRedeemShares, std::int32_t WindUpYear, std::int32_t WindUpMethod,
                            bool ReCalc);

  // The first owner (the issuing corporation); nil when none.
  TParty* Owner() const;
  // The terms in the form the plan model's share queries read; nil without terms.
  const TCrpShrTerms* Terms() const;

private:
  std::int32_t FiscalYear(TDateTime d) { return YearOf(ToFinDate(d)); }
  mutable TCrpShrTerms fTerms;
};

}  // namespace zq
