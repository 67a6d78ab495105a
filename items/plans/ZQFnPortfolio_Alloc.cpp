// The account's allocation of a year with its working allocation, a change of a detailed
// allocation, the switch to a bank allocation, the guaranteed-withdrawal children seen as totals,
// paid values booked out of the account and the annuities held under an item.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/plans/ZQFnGMWP.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "portfolio/ZQPTTools_Alloc.h"
#include "portfolio/ZQPTTools_Classes.h"
#include "portfolio/ZQPTTools_Refs.h"

namespace zq {

namespace {

// The first N "|"-fields of a reference, each followed by "|".
std::string AlFields(const std::string& Ref, int N) {
  // Works on a copy, because ExtractToken eats the text it reads. N separators are written even
  // when the reference has fewer fields.
  std::string rest = Ref, out;
  for (int i = 0; i < N; ++i) out += ExtractToken(rest, "|") + "|";
  return out;
}

// N counts from 1. The loop throws away the fields before the wanted one, so N of 0 gives an empty
// string.
std::string AlField(const std::string& Ref, int N) {
  std::string rest = Ref, f;
  for (int i = 0; i < N; ++i) f = ExtractToken(rest, "|");
  return f;
}

// Takes the allocation kind from field 1 and the base-62 UID from field 2. A kind that is not a
// number reads as 1, and one outside the enum becomes PAT_Basic, so the cast cannot give an
// unknown kind.
void AlLoadPA(TPortAllocation& PA, const std::string& Ref) {
  const int kind = StrToIntDef(AlField(Ref, 1), 1);
  PA.AllocType = kind >= 0 && kind < int(kPortAllocTypeCount) ? TPortAllocType(kind) : PAT_Basic;
  PA.UID = std::uint32_t(StrToInt62(AlField(Ref, 2)));
  PA.Alloc = GetAllocRefAllocStr(Ref);
}

bool AlIsGMWP(const TFinItem* Item) { return ItemAs<TGMWP>(Item) != nullptr; }

// The search starts at the children, so the account itself is never in the result. The list is
// built anew on each call and its pointers are borrowed.
std::vector<TGMWP*> AlGMWPs(TFinItem* Account) {
  TFinItemList list;
  for (TFinItem* c : Account->Children) TPortfolio::FindGMWP(c, list);
  std::vector<TGMWP*> out;
  for (int i = 0; i < list.Count(); ++i)
    if (auto* g = ItemAs<TGMWP>(list.Get(i))) out.push_back(g);
  return out;
}

// A PartyID of -1 asks for the whole amount, another one for that party's share: 2000 with a share
// of 25 gives 500. A missing child or year counts as 0.
double AlYearVal(const TFinItem* Child, std::int32_t Year, std::int32_t PartyID) {
  const TPay* p = Child ? Child->PayByYear(Year) : nullptr;
  if (!p) return 0;
  return PartyID == -1 ? p->Val() : p->Val() * p->ShareVal(PartyID) / 100;
}

}  // namespace

// PA is carried from call to call. FirstYear loads it, and a later year keeps it as long as the
// year's kind and UID match, so changes made by ChangeAllocation live on until the allocation
// itself changes. The result therefore depends on the years being asked in order.
std::string TPortfolio::GetAllocationStr(std::int32_t Year, std::int32_t FirstYear) {
  const TPay* own = Ownership ? Ownership->PayByYear(Year) : nullptr;
  const std::string R = own ? own->Props() : CURHOLD;
  std::string result;
  if (Year == FirstYear) {
    AlLoadPA(*PA, R);
    result = R;
  } else {
    const int kind = StrToIntDef(AlField(R, 1), 1);
    const auto uid = std::uint32_t(StrToInt62(AlField(R, 2)));
    if (uid == PA->UID && kind == int(PA->AllocType)) {
      // Joins the year's own first three fields with the working allocation text, which may differ
      // from the stored one. The UID prefix is written only for a nonzero UID.
      result = AlFields(R, 3);
      if (PA->UID != 0) result += AlField(R, 2) + ":";
      result += PA->Alloc;
    } else {
      AlLoadPA(*PA, R);
      result = R;
    }
  }
  // From the wind-up year of a corporate owner the reference is replaced, except for a bank
  // allocation. Only the returned text changes; PA stays as loaded.
  if (md && (md->Product() == PROD_RJ || md->Product() == PROD_GQ) && md->Participants.Count() > 0) {
    const TParticipant* party = md->Participants.FindByID(GetPartyId());
    const auto* corp = dynamic_cast<const TCorporation*>(party);
    if (corp && corp->WindUp && Year >= corp->WindUpYear() && PA->AllocType != PAT_Bnk) result = "0|0|0";
  }
  return result;
}

// Takes ChangeValue out of the detailed classes by the percents in ChangeText and rescales what is
// left to 100 percent. With Value 1000, classes at 60 and 40 and a change of 200 all from the
// first, 400 and 400 remain and both become 50. On return ChangeValue holds the amount really
// moved. Another allocation kind leaves every argument untouched.
void TPortfolio::ChangeAllocation(const std::string& ChangeText, double& ChangeValue, double& Gain,
                                  double Value) {
  if (PA->AllocType != PAT_Dtl) return;
  Gain = 0;
  struct Item {
    std::string uid, rest;
    double kept;
    bool known;
  };
  std::vector<Item> items;
  double keptTotal = 0, moved = 0;
  std::string all = PA->Alloc;
  while (!all.empty()) {
    std::string it = ExtractToken(all, "|");
    if (it.empty()) continue;
    const std::size_t colon = it.find(':');
    if (colon == std::string::npos) continue;
    Item x{it.substr(0, colon), it.substr(colon + 1), 0, false};
    std::string fields = x.rest;
    const double p = StrToFloatDefDot(ExtractToken(fields, ","), 0);
    // The fields after the percent are carried over unchanged into the rewritten text.
    x.rest = fields;
    TPAClass* cls = DtlSubClassList ? FindSubClassByUID(x.uid, *DtlSubClassList) : nullptr;
    if (cls) {
      x.known = true;
      const double amount = Value * p / 100;
      // The class's part of the change text, in percent.
      double share = 0;
      std::string ch = ChangeText;
      while (!ch.empty()) {
        std::string c = ExtractToken(ch, "|");
        const std::size_t cc = c.find(':');
        if (cc != std::string::npos && c.substr(0, cc) == x.uid) {
          std::string f = c.substr(cc + 1);
          share = StrToFloatDefDot(ExtractToken(f, ","), 0);
        }
      }
      // A class cannot give more than it holds. The excess is not passed on to another class, so
      // the moved total can be below the requested one.
      const double d = std::min(amount, ChangeValue * share / 100);
      const std::uint32_t uid = std::uint32_t(StrToInt62(x.uid));
      // The cost base leaves in proportion to the amount taken: 200 out of 600 with a cost base of
      // 450 gives a gain of 200 - 150 = 50. The test on amount prevents a division by zero.
      if (amount > 0)
        for (int i = 0; i < Shares.Count(); ++i)
          if (Shares.Get(i)->SubClassUID == uid) Gain += d - d * Shares.Get(i)->SharesACB / amount;
      x.kept = amount - d;
      keptTotal += x.kept;
      moved += d;
    } else {
      x.kept = Value * p / 100;
    }
    items.push_back(x);
  }
  // With nothing left in the known classes there is no base for percents, so the old text stays.
  if (keptTotal != 0) {
    std::string text;
    for (const Item& x : items) {
      // A class not found in DtlSubClassList is written with 0 percent, as its amount is not in
      // keptTotal; the known classes alone add up to 100.
      const double pct = x.known ? x.kept * 100 / keptTotal : 0;
      text += x.uid + ":" + FloatToStrDot(pct) + (x.rest.empty() ? "" : "," + x.rest) + "|";
    }
    PA->Alloc = text;
  }
  ChangeValue = moved;
}

void TPortfolio::ApplyBankingAllocation() {
  IsBankingAccount = true;
  // When CURHOLD is already a bank allocation only the flag is set, and the ownership years keep
  // their references.
  if (GetAllocRefType(CURHOLD) == PAT_Bnk) return;
  double i = 0, d = 0, f = 0, g = 0, n = 0, r = 0, fees = 0;
  // The returns must be read before CURHOLD is overwritten, since the new reference carries the
  // value i over from the old one.
  GetAllocRefReturns(CURHOLD, i, d, f, g, n, r, fees, YearOf(CurDate));
  const std::string ref = "5|0||" + FloatToStrDot(i);
  CURHOLD = ref;
  // The same reference goes into each ownership year, replacing allocations that differed by year.
  if (Ownership && Ownership->Pays())
    for (TPay* p : *Ownership->Pays()) p->SetProps(ref);
}

// Decides by allocation kind alone and does not look at the rates. Pays without a positive year
// are passed over.
bool TPortfolio::HaveROCReturn() const {
  if (!Ownership || !Ownership->Pays()) return false;
  for (const TPay* p : *Ownership->Pays()) {
    if (p->Year() <= 0) continue;
    const TPortAllocType k = GetAllocRefType(p->Props());
    if (k == PAT_AA || k == PAT_Dtl) return true;
  }
  return false;
}

// An excluded item hides everything below it, and the search does not go below a match. List is
// added to, not cleared.
void TPortfolio::FindGMWP(TFinItem* Item, TFinItemList& List) {
  if (!Item || Item->isExclude()) return;
  if (AlIsGMWP(Item)) {
    List.Add(Item);
    return;
  }
  for (TFinItem* c : Item->Children) FindGMWP(c, List);
}

void TPortfolio::RecalcGMWPs() {
  for (TGMWP* g : AlGMWPs(this)) g->ApplyRate();
}

double TPortfolio::GMWPDeposits(std::int32_t Year, std::int32_t PartyID) {
  double s = 0;
  for (TGMWP* g : AlGMWPs(this)) s += AlYearVal(g->Deposits, Year, PartyID);
  return s;
}

double TPortfolio::GMWPWithdrawal(std::int32_t Year, std::int32_t PartyID) {
  double s = 0;
  for (TGMWP* g : AlGMWPs(this)) s += AlYearVal(g->AdditionalWithdrawal, Year, PartyID);
  return s;
}

// Sums over all parties; the second argument has no effect.
double TPortfolio::GMWPGrossIncome(std::int32_t Year, bool) {
  double s = 0;
  for (TGMWP* g : AlGMWPs(this)) s += AlYearVal(g->GrossIncome, Year, -1);
  return s;
}

double TPortfolio::GMWPMarketValue(std::int32_t Year) {
  double s = 0;
  for (TGMWP* g : AlGMWPs(this)) s += AlYearVal(g->MarketValue, Year, -1);
  return s;
}

// The current value is read from the text setting of the market-value child, not from a pay of
// some year. A missing or unreadable setting counts as 0.
double TPortfolio::GMWBCurrentValue() {
  double s = 0;
  for (TGMWP* g : AlGMWPs(this))
    if (g->MarketValue) s += StrToFloatDefDot(g->MarketValue->SpecProps().Values("CurVal"), 0);
  return s;
}

// Value is a ceiling used up child by child. With deposits of 3000 and 2000 and a Value of 4000
// the first keeps 3000 and the second is cut to 1000. Deposits are only lowered here, so the order
// of the children decides which one is cut.
void TPortfolio::AdjustGMWPDeposits(std::int32_t Year, std::int32_t PartyID, double Value) {
  for (TGMWP* g : AlGMWPs(this)) {
    TPay* p = g->Deposits ? g->Deposits->PayByYear(Year) : nullptr;
    if (!p) continue;
    if (PartyID == -1) {
      const double old = p->Val();
      p->SetVal(std::min(old, Value));
      // A child is recalculated only when its deposit moved by more than 500; a smaller change is
      // stored without a new run.
      if (std::fabs(p->Val() - old) > 500) g->ApplyRate();
      Value = std::max(0.0, Value - p->Val());
    } else if (TPayer* payer = p->FindByPartyID(PartyID)) {
      const double old = p->Val() * payer->Share / 100;
      p->AddOrSetPartyNomVal(payer->Party, std::min(old, Value));
      // The party's amount is read back after the change, so the ceiling drops by what the pay now
      // holds.
      const double now = p->Val() * p->ShareVal(PartyID) / 100;
      if (std::fabs(now - old) > 500) g->ApplyRate();
      Value = std::max(0.0, Value - now);
    }
  }
}

// Books the paid value of a year and mirrors it into Withdraw. With Add the value joins what the
// year already has, otherwise it replaces it.
void TPortfolio::SetPaidVal(std::int32_t Year, bool Add, double Value) {
  if (!PaidValues) return;
  TPay* paid = PaidValues->PayByYear(Year);
  if (paid) {
    paid->SetNomVal(Add ? paid->Val() + Value : Value);
  } else {
    auto p = std::make_unique<TPay>(Year);
    p->SetNomVal(Value);
    if (md)
      if (TParticipant* who = md->Participants.FindByID(GetPartyId())) p->AddShare(who, 100);
    PaidValues->AddPay(std::move(p));
    // Ownership of the new pay has moved into PaidValues, so it is looked up again for the code
    // below.
    paid = PaidValues->PayByYear(Year);
  }
  if (!Withdraw || !paid) return;
  TPay* w = Withdraw->PayByYear(Year);
  // On an investment account that is a source of its owner's automatic withdrawals a withdrawal
  // of the year other than the draws' own ("AUTOWD") is the planner's: it stays as typed, and the
  // account's projection takes the draw on top of it.
  if (w && w->Props() != "AUTOWD" && ItemClass() && ItemClass()->InheritsFrom(ItemClassOf(icl::TPortfolioX)) &&
      ItemASSETAUTOWD && md)
    if (const TParticipant* owner = md->Participants.FindByID(GetPartyId()); owner && owner->TaxVal(TAX_ASSETWDAUTO) > 0)
      return;
  // A missing withdrawal is cloned from the year's ownership pay, which gives it a pay to start
  // from. Without an ownership pay nothing is mirrored.
  if (!w)
    if (const TPay* own = Ownership ? Ownership->PayByYear(Year) : nullptr) {
      Withdraw->AddPay(own->Clone());
      w = Withdraw->PayByYear(Year);
    }
  if (!w) return;
  // Takes the year's whole paid value, not just the latest addition, so repeated calls do not
  // count an amount twice.
  w->SetNomVal(paid->NomVal());
  w->SetNode(true);
  // This mark lets the next call for the same year pass the test for typed withdrawals above.
  w->SetProps("AUTOWD");
}

// Compares the exact class, so derived classes are not matched but searched through. List keeps
// its earlier entries.
void TPortfolio::FindAnnuities(TFinItem* Item, TFinItemList& List, bool IncludeFullValue) {
  if (!Item || Item->isExclude()) return;
  if (Item->ItemClass() == ItemClassOf(icl::TAnnuity)) {
    // A full-value annuity is told by its setting until the annuity class is built.
    const bool full = Item->SpecProps().Values("FullValue") == "1";
    if (!full || IncludeFullValue) List.Add(Item);
    // Also reached for a full-value annuity that was not asked for: it is left out and its
    // children are not searched.
    return;
  }
  for (TFinItem* c : Item->Children) FindAnnuities(c, List, IncludeFullValue);
}

// Same walk as FindAnnuities, with no setting to filter on: exact class, no descent below a match,
// excluded branches skipped.
void TPortfolio::FindALDA(TFinItem* Item, TFinItemList& List) {
  if (!Item || Item->isExclude()) return;
  if (Item->ItemClass() == ItemClassOf(icl::TALDA)) {
    List.Add(Item);
    return;
  }
  for (TFinItem* c : Item->Children) FindALDA(c, List);
}

}  // namespace zq
