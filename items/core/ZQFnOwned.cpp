/*
 * Keeps an owned item, its loans and its estate consistent when dates, owners or children change.
 * Loading sorts the children into roles, and the later steps work through those role pointers, so
 * loading has to come first. An edited child reports to its parent, which derives new dates,
 * passes them down to the other children and recalculates the loans. At an owner's death the
 * estate calculation turns the ownership pays into pays on the role children and moves the cost
 * bases on to the heirs. Settings are read from and written to the item's Name=Value list.
 */
#include "items/core/ZQFnOwned.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnBusiness.h"
#include "items/loans/ZQFnLoans.h"
#include "items/loans/ZQFnRevMortgage.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"
#include "items/loans/ZQFnLineOfCredit.h"

namespace zq {

namespace {

// Class tests through the registry's descriptors (placeholder rows included).
bool OwnedIsClass(const TFinItem* Item, icl::TItemClassId Id) {
  // A nil item or one without a descriptor is of no class, so callers can pass children unchecked.
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(Id));
}
bool OwnedIsMortgage(const TFinItem* Item) { return OwnedIsClass(Item, icl::TMortgage); }
bool OwnedIsRevMortgage(const TFinItem* Item) { return OwnedIsClass(Item, icl::TRevMortgage); }
bool OwnedIsLineOfCredit(const TFinItem* Item) { return OwnedIsClass(Item, icl::TLineOfCredit); }

// A pay of Year with that amount added to Item; its payers are left to the caller.
TPay* OwnedNewPay(TFinItem* Item, std::int32_t Year, double NomVal) {
  auto p = std::make_unique<TPay>(Year);
  p->SetNomVal(NomVal);
  TPay* raw = p.get();
  // The item takes over the pay, and the pointer returned is only borrowed. A negative result from
  // AddPay gives nil, which callers must test for.
  return Item->AddPay(std::move(p)) < 0 ? nullptr : raw;
}

void OwnedValidate(TPay* Pay) {
  // A pay without payers is left as it is.
  if (Pay && Pay->Count() > 0) Pay->Validate(-1, 6);
}

// The setting "CG" of the buy/sell child says a transfer at death realises no capital gain.
bool OwnedNoCG(const TFinItem* BuySell) {
  return BuySell && BuySell->SpecProps().Values("CG") == "NO";
}

}  // namespace

TItemClass TOwned::ClassInfo() { return ItemClassOf(icl::TOwned); }
TItemClass TFinanced::ClassInfo() { return ItemClassOf(icl::TFinanced); }
TItemClass TAssetHeader::ClassInfo() { return ItemClassOf(icl::TAssetHeader); }
TItemClass TMaxInflItem::ClassInfo() { return ItemClassOf(icl::TMaxInflItem); }

// ---------------------------------------------------------------------------------------------
// TMaxInflItem

void TMaxInflItem::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  MaxVal = -1;
}

void TMaxInflItem::AfterLoaded() {
  TFinItem::AfterLoaded();
  // A missing or unreadable MAX gives -1, the value that stands for no limit.
  MaxVal = StrToFloatDefDot(lSpecProps->Values("MAX"), -1);
}

bool TMaxInflItem::FinishEdit() {
  lSpecProps->SetValue("MAX", FloatToStrDot(MaxVal));
  return TFinItem::FinishEdit();
}

double TMaxInflItem::InflPayValX(std::int32_t Year, double Value) {
  const double v = TFinItem::InflPayValX(Year, Value);
  // With MaxVal 100 an inflated 120 becomes 100 and 90 stays 90; with MaxVal -1 the 120 passes
  // unchanged.
  return MaxVal != -1 && v > MaxVal ? MaxVal : v;
}

// ---------------------------------------------------------------------------------------------
// TAssetHeader

void TAssetHeader::AfterChildDelete(TFinItem* FinItem) {
  TFinItem::AfterChildDelete(FinItem);
  SaveOwnership(nullptr);
}

// ---------------------------------------------------------------------------------------------
// TOwned: settings and role children

void TOwned::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  // -1 means not yet known and makes GetProvince work the province out.
  fProvince = StrToIntDef(lSpecProps->Values("Province"), -1);
}

void TOwned::EncodeSpecProps() {
  TFinItem::EncodeSpecProps();
  lSpecProps->SetValue("Province", std::to_string(fProvince));
}

