// The successors of a registered plan: the beneficiary records built from the successor lists,
// the receiving plans of transfers, and the transfer of the last year's value at the owner's
// death into the successors' plans or as lump sums.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnOwned.h"
#include "items/loans/ZQFnAnnuity.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/plans/ZQFnSuccessorRecords.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "portfolio/ZQPTTools_Refs.h"

namespace zq {

namespace {

// Successor pay types, field 2 of a successor's props.
constexpr int kSuLumpSum = 0, kSuTransfer = 2, kSuTrust = 3, kSuLifeIns = 4;
// The estate and the charity receive neither transfers nor lump sums.
constexpr std::int32_t kSuEstate = -2, kSuCharity = -200;
// The receiving entry whose transfers are booked first.
constexpr std::int32_t kSuFirstEntry = 6180;

bool SuIs(const TFinItem* Item, icl::TItemClassId Id) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(Id));
}

std::int32_t SuEntryID(const TFinItem* Item) { return Item && Item->Entry() ? Item->Entry()->EntryID : 0; }

// The props start with a star, so token 1 is empty: "*2*6180*15" gives type 2 here, entry 6180 as
// token 3 and item 15 as token 4. A missing or unreadable type reads as 0, which is the lump sum.
int SuType(const std::string& Props) { return StrToIntDef(GetNthToken(Props, "*", 2), 0); }


