#pragma once
// What the model services, the recalculation and the automatic pays (withdrawal sources,
// pay-downs, contributions, value changes, deferred taxes, allocation uses and fees) call of the
// item families: the investment accounts and registered plans, the loans and bank accounts, the
// capital assets and the corporate holdings. The members the item base answers (SetAutoPayDown,
// ClearAutoPayDown, ContribChecked, FinishEdit, GetAutoWDStartAge) are called on the items
// directly; the rest are the plain functions below, each answering for the classes that have the
// member. Beside them, small class tests on items, the items of source lists and the
// participants' switches.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnItemClasses.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQStrings.h"

namespace zq {

// The role children the automatic pays read and write, by the family field's name.
enum class TAutoPayChild : std::uint8_t {
  Withdraw,            // TPortfolio, TRESP
  PaidValues,          // TPortfolio, TBankAccount
  TransIn,             // TPortfolio, TTFSA
  TransInContrib,      // TPortfolio
  AdditionalSavings,   // TPortfolio
  DCPWD,               // TDCP, TTFSA
  YourConD,            // TRetPlan
  ContribUnusedLimit,  // TRetPlan
  OverAutoWDContrib,   // TTFSA
  TFSALimit,           // TTFSA
  Prepayments,         // TMortgage
  PayDowns,            // TLineOfCredit, TCreditCard
  Repay,               // TRevMortgage
  TransferInto,        // TBankAccount
  MarketValue,         // TGMWP
  FirstTransferOut,    // TPortfolio: the first of its transfer-out children
  TotalValue,          // TPortfolio
  // The children the automatic-withdrawal sources draw into and read.
  Income,               // TLineOfCredit, TInsShareholderBLoan
  Benefit,              // TIPPImp
  RetWD2,               // TRDSP
  WithdrawAutoWD,       // TPortfolioX
  Withdrawals,          // TBankAccount
  AutoOverWithdrawals,  // TRRIF
  Interest,             // TLineOfCredit, TPortfolio
  Sell,                 // TAsset
  RetWD,                // TRetPlan
  // The education payments.
  CashPayment,  // TEducation, TEducationExpense
  Holdings,     // TPortfolio
  Dividends,    // TPortfolio
};

namespace autopay {

// What the automatic pays read and run of the item families, called directly. Each answers for
// every class it covers; an item of another class (or nil) has none of it: nil, 0, false or
// nothing happens.

// A role child of an item; nil when the item has none.
TFinItem* RoleChild(TFinItem* Item, TAutoPayChild Role);
// The item's field that holds the role child; nil when its class has no such role (and for
// FirstTransferOut, which is the first of a list).
TFinItem** RoleField(TFinItem* Item, TAutoPayChild Role);
// The yearly recalculation of an account or plan (its ApplyRate; a bank account's CalcAll) and
// of a bank account alone (CalcAll).
void ApplyRate(TFinItem* Item);
void CalcAll(TFinItem* Item);
// An investment account's rates (CalcRates(true)) and a non-registered account's switch to
// project itself alone (CalcJustSelf).
void CalcRates(TFinItem* Portfolio);
void SetCalcJustSelf(TFinItem* Portfolio, bool Value);
// An investment account's management fee.
void CalculateManagementFee(TFinItem* Portfolio);
// A registered plan holds an employee share purchase plan.
bool HasESPP(TFinItem* Plan);
// The automatic contributions: of a registered plan within its room, of a non-registered
// account (with its cost-base part), of a bank account; each returns the amount contributed.
double RetPlanSetAutoContrib(TFinItem* Plan, double Value, std::int32_t Year, TParticipant* Party, bool FromOverWD);
double PortfolioSetAutoContrib(TFinItem* Portfolio, double Value, double ACBValue, std::int32_t Year,
                               TParticipant* Party, bool LimitPays, bool NeedApplyRate, bool SetVal);
double BankSetAutoContrib(TFinItem* BankAccount, double Value, std::int32_t Year);
// Removes the automatic contributions of a plan, an account or a bank account.
void ClearAutoContrib(TFinItem* Item);
// The fee child of an investment account (nil when none) and a fee item's manual payers text.
TFinItem* ManagementFeeChild(TFinItem* Portfolio);
std::string ManualPayers(TFinItem* Fees);
// The sale of a capital asset or a non-registered account for the deferred-tax measure.
void BeforeSellAsset(TFinItem* Asset);
void SellAsset(TFinItem* Asset, std::int32_t Year);

// ---- what the automatic-withdrawal sources read of their families ----
// A registered plan's first year of automatic withdrawals; -1 for an item that is no plan.
std::int32_t RetAutoWDStartYear(TFinItem* Plan);
// A line of credit's limit and the room left under it in the year.
double CreditLimit(TFinItem* Line, std::int32_t Year);
double CanDrawInYear(TFinItem* Line, std::int32_t Year);
// What an investment account gives the party's estate when sold in the year.
double SellToEstateValue(TFinItem* Portfolio, std::int32_t Year, TParticipant* Party);
// A line of credit's projection.
void LineCalcAll(TFinItem* Line, bool Value);
// A registered plan's meltdown: whether it is subject to it and its last year (LastYear is left
// as it is for an item that is no plan).
bool SubjectToMeltdown(TFinItem* Plan, std::int32_t& LastYear);

}  // namespace autopay

}  // namespace zq

namespace zq::autopay {

// The class the item's entry names (the item's own registry class without an entry).
inline TItemClass EntryClass(const TFinItem* Item) {
  return Item->oEntry ? ItemClassForEntry(Item->oEntry) : Item->ItemClass();
}
// The entry's class is exactly one of the classes.
inline bool Exactly(const TFinItem* Item, std::initializer_list<icl::TItemClassId> Ids) {
  if (!Item) return false;
  const TItemClass c = EntryClass(Item);
  for (icl::TItemClassId id : Ids)
    if (c == ItemClassOf(id)) return true;
  return false;
}
// The item is of the class or of a kind of it.
inline bool Kind(const TFinItem* Item, icl::TItemClassId Id) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(Id));
}
inline bool KindOfAny(const TFinItem* Item, std::initializer_list<icl::TItemClassId> Ids) {
  for (icl::TItemClassId id : Ids)
    if (Kind(Item, id)) return true;
  return false;
}
inline TItemClassAr Classes(std::initializer_list<icl::TItemClassId> Ids) {
  TItemClassAr r;
  for (icl::TItemClassId id : Ids) r.push_back(ItemClassOf(id));
  return r;
}
inline std::vector<TFinItem*> Items(const TFinItemList& l) { return {l.begin(), l.end()}; }
inline TFinItem* LineItem(const TStringList& l, int i) { return ObjectItem(l.Objects(i)); }
// A participant switch of the automatic calculations is on.
inline bool SwitchOn(const TParticipant* P, TTaxVals V) { return P && P->GetTaxVal(V) > 0; }
// The entry of the item lies in the group.
inline bool InGroup(const TFinItem* Item, TEntryGrp G) {
  return Item && Item->oEntry && Item->oEntry->Groups.Contains(G);
}
inline std::int32_t EntryID(const TFinItem* Item) { return Item && Item->oEntry ? Item->oEntry->EntryID : 0; }

}  // namespace zq::autopay