void TOwned::AfterLoaded() {
  TFinItem::AfterLoaded();
  // Roles are cleared first so that no pointer from an earlier load survives. The tests form one
  // chain, so a child fills a single role, the first that fits; of two children that fit the same
  // role, the later one in the list is kept.
  Beneficiaries = Beneficiaries1 = JTWROS = JTWROS1 = EstCG = EstUS = nullptr;
  for (TFinItem* c : Children) {
    const TEntry* e = c->Entry();
    if (!e) continue;
    if (e->EntryType && e->EntryType->ID == 47)
      Beneficiaries = c;
    else if (e->Accounts == "WILLxB")
      Beneficiaries1 = c;
    else if (e->Accounts == "JTWROSxS" || e->Accounts == "JTWROSxS,JTWROSxSxExl")
      JTWROS = c;
    else if (e->Accounts == "JTWROSxB")
      JTWROS1 = c;
    else if (e->fHint == "EstCG")
      EstCG = c;
    else if (e->fHint == "US")
      EstUS = c;
  }
  // The item is its own buy/sell child until a derived class picks another, as TFinanced does
  // after this call.
  BuySell = this;
}

void TOwned::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  TFinItem* own = Ownership;
  if (!own) return;
  const TPay* first = HasPays(own) ? own->Pays()->Get(0) : nullptr;
  // Joint tenancy needs at least two payers in the first pay and a JTWROS child to receive the
  // parts; a sole owner starts without it.
  own->SetIsJTWROS(-1, first && first->Count() > 1 && JTWROS);
  SetDefBenef(nbIfNone);
  // Without a known last date (no beneficiary to outlive) the ownership keeps its own end rather
  // than ending before it began.
  const TDateTime last = MaxDtEnd();
  // The end is rounded up to the year's last day: a last date of 10 May 2050 gives 31 December
  // 2050.
  own->ShiftDate(own->dtStart(), last > 0 ? EncodeDate(YearOf(last), 12, 31) : own->dtEnd(), own,
                 false);
  own->NotifyEdit();
}

bool TOwned::FinishEdit() {
  const bool r = TFinItem::FinishEdit();
  if (!Beneficiaries) return r;
  // Probate is chosen on the ownership but takes effect through an account of the Beneficiaries
  // child, so that child is updated and finished here as well. The result returned is still that
  // of the item itself.
  const bool probate = Ownership && Ownership->SpecProps().Values("PROBATE") == "1";
  if (!md || md->Product() != PROD_KX || !HasProvince()) {
    Beneficiaries->EnableAccount("APROB", probate);
  } else {
    // The accounts go back to those of the entry first; otherwise the account of a previously
    // chosen province would stay enabled beside the new one.
    if (const TEntry* e = Beneficiaries->Entry()) Beneficiaries->SetAccounts(e->Accounts);
    Beneficiaries->EnableAccount("APROB", false);
    // The province number is part of the account name: with Province() at 3 the account is APROB3.
    Beneficiaries->EnableAccount("APROB" + std::to_string(Province()), probate);
  }
  Beneficiaries->FinishEdit();
  return r;
}

std::int32_t TOwned::GetProvince() {
  // A province once found is kept in fProvince and saved with the settings, so a later change of
  // owner does not alter it by itself.
  if (fProvince != -1) return fProvince;
  const TPay* first = BuySell && HasPays(BuySell) ? BuySell->Pays()->Get(0) : nullptr;
  if (first && first->Count() > 0 && first->Get(0)->Party) {
    // The residence is looked up for the first payer, in the current year at the earliest: a first
    // pay in 2015 with CurYear 2024 looks at 2024, a first pay in 2030 looks at 2030.
    const std::int32_t y = std::max<std::int32_t>(first->Year(), CurYear);
    fProvince = md && md->Residences ? md->Residences->Find(first->Get(0)->Party->ID, y, true) : 0;
    return fProvince;
  }
  // Nothing is stored when there is no payer yet, so the next call tries again.
  return -1;
}

TDateTime TOwned::MinDtStart() { return 0; }

bool TOwned::HasProvince() {
  if (!oEntry) return false;
  switch (oEntry->EntryID) {
    case 1: case 95: case 57: case 242: case 298: case 370: case 184: case 3342: case 3343:
      return true;
    default:
      return false;
  }
}