// The transfers-in child of a receiving item: an account's TransIn, else its child of class 175.
TFinItem* SuTransIn(TFinItem* Item) {
  if (!Item) return nullptr;
  // An account answers with its TransIn even when that is null; its children are not searched
  // then.
  if (auto* p = ItemAs<TPortfolio>(Item)) return p->TransIn;
  for (TFinItem* c : Item->Children)
    if (c->Entry() && c->Entry()->ItemClassNo == 175) return c;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Active successors at the owner's death

TItemClass TRetPlanOwnership::ClassInfo() { return ItemClassOf(icl::TRetPlanOwnership); }

// The list is built on the first call and kept in lBenefsAct, so later calls return the same
// records without looking at life expectancies again. The object keeps ownership; callers must not
// free the result.
TBenefList* TRetPlanOwnership::GetBenefsAct() {
  if (lBenefsAct) return lBenefsAct.get();
  lBenefsAct = std::make_unique<TBenefList>(this);
  FillActiveBenefs(this, *lBenefsAct);
  return lBenefsAct.get();
}

// Copies the records of Child into Out, keeping only successors who outlive the record's
// participant and moving the part of those who die earlier to their contingents. Out receives raw
// records, so a caller with a local list has to release them with ClearBenefs.
void TRetPlanOwnership::FillActiveBenefs(TFinItem* Child, TBenefList& Out) {
  // Emptying comes before the null checks, so a missing Child or missing records leave an empty
  // list and not the previous content.
  TFinItem::ClearBenefs(&Out);
  TBenefList* benefs = Child ? Child->Benefs() : nullptr;
  if (!benefs) return;
  TModelData* md = Child->md;
  for (const TBenef* B : *benefs) {
    if (!B) continue;
    // A deceased spouse's estate (status 10) lives as long as the owner's partner.
    auto lifeExp = [&](const TParty* P) {
      auto* p = dynamic_cast<const TParticipant*>(P);
      if (!p) return TDateTime(0);
      if (p->fStatus == 10 && md && B->Participant) {
        // Tax status 100 looks for a partner with status 1, and 101 for one with status 2. If none
        // is found, the party's own life expectancy is used.
        const std::uint8_t ts = p->TaxStatus(-1);
        const TParticipant* partner = nullptr;
        if (ts == 100) partner = TBenef::GetPartnerByTaxStatus(B->Participant->ID, md->Participants, {1}, -1);
        else if (ts == 101) partner = TBenef::GetPartnerByTaxStatus(B->Participant->ID, md->Participants, {2}, -1);
        if (partner) return partner->LifeExp;
      }
      return p->LifeExp;
    };
    auto A = std::make_unique<TBenef>();
    A->Participant = B->Participant;
    // Without a participant the death date is 0, the same zero date the lambda gives for a party
    // that is not a TParticipant. The comparison below is strict, so such a party does not count
    // as a survivor.
    const TDateTime death = B->Participant ? B->Participant->LifeExp : 0;
    for (int i = 0; i < B->Count(); ++i) {
      const TPayer* s = B->Get(i);
      if (!s->Party || s->Share < 0 || s->Party->fBirthday > death) continue;
      // Survival must be strict: a successor with the same death date as the participant counts as
      // having died first. The props travel with the share because Transfer later reads the pay
      // type and the receiving plan from them.
      if (lifeExp(s->Party) > death) {
        if (TPayer* a = A->AddShare(s->Party, s->Share)) a->Props = s->Props;
        continue;
      }
      // The successor dies first: the contingent successors share the part.
      if (!B->Contingent) continue;
      for (int k = 0; k < B->Contingent->Count(); ++k) {
        const TPayer* c = B->Contingent->Get(k);
        if (!c->Party || c->Share < 0 || c->Party->fBirthday >= death || lifeExp(c->Party) <= death) continue;
        // A contingent's share is a percentage of the dead successor's part: 50 of a part of 60
        // gives 30. The part of a contingent who does not survive either is given to nobody here,
        // so the shares may add up to less than 100.
        if (TPayer* a = A->AddShare(c->Party, c->Share / 100 * s->Share)) a->Props = c->Props;
      }
    }
    // The record is added even if no share survived, so the position of a record in Out does not
    // depend on who is alive, and callers can take the first one.
    Out.Add(A.release());
  }
}

// ---------------------------------------------------------------------------------------------
// Successor records

void TRetPlan::SuccPplToBenef() {
  if (!Ownership || !md) return;
  Ownership->ClearBenefsX();
  Ownership->ClearActBenefsX();
  const TPay* first = Ownership->Pays() && !Ownership->Pays()->Empty() ? Ownership->Pays()->Get(0) : nullptr;
  std::vector<std::unique_ptr<TBenef>> made;
  if (first && first->Count() > 0) {
    auto* owner = dynamic_cast<TParticipant*>(first->Get(0)->Party);
    TSharesList succ;
    succ.SetAsString(lSpecProps->Values("SUCCPPL"), md->Participants);
    AddSuccessorRecords(md, owner, succ, lSpecProps->Values("SUCCPPLC"), made);
  }
  // The list only borrows the records; the vector owns them and has to live until BenefsToStrX has
  // produced the text.
  TBenefList list;
  for (auto& b : made) list.Add(b.get());
  Ownership->SpecProps().SetValue("Benef", TFinItem::BenefsToStrX(&list));
  Ownership->StrToBenefs(true, false);
}

// Finds the plan that receives the party's transfer, searching the successors first and then the
// contingent ones. TransItems must be loaded beforehand. The call is not a pure lookup: when the
// record names no plan that is still a candidate, it links one and rewrites the successor text.
TFinItem* TRetPlan::FindTransItem(TParty* Party) {
  if (!Party || !md) return nullptr;
  TSharesList succ;
  const char* keys[] = {"SUCCPPL", "SUCCPPLC"};
  for (const char* key : keys) {
    succ.SetAsString(lSpecProps->Values(key), md->Participants);
    for (int i = 0; i < succ.Count(); ++i) {
      TPayer* r = succ.Get(i);
      if (!r->Party || r->Party->ID != Party->ID) continue;
      if (SuType(r->Props) == kSuTransfer) {
        const std::int32_t entry = StrToIntDef(GetNthToken(r->Props, "*", 3), 0);
        const std::int32_t item = StrToIntDef(GetNthToken(r->Props, "*", 4), 0);
        for (const TRetPlanTransItem& t : TransItems)
          if (t.Item && t.Item->ItemID() == item && t.Item->Entry() && t.Item->Entry()->EntryID == entry)
            return t.Item;
      }
      // No named plan: the first candidate of the party is linked and named in the record.
      for (const TRetPlanTransItem& t : TransItems)
        if (t.Item && t.PartyID == std::to_string(Party->ID)) {
          // The item is taken out of the candidate now, because SetSuccPpl below reloads
          // TransItems and the reference t may no longer be valid afterwards.
          TFinItem* found = t.Item;
          r->Props = "*2*" + std::to_string(found->Entry() ? found->Entry()->EntryID : 0) + "*" +
                     std::to_string(found->ItemID());
          const std::string text = succ.AsString();
          // While the transfer runs, only the text changes: withdrawing the transfers now would
          // take back what earlier successors were just given.
          if (fTransferRunning) {
            lSpecProps->SetValue(key, text);
            return found;
          }
          const bool primary = std::string(key) == "SUCCPPL";
          // SetSuccPpl stores both lists, so the one that did not change has to be passed along or
          // it would be emptied.
          const std::string main = primary ? text : lSpecProps->Values("SUCCPPL");
          const std::string cont = primary ? lSpecProps->Values("SUCCPPLC") : text;
          SetSuccPpl(main, cont.empty() ? nullptr : &cont);
          return found;
        }
      // The first record of the party decides: if it has no candidate, the contingent list is not
      // tried.
      return nullptr;
    }
  }
  return nullptr;
}

void TRetPlan::ProjectTransferTarget(TFinItem* Target) {
  if (!Target || !md) return;
  // Two plans may name each other: the second re-projection within one run stops here.
  if (md->DoingRetPlanTransfer.Act) return;
  md->DoingRetPlanTransfer.Act = true;
  // The guard drops the flag on each way out, including the early return below; a flag left on
  // would block all later projections.
  struct Reset {
    TModelData* m;
    ~Reset() { m->DoingRetPlanTransfer.Act = false; }
  } reset{md};
  if (auto* p = ItemAs<TPortfolio>(Target)) p->CalcRates(true);
  // During automatic withdrawals or automatic pays the receiver gets its new rates but no edit
  // cycle.
  if (md->DoingAutoWD.Act || md->CalculatingAutoPays) return;
  Target->NotifyEdit();
  Target->FinishEdit();
  if (TFinItem* tin = SuTransIn(Target)) {
    tin->NotifyEdit();
    tin->FinishEdit();
  }
}

void TRetPlan::WithdrawTransfers() {
  LoadTransItems(true);
  // Re-projecting a receiver may reload this plan's candidates: work on a copy.
  const std::vector<TRetPlanTransItem> items = TransItems;
  // A receiver is projected only if ClearTransPayVal reports true for its transfers-in child,
  // which spares the others a recalculation.
  for (const TRetPlanTransItem& t : items)
    if (TFinItem* tin = SuTransIn(t.Item); tin && ClearTransPayVal(tin)) ProjectTransferTarget(t.Item);
}

void TRetPlan::SetSuccPpl(const std::string& Succ, const std::string* SuccC) {
  // Transfers are taken back before the text changes, and the records are rebuilt last because
  // they are read from the new text. A null SuccC empties the contingent list.
  WithdrawTransfers();
  lSpecProps->SetValue("SUCCPPL", Succ);
  lSpecProps->SetValue("SUCCPPLC", SuccC ? *SuccC : std::string());
  SuccPplToBenef();
}

void TRetPlan::BeforeDelete() {
  // The receivers have to give back this plan's amounts while it can still load its candidates, so
  // this precedes the base class.
  WithdrawTransfers();
  TPortfolio::BeforeDelete();
}

// Splits the last year's value among the active successors and books the parts in the following
// year. Transfers go into the receiving plan's transfers-in child, and the rest goes to LumpSumm.
// What an RDSP does not accept is carried to the next successor.
void TRetPlan::Transfer() {
  // Restores the former value instead of false, so a nested run does not switch the flag off for
  // the outer one. FindTransItem reads the flag.
  struct Running {
    bool& f;
    bool old;
    ~Running() { f = old; }
  } running{fTransferRunning, fTransferRunning};
  fTransferRunning = true;
  // The amounts below are added to existing pays, so results of an earlier run must go first or
  // they would count twice. This happens before the early return, so a plan without successors
  // ends with no old amounts.
  if (TaxTransfer) TaxTransfer->ClearPays();
  if (EstUS) EstUS->ClearPays();
  if (LumpSumm && LumpSumm->Pays())
    for (TPay* p : *LumpSumm->Pays()) p->SetNomVal(0);
  LoadTransItems(false);
  TParticipant* owner = FindOwner();
  TPay* Q = Ownership && Ownership->Pays() && !Ownership->Pays()->Empty() ? Ownership->Pays()->Last() : nullptr;
  TPay* usPay = nullptr;
  double usPercent = 0;
  if (EstUS && Q) {
    auto c = Q->Clone();
    c->SetNomVal(0);
    // The raw pointer stays usable after the move because EstUS then owns the pay; lumpSum keeps
    // adding to it.
    usPay = c.get();
    EstUS->AddPay(std::move(c));
    usPercent = GetAllocRefUSGeoEstatePercent(Q->Props());
  }
  // The ownership child of a plan entry is a TRetPlanOwnership; any other keeps its own records.
  TBenefList local;
  struct Free {
    TBenefList& l;
    ~Free() { TFinItem::ClearBenefs(&l); }
  } freeLocal{local};
  TBenefList* act = nullptr;
  if (Q) {
    if (ItemAs<TRetPlanOwnership>(Ownership)) {
      act = Ownership->BenefsAct();
    } else {
      TRetPlanOwnership::FillActiveBenefs(Ownership, local);
      act = &local;
    }
  }
  if (!Q || !act || act->Count() == 0) return;
  const TBenef* B = act->Get(0);
  // With a last year of 2040 the successors are paid in 2041, while the tax on lump sums is booked
  // at TY - 1, the owner's last year 2040.
  const std::int32_t TY = Q->Year() + 1;
  // Work on a copy: linking a receiving plan rewrites the successor text.
  struct TSucc {
    TParty* Party;
    double Share;
    std::string Props;
  };
  std::vector<TSucc> order;
  // Pass 0 collects the transfers to the first entry, pass 1 all others, each in record order.
  // Successors A (lump sum), B (transfer to 6180) and C (lump sum) become B, A, C. Order matters
  // because a carry can only reach successors that come later.
  for (int pass = 0; pass < 2; ++pass)
    for (int s = 0; s < B->Count(); ++s) {
      const TPayer* r = B->Get(s);
      const bool firstEntry = SuType(r->Props) == kSuTransfer &&
                              StrToIntDef(GetNthToken(r->Props, "*", 3), 0) == kSuFirstEntry;
      if (firstEntry == (pass == 0)) order.push_back({r->Party, r->Share, r->Props});
    }
  auto lumpSum = [&](TParty* To, double L) {
    if (L == 0) return;
    if (LumpSumm) LumpSumm->PayByYearEx(TY)->AddAbsNomVal(To, L);
    // The US part accumulates over the successors: a lump sum of 1000 at 25 percent adds 250.
    if (usPay) usPay->SetNomVal(usPay->NomVal() + L * usPercent / 100);
    if (IsLumpSumTaxed() && owner)
      if (TPay* tax = GetTaxPay(owner, TY - 1)) tax->AddAbsNomVal(owner, L);
  };
  const double value = Q->Val();
  // This key marks the plan's own line in the receiver's props, so amounts from several plans in
  // the same year can be told apart.
  const std::string line = std::to_string(SuEntryID(this)) + "," + std::to_string(ItemID());
  double carry = 0;
  TParty* lastTo = nullptr;
  for (const TSucc& r : order) {
    if (!r.Party || r.Party->ID == kSuEstate || r.Party->ID == kSuCharity) continue;
    // Parts are rounded to whole units: 33.33 percent of 1000 gives 333. The carry is added after
    // rounding.
    const double amount = RoundToDecimals(value * r.Share / 100, 0) + carry;
    lastTo = r.Party;
    const int type = SuType(r.Props);
    if (type == kSuLumpSum || type == kSuTrust || type == kSuLifeIns) {
      lumpSum(r.Party, amount);
      carry = 0;
      continue;
    }
    if (type != kSuTransfer) continue;
    TFinItem* R = FindTransItem(r.Party);
    TFinItem* tin = SuTransIn(R);
    bool allowed = tin != nullptr;
    if (tin) {
      // This plan's earlier transfer is cleared first, since the new amount is added to what the
      // year already holds.
      ClearTransPayVal(tin);
      auto* ro = dynamic_cast<TRetPlan*>(R);
      TParticipant* rOwner = ro ? ro->FindOwner() : nullptr;
      if (rOwner && (rOwner->RelStatus() == 4 || rOwner->RelStatus() == 5))
        allowed = md->RRSPCanBeTransferedTo(this, rOwner);
    }
    // Value that no plan can receive is paid to the successor, so it never leaves the estate.
    if (!allowed || FisExclude) {
      lumpSum(r.Party, amount);
      carry = 0;
      continue;
    }
    TPay* tp = tin->PayByYear(TY);
    if (!tp) {
      tp = tin->PayByYearEx(TY);
      tp->SetNode(true);
      tp->GraphType = 1;
    }
    tp->SetNomVal(tp->NomVal() + amount);
    TStringList lines;
    lines.SetText(tp->Props());
    lines.SetValue(line, FloatToStrDot(amount));
    tp->SetProps(lines.Text());
    const bool needs = md->DoingXNeeds.Act && owner && md->DoingXNeeds.PartyID == owner->ID;
    // The projection is what lets the receiver cut the amount, so the RDSP check below relies on
    // it having run.
    if (!needs && !md->DoingBalanceCalcForRDSP.Act) ProjectTransferTarget(R);
    carry = 0;
    if (SuIs(R, icl::TRDSP)) {
      // The pay is fetched again because the projection may have changed or replaced it.
      TPay* got = tin->PayByYear(TY);
      double others = 0;
      TStringList ls;
      ls.SetText(got ? got->Props() : std::string());
      for (int k = 0; k < ls.Count(); ++k)
        if (ls.Names(k) != line) others += StrToFloatDefDot(ls.ValueFromIndex(k), 0);
      // What is left after the other plans' lines is this plan's accepted part. With 900 in the
      // year, 500 from others and an amount of 1000, 400 is accepted and 600 carried on. Without a
      // pay nothing was accepted and the whole amount is carried.
      const double accepted = std::max((got ? got->NomVal() : 0) - others, 0.0);
      if (accepted < amount) {
        carry = amount - accepted;
        ls.SetValue(line, FloatToStrDot(accepted));
        if (got) got->SetProps(ls.Text());
      }
    }
  }
  // A remainder after the last successor has no one to move on to, so it is paid as a lump sum to
  // the last party considered.
  if (carry > 0 && lastTo) lumpSum(lastTo, carry);
}

// ---------------------------------------------------------------------------------------------
// Estate at death

bool TRetPlan::CalcEstate() {
  if (!md) return false;
  bool result = false;
  {
    std::unique_ptr<TFinItem> made = ItemClassOf(icl::TOwned)->Create(oEntry, ItemID(), md);
    auto* holder = ItemAs<TOwned>(made.get());
    if (!holder) return false;
    // Declared after the holder, the guard is destroyed before it, while the holder and the
    // children moved into it still exist.
    TLentChildren lent(this, holder);
    while (Children.Count() > 0) holder->AdoptChild(ExtractChild(Children.Get(0)));
    holder->SpecProps().Assign(*lSpecProps);
    holder->DecodeSpecProps();
    holder->AfterLoaded();
    holder->Ownership = Ownership;
    holder->Beneficiaries = RetBeneficiaries;
    holder->Beneficiaries1 = Beneficiaries1;
    result = holder->CalcEstate(nullptr, -1);
  }
  if (SellEst) SellEst->ClearPays();
  if (Donation) Donation->ClearPays();
  if (!result) return false;
  TPay* Q = Ownership && Ownership->Pays() && !Ownership->Pays()->Empty() ? Ownership->Pays()->Last() : nullptr;
  if (!Q) return true;
  const std::int32_t Y = Q->Year();
  auto* P = Q->Count() > 0 ? dynamic_cast<TParticipant*>(Q->Get(0)->Party) : nullptr;
  if (P && SellEst) {
    const double value = Q->Val();
    // The estate starts with the full value and loses the parts of named successors; the charity's
    // part stays in it and is also summed for the donation. With 1000, a spouse at 60 and the
    // charity at 10, e is 400 and charity is 100.
    double e = value, charity = 0;
    TBenefList local;
    struct Free {
      TBenefList& l;
      ~Free() { TFinItem::ClearBenefs(&l); }
    } freeLocal{local};
    TBenefList* act = nullptr;
    if (ItemAs<TRetPlanOwnership>(Ownership)) {
      act = Ownership->BenefsAct();
    } else {
      TRetPlanOwnership::FillActiveBenefs(Ownership, local);
      act = &local;
    }
    if (const TBenef* rec = act ? act->FindByParticipant(P) : nullptr)
      for (int i = 0; i < rec->Count(); ++i) {
        const TPayer* s = rec->Get(i);
        if (!s->Party) continue;
        if (s->Party->ID == kSuCharity) charity += s->Share * value / 100;
        else if (s->Party->ID != kSuEstate) e -= s->Share * value / 100;
      }
    if (IsLumpSumTaxed())
      if (TPay* tax = GetTaxPay(P, Y)) tax->AddAbsNomVal(P, e);
    auto c = Q->Clone();
    c->SetNomVal(e);
    SellEst->AddPay(std::move(c));
    if (EstUS) {
      TPay* us = EstUS->PayByYear(Y);
      if (!us) {
        auto u = Q->Clone();
        us = u.get();
        EstUS->AddPay(std::move(u));
      }
      us->SetNomVal(e * GetAllocRefUSGeoEstatePercent(Q->Props()) / 100);
    }
    if (Donation && charity > 0) {
      Donation->PayByYearEx(Y)->AddAbsNomVal(P, charity);
      if (Beneficiaries1)
        if (TParticipant* ch = md->Participants.FindByID(kSuCharity))
          Beneficiaries1->PayByYearEx(Y)->AddAbsNomVal(ch, charity);
    }
  }
  // The value is zeroed last because the steps above still read it or clone its pay.
  Q->SetNomVal(0);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Held products, the annuities' extra tax and the plan's end

namespace {

// Adds to N, so the caller starts it at 0. An excluded item hides its whole subtree, and a counted
// asset is not searched further, so assets inside it do not count again.
void SuCountAssets(TFinItem* Item, std::int32_t& N) {
  for (TFinItem* c : Item->Children) {
    if (c->isExclude()) continue;
    if (SuIs(c, icl::TAsset) || SuIs(c, icl::TGMWP)) {
      ++N;
      continue;
    }
    SuCountAssets(c, N);
  }
}

}  // namespace

std::int32_t TRetPlan::AssetsCount() {
  std::int32_t n = 0;
  SuCountAssets(this, n);
  return n;
}

double TRetPlan::SellToEstateValue(std::int32_t Year, std::int32_t) {
  return SellEst ? SellEst->PayValByYearParty(Year, PartyId(), false) : 0;
}

// The plan ends at the owner's death, or at the first active successor's death if both have tax
// status 1 or 2 in the owner's last year and the pay type is 1. Without an owner the result is 0.
TDateTime TRetPlan::MaxDtEnd() {
  TParticipant* o = FindOwner();
  if (!o) return 0;
  TDateTime result = o->LifeExp;
  if (!Ownership || !md) return result;
  TBenefList* act = nullptr;
  TBenefList local;
  // Runs at each return and releases the local records; B and s may point into them until then.
  struct Free {
    TBenefList& l;
    ~Free() { TFinItem::ClearBenefs(&l); }
  } freeLocal{local};
  if (ItemAs<TRetPlanOwnership>(Ownership)) {
    act = Ownership->BenefsAct();
  } else {
    TRetPlanOwnership::FillActiveBenefs(Ownership, local);
    act = &local;
  }
  const TBenef* B = act && act->Count() > 0 ? act->Get(0) : nullptr;
  const TPayer* s = B && B->Count() > 0 ? B->Get(0) : nullptr;
  auto* succ = s ? dynamic_cast<TParticipant*>(s->Party) : nullptr;
  if (!succ) return result;
  const int y = o->LifeExpYear();
  auto partner = [y](const TParticipant* p) {
    const std::uint8_t t = p->TaxStatus(y);
    return t == 1 || t == 2;
  };
  if (partner(o) && partner(succ) && SuType(s->Props) == 1) result = succ->LifeExp;
  return result;
}

// Books tax on the lump sum an annuity pays in the year after the last annuitant's death: a death
// in 2040 looks at the 2041 pay. PaidByBenef decides whether the recipients are taxed in that year
// or the annuity's payee in the year of death.
void TRetPlan::CalcExtraAnnTax(bool PaidByBenef) {
  TFinItemList anns;
  FindAnnuities(this, anns, true);
  for (TFinItem* i : anns) {
    auto* a = ItemAs<TAnnuity>(i);
    if (!a || a->SuccPayType != SPT_LumpSum || !a->Expense || !a->Expense->Pays() ||
        a->Expense->Pays()->Count() <= 1)
      continue;
    // The annuitant who lives longest.
    TParticipant* last = nullptr;
    for (int k = 0; a->AnnPpl && k < a->AnnPpl->Count(); ++k)
      if (auto* p = dynamic_cast<TParticipant*>(a->AnnPpl->Get(k)->Party); p && (!last || p->LifeExp > last->LifeExp))
        last = p;
    if (!last) continue;
    const std::int32_t Y = YearOf(last->LifeExp);
    const std::int32_t Y2 = Y + 1;
    TPay* e2 = a->Expense->PayByYear(Y2);
    if (!e2) continue;
    // Taxable income already present in that year means the payment is taxed elsewhere, and adding
    // it here would count it twice.
    if ((a->TaxInc && a->TaxInc->NomValByYear(Y2) != 0) || (a->TaxInc1 && a->TaxInc1->NomValByYear(Y2) != 0)) continue;
    const double v = e2->Val();
    if (PaidByBenef) {
      TPay* tax = GetTaxPay(last, Y2);
      if (!tax) continue;
      // Each recipient is taxed on their own share: 25 percent of 10000 adds 2500.
      for (int k = 0; k < e2->Count(); ++k)
        if (TParty* who = e2->Get(k)->Party) tax->AddAbsNomVal(who, e2->Get(k)->Share * v / 100);
    } else {
      TPay* ey = a->Expense->PayByYear(Y);
      auto* who = ey && ey->Count() > 0 ? dynamic_cast<TParticipant*>(ey->Get(0)->Party) : nullptr;
      if (!who) continue;
      if (TPay* tax = GetTaxPay(who, Y)) tax->AddAbsNomVal(who, v);
    }
  }
}

}  // namespace zq
