// The holdings of a corporate debt: in a corporation of the same plan (TCCDebt) and in the linked
// corporation of a personal plan (TJQDebt).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/corporate/ZQFnCorpDebt.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQException.h"

namespace zq {

TItemClass TCCDebt::ClassInfo() { return ItemClassOf(icl::TCCDebt); }
TItemClass TJQDebt::ClassInfo() { return ItemClassOf(icl::TJQDebt); }

namespace {

// Owners may be another pay, whose split is then copied. A missing child or one without pays gives
// null, so callers can pass optional children unchecked.
TPay* AddPayLike(TFinItem* Child, std::int32_t Year, double Value, const TSharesList* Owners) {
  if (!Child || !Child->Pays()) return nullptr;
  auto p = std::make_unique<TPay>(Year);
  if (Owners) p->CopySharesFrom(Owners);
  p->SetNomVal(Value);
  TPay* raw = p.get();
  Child->AddPay(std::move(p));
  return raw;
}

TParty* FirstOwner(const TFinItem* Item) {
  const TSharesList* o = TFinItem::FindItemOwners(Item);
  return o && o->Count() > 0 ? o->Get(0)->Party : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TCCDebt

void TCCDebt::DecodeSpecProps() {
  TPCShares::DecodeSpecProps();
  CorpDebtId = StrToIntDef(lSpecProps->Values("CorpDebtId"), 0);
}

// The own keys go first: the holding's long values move to the end of the text on every write.
void TCCDebt::EncodeSpecProps() {
  lSpecProps->SetValue("CorpDebtId", std::to_string(CorpDebtId));
  TPCShares::EncodeSpecProps();
}

void TCCDebt::AfterChildEdit(TFinItem* FinItem) {
  // Only a call without a child recalculates here, and it does so before the base class handles
  // the event.
  if (!FinItem) ApplyRate();
  TPCShares::AfterChildEdit(FinItem);
}

void TCCDebt::AfterLoaded() {
  TPCShares::AfterLoaded();
  RedeemDebt = nullptr;
  for (TFinItem* c : Children)
    if (c->Entry() && c->Entry()->ItemClassNo == -40) RedeemDebt = c;
}

void TCCDebt::AfterNewCreated(TSharesList* slOwners) {
  // Empties these children before the base class sets up the new holding; the pointers may be null
  // or refer to the holding itself, and both cases are skipped.
  for (TFinItem* c : {static_cast<TFinItem*>(Rate), NetOpInc, GRIP_DivRate, LRIP_DivRate})
    if (c && c != this) c->ClearPays();
  TPCShares::AfterNewCreated(slOwners);
}

TParticipant* TCCDebt::FindCorporation() {
  return md && CorpUid != 0 ? md->GetParticipantByUID(CorpUid) : nullptr;
}

TCorpDebt* TCCDebt::FindCorpDebt() {
  return md && CorpDebtId != 0 ? ItemAs<TCorpDebt>(md->FindByID(CorpDebtId, true)) : nullptr;
}

// The terms belong to the issued debt, so the caller must neither delete the pointer nor keep it
// beyond the debt's life.
TCrpDbt* TCCDebt::FindCrpDbt() {
  TCorpDebt* d = FindCorpDebt();
  return d ? d->CrpDbt.get() : nullptr;
}

void TCCDebt::SetDefName() {
  if (TParticipant* c = FindCorporation()) SetName("Debt in " + c->FirstName());
}

// Rebuilds the redemption sales from the issued debt, then the per-unit lists, and lets the base
// class work from those. One unit of face amount counts as one share throughout.
void TCCDebt::ApplyRate() {
  const TCrpDbt* t = FindCrpDbt();
  if (!t) {
    ClearCalculatedPays();
    return;
  }
  DecodeOps();
  TCorpDebt* debt = FindCorpDebt();
  if (RedeemDebt && RedeemDebt != this) {
    RedeemDebt->ClearPays();
    // Earlier redemption sales are removed before new ones are added, so running this again does
    // not double them. Other sales stay.
    for (int i = static_cast<int>(aSell.size()) - 1; i >= 0; --i)
      if (aSell[i].OpType == PCSOP_RDM) DeleteIndex(aSell, i);
    TParty* holder = FirstOwner(this);
    auto* holderP = dynamic_cast<TParticipant*>(holder);
    if (debt && debt->Redeem && debt->Redeem->Pays() && holderP) {
      const std::int32_t Yc = holderP->GetCurrentYear();
      for (const TPay* r : *debt->Redeem->Pays()) {
        // Redemptions before the holder's current year are not taken over.
        if (r->Year() < Yc) continue;
        TSharesList own;
        own.AddShare(holder, 100);
        AddPayLike(RedeemDebt, r->Year(), r->NomVal(), &own);
        TDateTime yearEnd;
        // A day that does not exist in that year, such as 29 February in a common year, falls back
        // to 31 December.
        if (!TryEncodeDate(r->Year(), holderP->fFinYearEndMonth, holderP->fFinYearEndDay, yearEnd))
          yearEnd = EncodeDate(r->Year(), 12, 31);
        TPCSharesOpRec op;
        op.OpType = PCSOP_RDM;
        op.DspType = DSPSELL;
        // The sale is dated one day before the year end and twelve months on: a 2026 redemption
        // with a 31 December year end gets 30 December 2027.
        op.Date = IncMonth(yearEnd - 1, 12);
        op.UID = DateUID(op.Date);
        op.Num = r->NomVal();
        op.Props = "IMPAUTOREDEEM:" + FloatToStrDot(r->NomVal());
        aSell.push_back(op);
      }
    }
  }
  // Stores the rebuilt sales as text; the DecodeOps call above would otherwise lose them on the
  // next run.
  EncodeOps();

  const TDateTime S = aBuy.empty() ? 0 : aBuy[0].Date;
  // Without a purchase the year is 0, which matches no pay, so no first-year proration happens.
  const std::int32_t Sy = aBuy.empty() ? 0 : YearOf(S);
  TDateTime M = t->MatDate;
  // The issued debt can end before its maturity date, as when its corporation winds up, and the
  // earlier date counts.
  if (debt && debt->dtEnd() < M) M = debt->dtEnd();
  const std::int32_t Ym = YearOf(M);
  IncomePerShare.Clear();
  CDAPerShare.Clear();
  ValuePerShare.Clear();
  if (Ownership && Ownership->Pays())
    for (const TPay* p : *Ownership->Pays()) {
      const std::int32_t Y = p->Year();
      // A rate of 6 % gives 0.06 per unit for a full year. When purchase and maturity fall in the
      // same year both prorations apply, one after the other.
      double inc = t->IntRate / 100;
      if (Y == Sy) inc = ProrateFromMonth(S, inc);
      if (Y == Ym) inc = ProrateToMonth(M, inc);
      if (Y > Ym) inc = 0;
      IncomePerShare.PutVal(Y, inc);
      ValuePerShare.PutVal(Y, Y < Ym ? 1 : 0);
    }
  // Set outside the loop, so the principal comes back even when Ownership has no pay for the
  // maturity year.
  CDAPerShare.PutVal(Ym, 1);
  TPCShares::ApplyRate();
}

// ---------------------------------------------------------------------------------------------
// TJQDebt

void TJQDebt::DecodeSpecProps() {
  TCCDebt::DecodeSpecProps();
  const std::string dbt = lSpecProps->Values("Dbt");
  if (dbt.empty()) {
    CrpDbt.reset();
  } else {
    // Decodes into the existing object when there is one, so pointers from FindCrpDbt stay valid.
    if (!CrpDbt) CrpDbt = std::make_unique<TCrpDbt>();
    CrpDbt->Decode(dbt);
  }
}

void TJQDebt::EncodeSpecProps() {
  lSpecProps->SetValue("Dbt", CrpDbt ? CrpDbt->Encode(';') : std::string());
  TCCDebt::EncodeSpecProps();
}

void TJQDebt::AfterLoaded() {
  TCCDebt::AfterLoaded();
  RedeemInc = nullptr;
  for (TFinItem* c : Children)
    if (c->Entry() && c->Entry()->fHint == "Redeem") RedeemInc = c;
}

// TCCDebt::ApplyRate and TCCDebt::SetDefName rely on these lookups, so this class replaces both
// methods without calling them.
TParticipant* TJQDebt::FindCorporation() {
  throw EInvalidOperation("FindCorporation is not supported in TJQDebt");
}

TCorpDebt* TJQDebt::FindCorpDebt() { throw EInvalidOperation("FindCorpDebt is not supported in TJQDebt"); }

double TJQDebt::GetNowValue(bool) {
  const TPay* p = Ownership ? Ownership->PayByYear(CurYear) : nullptr;
  return p ? p->NomVal() : 0;
}

std::int32_t TJQDebt::GetStartDebtYear() const {
  if (!CrpDbt) return 0;
  // The fraction is cut off: maturity in 2030 with a term of 2.5 gives 2027. ApplyRate finds its
  // start year the same way.
  return static_cast<std::int32_t>(std::trunc(YearOf(CrpDbt->MatDate) - CrpDbt->Term));
}

void TJQDebt::SetDefName() {
  char buf[16] = "";
  if (CrpDbt)
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", DayOf(CrpDbt->MatDate), MonthOf(CrpDbt->MatDate),
                  YearOf(CrpDbt->MatDate));
  SetName(GetCorpName() + ", " + buf);
}

void TJQDebt::ApplyRate() {
  // Cleared before the checks below, so a holding without owner, terms or ownership pays shows no
  // old results.
  for (TFinItem* c : {static_cast<TFinItem*>(Sell), Income, static_cast<TFinItem*>(BuySell), RedeemInc})
    if (c && c != this) c->ClearPays();
  double A = 0;
  // A missing wind-up year becomes -1, which matches no pay.
  const std::int32_t W = StrToIntDef(lSpecProps->Values("WindUpYear"), -1);
  TParty* owner = FirstOwner(this);
  if (!owner || !CrpDbt || !Ownership || !Ownership->Pays()) return;
  const TCrpDbt& t = *CrpDbt;
  std::int32_t L = YearOf(dtEnd());
  // With forgiveness the holding runs to the owner's life expectancy instead of its end date;
  // later years are set to 0.
  if (t.ForgiveInWill)
    if (auto* p = dynamic_cast<TParticipant*>(owner)) L = p->LifeExpYear();
  double B = t.FaceAmount;
  const std::int32_t M = YearOf(t.MatDate);
  const std::int32_t S = static_cast<std::int32_t>(M - t.Term);
  for (TPay* P : *Ownership->Pays()) {
    const std::int32_t Y = P->Year();
    if (Y > L) {
      P->SetNomVal(0);
      continue;
    }
    if (Y == S) AddPayLike(BuySell, Y, B, P);
    if (RedeemInc && RedeemInc != this && Y >= S && Y <= M - 1) {
      const double r = t.Redeem.GetVal(Y);
      AddPayLike(RedeemInc, Y, r, P);
      // The redemption comes off before interest is worked out: 1000 less 200 at 5 % earns 40 that
      // year.
      B = std::max(0.0, B - r);
    }
    if (Y >= S && Y <= M) {
      double I = t.IntRate / 100 * B;
      if (t.Capitalize) {
        if (Income && Y == YearOf(Income->dtStart())) I = ProrateFromMonth(Income->dtStart(), I);
        B += I;
        I = 0;
      }
      A += I;
      // Accrued interest is paid in the maturity year only.
      AddPayLike(Income, Y, t.Accrue ? (Y == M ? A : 0) : I, P);
      P->SetNomVal(Y < M ? B : 0);
    } else {
      P->SetNomVal(0);
    }
    // Whatever is left is sold at maturity or wind-up, whichever comes first. Setting the balance
    // to 0 stops later years from earning interest or selling it again.
    if (Y == M || Y == W) {
      AddPayLike(Sell, Y, B, P);
      B = 0;
    }
  }
  if (md && (md->Product() == PROD_KX || md->Product() == PROD_KXUS)) CalcEstate(nullptr, -1);
}

}  // namespace zq