bool TOwned::CanBeJTWROS() const {
  if (!oEntry) return true;
  const int t = oEntry->I_T, a = oEntry->I_A;
  // Only these pairs are excluded: I_T 7 with I_A 1, for instance, can still be held jointly,
  // while I_T 8 cannot with any I_A.
  if (t == 7 && (a == 0 || a == 3)) return false;
  if (t == 8) return false;
  if (t == 9 && a == 0) return false;
  return true;
}

std::int32_t TOwned::IsDonation() {
  auto set = [this](const char* key) {
    // Only the low byte counts: 256 reads as not set, 257 as set.
    return (StrToIntDef(lSpecProps->Values(key), 0) & 0xFF) != 0;
  };
  // The highest numbered key wins when several are set. TC_CH answers 0, so callers must compare
  // with -1 and not treat the result as a truth value.
  if (set("TC_CH4")) return 4;
  if (set("TC_CH3")) return 3;
  if (set("TC_CH2")) return 2;
  if (set("TC_CH1")) return 1;
  if (set("TC_CH")) return 0;
  return -1;
}

// ---------------------------------------------------------------------------------------------
// TOwned: joint tenants and the estate

void TOwned::ListJTWROSDead(std::vector<TParty*>& List, std::int32_t Year) {
  TFinItem* own = Ownership;
  if (!own || !own->GetIsJTWROS(Year) || !HasPays(own)) return;
  // A Year below 1, or one without a pay, falls back on the first pay.
  const TPay* p = Year >= 1 ? own->PayByYear(Year) : nullptr;
  if (!p) p = own->Pays()->Get(0);
  for (int i = 0; i < p->Count(); ++i) List.push_back(p->Get(i)->Party);
  // The last survivor (the first of several equal latest dates) is no joint tenant who dies first.
  int last = -1;
  TDateTime best = 0;
  for (int i = 0; i < int(List.size()); ++i)
    if (List[i] && List[i]->LifeExp > best) {
      best = List[i]->LifeExp;
      last = i;
    }
  // With life expectancies ending in 2040, 2055 and 2055, the second tenant is taken out and the
  // first and third remain. When no date is above 0, nobody is taken out.
  if (last >= 0) List.erase(List.begin() + last);
}

// Walks the ownership pays and, for each owner who dies in a pay's year, books that owner's part
// by the first case that applies: joint tenant, donation, recorded beneficiaries, nobody. The
// result is true when some part goes to a donation, to party -2 or -200, or to nobody on record.
bool TOwned::CalcEstate(TSharesList* CostBases, std::int32_t) {
  bool result = false;
  // Pays from an earlier run are removed, since the loop below only adds and a second run would
  // count the parts twice.
  for (TFinItem* role : {JTWROS, JTWROS1, Beneficiaries, Beneficiaries1, EstUS})
    if (role) role->ClearPays(0);
  TFinItem* own = Ownership;
  if (!own || !own->Pays()) return result;
  const bool donation = IsDonation() != -1;
  // CostBases may be nil; costOf dereferences it, so it may be called only where withCost holds.
  const bool withCost = CostBases && CostBases->Count() > 0;
  // Filled while one owner's heirs are handled and added to CostBases afterwards, so that costOf
  // gives the same figure for every heir of that owner.
  TSharesList moved;  // the cost bases that pass on at this death
  std::vector<TParty*> dead;
  ListJTWROSDead(dead, -1);
  // A dying owner without a cost-base record passes on a cost of 0.
  auto costOf = [CostBases](const TParty* party) { return CostBases->ShareVal(party); };

  TPaysList* pays = own->Pays();
  for (int pi = 0; pi < pays->Count(); ++pi) {
    TPay* P = pays->Get(pi);
    const std::int32_t Y = P->Year();
    bool us = false;
    for (int ri = 0; ri < P->Count(); ++ri) {
      const TPayer* R = P->Get(ri);
      auto* owner = dynamic_cast<TParticipant*>(R->Party);
      // Other owners in the pay are skipped: only the one whose last year is this pay's year
      // passes anything on.
      if (!owner || owner->LifeExpYear() != Y) continue;
      TBenefList* benefs = own->BenefsAct();
      TBenef* B = nullptr;
      if (benefs)
        for (int bi = 0; bi < benefs->Count() && !B; ++bi)
          if (benefs->Get(bi) && benefs->Get(bi)->Participant == owner) B = benefs->Get(bi);
      // The owner's part in money: a pay of 200000 with a share of 25 gives 50000.
      const double S = P->Val() * R->Share / 100;

      if (std::find(dead.begin(), dead.end(), owner) != dead.end()) {
        // A joint tenant who dies before the survivor.
        if (JTWROS)
          if (TPay* n = OwnedNewPay(JTWROS, Y, S)) n->AddShare(owner, 100);
        if (JTWROS1)
          if (TPay* n = OwnedNewPay(JTWROS1, Y, S)) {
            if (B)
              for (int bi = 0; bi < B->Count(); ++bi) {
                const TPayer* b = B->Get(bi);
                n->AddShare(b->Party, b->Share);
                // Each heir takes a proportional part of the old cost: a share of 50 in a cost of
                // 40000 brings 20000.
                if (withCost) moved.AddShare(b->Party, b->Share * costOf(owner) / 100);
              }
            OwnedValidate(n);
          }
      } else if (donation && pi == pays->Count() - 1) {
        result = true;
        if (Beneficiaries1)
          if (TPay* n = OwnedNewPay(Beneficiaries1, Y, S))
            if (TParticipant* recipient = md ? md->GetParticipantByID(-200) : nullptr)
              n->AddShare(recipient, 100);
      } else if (B && B->Count() > 0) {
        double T = S;
        if (Beneficiaries1) {
          T = 0;
          // The pay starts at 0 because its value is known only after the loop. If it can't be
          // added, the loop still runs for T and the cost bases.
          TPay* n = OwnedNewPay(Beneficiaries1, Y, 0);
          double taxedPct = 0;
          for (int bi = 0; bi < B->Count(); ++bi) {
            const TPayer* b = B->Get(bi);
            const std::int32_t id = b->Party ? b->Party->ID : 0;
            // These parties get no payer share here and their part is left out of T: with S
            // 100000, 30 percent to -200 and 70 percent to a child, T ends at 70000.
            if (id == -2 || id == -200) {
              result = true;
              continue;
            }
            if (n) n->AddShare(b->Party, b->Share);
            T += S * b->Share / 100;
            if (!withCost) continue;
            // Stays 0 when the beneficiary record names no participant, and the transfer then
            // counts as untaxed.
            int pct = 0;
            bool fixed = false;
            if (B->Participant)
              GetTransferTaxShare(B->Participant, b->Party, this, B->Participant->LifeExpYear(),
                                  pct, fixed);
            // A taxed transfer gives the heir the current value as cost, an untaxed one hands on
            // the old cost. With S 100000, an old cost of 40000 and a share of 50, the heir's cost
            // is 50000 or 20000.
            if (pct > 0 && !OwnedNoCG(BuySell)) {
              taxedPct += b->Share;
              moved.AddShare(b->Party, S * b->Share / 100);
            } else {
              moved.AddShare(b->Party, costOf(owner) * b->Share / 100);
            }
          }
          if (n) {
            n->SetNomVal(T);
            OwnedValidate(n);
          }
          if (withCost && taxedPct > 0 && EstCG) {
            const double gain = S * taxedPct / 100 - costOf(owner);
            if (TPay* g = EstCG->PayByYear(Y))
              g->AddAbsNomVal(owner, gain);
            else if (TPay* ng = OwnedNewPay(EstCG, Y, gain))
              ng->AddShare(owner, 100);
          }
        }
        // This child shows the dying owner as payer, not the heirs, for the part that did not go
        // to -2 or -200.
        if (Beneficiaries)
          if (TPay* n = OwnedNewPay(Beneficiaries, Y, T)) n->AddShare(owner, 100);
      } else {
        result = true;  // nobody recorded receives the owner's part
      }

      us = US() && !OwnedNoCG(BuySell);
      // Applied after each owner, so that an heir who dies in a later pay passes on the cost
      // received here.
      if (withCost) {
        for (int gi = 0; gi < moved.Count(); ++gi)
          CostBases->AddShare(moved.Get(gi)->Party, moved.Get(gi)->Share);
        moved.Clear();
      }
    }
    // Done outside the payer loop: the whole pay is copied once, even when two owners die in the
    // same year.
    if (us && EstUS) EstUS->AddPay(P->Clone());
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// TFinanced

void TFinanced::DecodeSpecProps() {
  TOwned::DecodeSpecProps();
  FTransFromID = StrToIntDef(lSpecProps->Values("TRNSFROM"), 0);
  WindUpAction = TDspType(StrToIntDef(lSpecProps->Values("WindUpAction"), 1));
  WindUpActionTo = StrToIntDef(lSpecProps->Values("WindUpActionTo"), 0);
}

void TFinanced::EncodeSpecProps() {
  TOwned::EncodeSpecProps();
  lSpecProps->SetValue("TRNSFROM", std::to_string(FTransFromID));
  lSpecProps->SetValue("WindUpAction", std::to_string(int(WindUpAction)));
  lSpecProps->SetValue("WindUpActionTo", std::to_string(WindUpActionTo));
}

void TFinanced::AfterLoaded() {
  // The base must run first, since it sets BuySell to the item itself and the choice below
  // replaces that.
  TOwned::AfterLoaded();
  MORTPERCENT = 0.9;
  MORTASSET = true;
  // The item stands in for its own additions when no child qualifies, so Additions is not nil
  // after loading.
  Additions = this;
  Disposals = nullptr;
  static constexpr std::pair<std::int32_t, std::int32_t> kAdditionPairs[] = {
      {2215, -3627}, {2210, -3624}, {2211, -3625}, {2214, -3626},
      {2216, -3628}, {2217, -3629}, {2218, -3630}};
  const std::int32_t own = oEntry ? oEntry->EntryID : 0;
  for (TFinItem* c : Children) {
    // A child with this setting is never taken as the additions.
    if (!c->SpecProps().Values("RPConvItemID").empty()) continue;
    const std::int32_t ce = c->Entry() ? c->Entry()->EntryID : 0;
    // The added commas make E match as a whole name only: "A,E" becomes ",A,E," and matches, "EX"
    // does not.
    bool match = ("," + c->Accounts() + ",").find(",E,") != std::string::npos;
    for (const auto& [a, b] : kAdditionPairs) match = match || (own == a && ce == b);
    // There is no break, so the last matching child wins.
    if (match) Additions = c;
  }
  BuySell = Additions;
  Ownership = Additions;
}

void TFinanced::AfterNewCreated(TSharesList* slOwners) {
  TOwned::AfterNewCreated(slOwners);
  std::string hash;
  NewPayUIDText(-1, hash);
  lSpecProps->SetValue("HASH", hash);
}

std::string TFinanced::MORTCAPTION() {
  const std::string s = CollapseSpaces(lSpecProps->Values("LoanName"));
  return s.empty() ? std::string("Financing") : s;
}

TDateTime TFinanced::GetStartDate() { return fdtStart; }
// Does nothing here, but NotifyEdit calls it before recalculating the loans and ShiftDate before
// recalculating the lines of credit.
void TFinanced::ApplyRate() {}

TLoanTypeSet TFinanced::DecodeLoanTypeSet(const TFinItemSplecProps& ss, TLoanTypeSet def) {
  const std::string s = ss.Values("LOANTYPES");
  return s.empty() ? def : TMortgage::StrToLoanTypeSet(s);
}

void TFinanced::NotifyEdit() {
  // Rates come before the loans that are calculated with them, and the base is notified last, when
  // the loans are up to date.
  ApplyRate();
  for (TFinItem* c : Children) {
    if (OwnedIsMortgage(c)) {
      // The class test goes by descriptor, which a placeholder's object passes although it is
      // built as a base class; the cast is therefore checked too.
      if (auto* m = ItemAs<TMortgage>(c)) m->CalcAll();
    } else if (OwnedIsRevMortgage(c)) {
      if (auto* rm = ItemAs<TRevMortgage>(c)) rm->ApplyRate();
    } else if (OwnedIsLineOfCredit(c)) {
      if (auto* l = ItemAs<TLineOfCredit>(c)) l->CalcAll(false);
    }
  }
  TOwned::NotifyEdit();
}

void TFinanced::PopulateCashFlow(TIntDblDictionary& cf, TIntDblDictionary& add,
                                 double& aInitialPaymentVal, bool aForIRR) {
  // Values are added to what the year already holds, so several additions in one year sum up.
  if (Additions && Additions->Pays())
    for (const TPay* p : *Additions->Pays()) add.SetVal(p->Year(), add.GetVal(p->Year()) + p->Val());
  for (TFinItem* c : Children)
    if (OwnedIsMortgage(c) || OwnedIsLineOfCredit(c))
      c->PopulateCashFlow(cf, add, aInitialPaymentVal, aForIRR);
}

void TFinanced::AfterChildDelete(TFinItem* FinItem) {
  TOwned::AfterChildDelete(FinItem);
  if (!(OwnedIsMortgage(FinItem) || OwnedIsLineOfCredit(FinItem))) return;
  // While other financing remains, the settings and the marks on the pays still apply and are
  // kept.
  if (FindFinancing()) return;
  lSpecProps->SetValue("FinAsset", "");
  lSpecProps->SetValue("FinAdds", "");
  if (Additions && Additions->Pays())
    for (TPay* p : *Additions->Pays()) {
      std::string props = p->Props();
      // Only a mark that reads 1 is turned to 0; pays with any other value keep their properties
      // untouched.
      if (GetNthToken(props, ",", 2) != "1") continue;
      SetNthToken(props, ",", "0", 2);
      p->SetProps(props);
    }
  NotifyEdit();
}

bool TFinanced::DatesFromAdditions() const {
  if (!Additions) return false;
  const int panel = oEntry ? oEntry->Panel : 0;
  const int addPanel = Additions->Entry() ? Additions->Entry()->Panel : 0;
  // Panel 0 on the item goes with any panel of the additions; otherwise both must be equal, so 3
  // against 5 gives false.
  if (panel != 0 && panel != addPanel) return false;
  if (BuySell && BuySell != Additions && BuySell->Entry() && BuySell->Entry()->Panel != 0)
    return false;
  return true;
}

void TFinanced::AfterChildEdit(TFinItem* FinItem) {
  const TDateTime today = ToFinDate(CurDate);
  if (FinItem && FinItem == Additions) {
    if (DatesFromAdditions()) {
      const int endYear = YearOf(Additions->dtEnd());
      TDateTime end = EncodeDate(endYear, 12, 31);
      if (OwnedIsClass(FParent, icl::TBusiness)) {
        auto* business = ItemAs<TBusiness>(FParent);
        // The end follows the business's year end: with 30 June and additions ending in 2040, the
        // item ends on 30 June 2040 instead of 31 December.
        const TDateTime inc = business ? business->GetIncomeEndDate() : 0;
        // 29 February of a business year end falls on the 28th in other years.
        if (!TryEncodeDate(endYear, MonthOf(inc), DayOf(inc), end))
          end = EncodeDate(endYear, MonthOf(inc), 28);
      }
      const double buy = StrToFloatDefDot(lSpecProps->Values("BUY"), 0);
      const double cur = StrToFloatDefDot(lSpecProps->Values("CurVal"), 0);
      // Without BUY and CurVal the item starts on 1 January of the first pay's year. With BUY it
      // takes the start of the additions. In the remaining cases, CurVal alone or no pays at all,
      // it starts on 1 January of the current year.
      if (buy == 0 && cur == 0 && HasPays(Additions))
        ShiftDate(EncodeDate(Additions->Pays()->Get(0)->Year(), 1, 1), end, Additions, false);
      else if (buy != 0)
        ShiftDate(Additions->dtStart(), end, Additions, false);
      else
        ShiftDate(EncodeDate(YearOf(today), 1, 1), end, Additions, false);
    }
    // The loans are recalculated before the edit is finished.
    NotifyEdit();
    FinishEdit();
  } else if (OwnedIsMortgage(FinItem) || OwnedIsRevMortgage(FinItem)) {
    NotifyEdit();
    FinishEdit();
  } else {
    NotifyEdit();
  }
}

void TFinanced::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) {
  const TDateTime today = ToFinDate(CurDate);
  SetStatus(fStatus + TItemStatusSet{isDirty});
  // The old dates are kept because the children's dates are compared with them after the item's
  // own have changed.
  const TDateTime oldStart = fdtStart, oldEnd = fdtEnd;
  SetdtStart(AStart);
  SetdtEnd(AEnd);

  // Loans whose expenses follow the item's ownership year by year are rebuilt from scratch.
  std::vector<TFinItem*> following;
  // This has to run before SetPayersFromBenef below, which works on the ownership these expenses
  // are compared with. A loan without an expense item or expense pays counts as following; one
  // year with no ownership pay or with different payers is enough to rule it out.
  for (TFinItem* c : Children) {
    if (c == CausedBy || !OwnedIsMortgage(c)) continue;
    auto* loan = ItemAs<TMortgage>(c);
    TFinItem* exp = loan ? loan->Expense : nullptr;
    bool follows = true;
    if (exp && exp->Pays())
      for (const TPay* ep : *exp->Pays()) {
        const TPay* op = Ownership ? Ownership->PayByYear(ep->Year()) : nullptr;
        if (!op || !op->ComparePayers(ep)) {
          follows = false;
          break;
        }
      }
    if (follows) following.push_back(c);
  }

  std::unique_ptr<TBenef> disp;
  if (!lSpecProps->Values("DSP").empty()) {
    disp = std::make_unique<TBenef>();
    DecodeDisp(disp.get(), -1);
  }
  // The GQDISTR setting is a fallback, used when DSP gave no disposition or DSPNONE.
  if (md && md->Product() == PROD_GQ && (!disp || disp->DspType == DSPNONE) &&
      !lSpecProps->Values("GQDISTR").empty()) {
    if (!disp) disp = std::make_unique<TBenef>();
    DecodeDistr(disp.get());
  }
  const std::int32_t cls = oEntry ? oEntry->ItemClassNo : -1;
  if (Ownership)
    SetPayersFromBenef(Ownership, Ownership->BenefsAct(), disp.get(),
                       cls != icl::TFinanced && cls != icl::TAddition);

  // A start in a later year drops CurVal: with today in 2024, a start in 2026 clears it and one in
  // 2024 does not. While DoingLifeExp.Act is set, the setting is left alone.
  if (YearOf(today) < YearOf(AStart) && !(md && md->DoingLifeExp.Act))
    lSpecProps->SetValue("CurVal", "");

  for (TFinItem* c : Children) {
    // The child that set off the shift already has its dates and is not shifted again.
    if (c == CausedBy) continue;
    if (OwnedIsMortgage(c)) {
      // The old expense pays go before the loan is shifted.
      if (std::find(following.begin(), following.end(), c) != following.end())
        if (auto* loan = ItemAs<TMortgage>(c); loan && loan->Expense) loan->Expense->ClearPays(0);
      c->ShiftDate(AStart, AEnd, CausedBy, SoftMode);
    } else if (OwnedIsRevMortgage(c)) {
      TDateTime dt = AddDateDiff(oldStart, AStart, c->dtStart());
      // The end limit is applied first, then the start limit, and the latter only when the new
      // start is not in the past.
      if (AEnd < dt) dt = AEnd;
      if (AStart >= today && AStart > dt) dt = AStart;
      c->ShiftDate(dt, AEnd, CausedBy, SoftMode);
      if (auto* rm = ItemAs<TRevMortgage>(c)) rm->ApplyRate();
    } else if (OwnedIsLineOfCredit(c) || (c->Entry() && c->Entry()->IsDefault())) {
      c->ShiftDate(AStart, AEnd, CausedBy, SoftMode);
    } else {
      // A child that shared the old start or end moves with it; other dates change only where they
      // fall outside the new range. When 2020 to 2050 becomes 2025 to 2045, a child from 2030 to
      // 2050 becomes 2030 to 2045.
      const TDateTime s = (c->dtStart() == oldStart || c->dtStart() < AStart) ? AStart : c->dtStart();
      const TDateTime e = (c->dtEnd() == oldEnd || c->dtEnd() > AEnd) ? AEnd : c->dtEnd();
      c->ShiftDate(s, e, CausedBy, SoftMode);
    }
  }

  ApplyRate();
  // Lines of credit are calculated in a second pass, when the other children have their new dates
  // and the rates are applied.
  for (TFinItem* c : Children)
    if (auto* l = ItemAs<TLineOfCredit>(c); l && c != CausedBy && OwnedIsLineOfCredit(c)) l->CalcAll(false);
}

}  // namespace zq
