// The guaranteed minimum withdrawal product: its roles and settings, the yearly projection of
// deposits, market value, income, additional withdrawals and the successors' income and lump
// sums, the estate at death, and the transfer of the last year's value into the successors' own
// products.
#include "items/plans/ZQFnGMWP.h"
#include "items/plans/ZQFnSuccessorRecords.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnOwned.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "portfolio/ZQPTTools_Refs.h"

namespace zq {

namespace {

// Projects a guaranteed withdrawal product year by year and hands what is left at the end to its
// successors. AfterLoaded binds the child items to their roles; ApplyRate empties the calculated
// ones, rebuilds them from the deposits, entered income and current value, then calls Transfer and
// CalcEstate in that order. Successors are stored as text in the settings, turned into records on
// the ownership child by SuccPplToBenef, and read from there by the projection. SetSuccPpl,
// FindTransItem and ProjectTransferItem keep other products' incoming transfers in step with that
// text.
std::int32_t GmClassNo(const TFinItem* c) { return c && c->Entry() ? c->Entry()->ItemClassNo : 0; }

// A successor's Props are star-separated with an empty first token, so the type is token 2:
// "*2*948*3" gives type 2, entry 948 and item 3. Missing or unreadable text gives type 0, which is
// paid as a lump sum.
int GmType(const std::string& Props) { return StrToIntDef(GetNthToken(Props, "*", 2), 0); }


// Replaces the payers of To; a null From leaves it with none.
void GmCopyPayers(TPay* To, const TPay* From) {
  To->Clear();
  if (From)
    for (int k = 0; k < From->Count(); ++k) To->AddShare(From->Get(k)->Party, From->Get(k)->Share);
}

void GmReadOnly(TFinItem* c, bool On) {
  if (c) c->SpecProps().SetValue("READONLY", On ? "1" : "");
}

// The successors' record of the ownership child: its first active record, or the first record
// as written when the active records name no successor.
TBenef* GmSuccessorRecord(TFinItem* Ownership) {
  if (!Ownership) return nullptr;
  // An active record counts only when it names somebody. The fallback below may still return an
  // empty record, so callers check Count or loop over it.
  if (TBenefList* act = Ownership->BenefsAct(); act && act->Count() > 0 && act->Get(0)->Count() > 0)
    return act->Get(0);
  TBenefList* b = Ownership->Benefs();
  return b && b->Count() > 0 ? b->Get(0) : nullptr;
}

}  // namespace

TItemClass TGMWPDeposits::ClassInfo() { return ItemClassOf(icl::TGMWPDeposits); }

TGMWP::TGMWP(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TPortfolioBaseShares(Key, Entry, ItemID, md) {}

TGMWP::~TGMWP() = default;

TItemClass TGMWP::ClassInfo() { return ItemClassOf(icl::TGMWP); }

// Names this product inside another item's transfer years: the amount it sent is kept there as a
// line such as "948,3=12000". Transfer writes that line and ClearTransPayVal looks it up, so both
// need the same key.
std::string TGMWP::TransKey() const {
  return std::to_string(oEntry ? oEntry->EntryID : 0) + "," + std::to_string(ItemID());
}

void TGMWP::AfterLoaded() {
  TPortfolioBaseShares::AfterLoaded();
  // Roles are dropped before binding, so a child that is gone leaves null rather than a stale
  // pointer. Every role may therefore be null, which is why the other methods test before use.
  Beneficiaries = Beneficiaries1 = nullptr;
  Deposits = nullptr;
  GrossIncome = CalcGrossIncome = MarketValue = AdditionalWithdrawal = BenefitGuarantee = nullptr;
  Interest = CG = DivIncome = Income = TaxableIncome = Ownership = LumpSumm = ACB = nullptr;
  SellEst = TransIn = nullptr;
  for (TFinItem* c : Children) {
    const TEntry* e = c->Entry();
    const std::int32_t no = GmClassNo(c);
    const std::string acc = e ? e->Accounts : std::string();
    // The tests run in order and the first match decides: the entry type and the "PFWILLxB"
    // account come before the class numbers. If two children match one role, the later one is
    // kept.
    if (e && e->EntryType && e->EntryType->ID == 47) Beneficiaries = c;
    else if (acc == "PFWILLxB") Beneficiaries1 = c;
    else if (no == 172) Deposits = ItemAs<TGMWPDeposits>(c);
    else if (no == -2) GrossIncome = c;
    else if (no == -14) CalcGrossIncome = c;
    else if (no == -3) MarketValue = c;
    else if (no == -4) AdditionalWithdrawal = c;
    else if (no == -6) BenefitGuarantee = c;
    else if (no == -7) Interest = c;
    else if (no == -8) CG = c;
    else if (no == -9) DivIncome = c;
    else if (no == -10) Income = c;
    else if (no == -11) TaxableIncome = c;
    else if (no == -12) Ownership = c;
    else if (no == -13) LumpSumm = c;
    else if (acc == "SLEST") SellEst = c;
    else if (no == -21) TransIn = c;
    else if (no == -55) ACB = c;
  }
}

void TGMWP::DecodeSpecProps() {
  TPortfolioBaseShares::DecodeSpecProps();
  const TStringList& s = *lSpecProps;
  IncomeErasePeriod = StrToIntDef(s.Values("IncomeErasePeriod"), 3);
  // A period of 1 makes every enabled income year a node in ApplyRate. The value must stay above
  // zero because it is used there as a divisor.
  if (IncomeErasePeriod < 2) IncomeErasePeriod = 1;
  FundCls = StrToIntDef(s.Values("FundCls"), 0);
  FunSubCls = StrToIntDef(s.Values("FunSubCls"), 0);
  FunSubCls2 = StrToIntDef(s.Values("FunSubCls2"), 0);
  IsMonthlyIncome = s.Values("IsMonthlyIncome") == "1";
}

void TGMWP::EncodeSpecProps() {
  TPortfolioBaseShares::EncodeSpecProps();
  TStringList& s = *lSpecProps;
  s.SetValue("IncomeErasePeriod", std::to_string(IncomeErasePeriod));
  s.SetValue("FundCls", std::to_string(FundCls));
  s.SetValue("FunSubCls", std::to_string(FunSubCls));
  s.SetValue("FunSubCls2", std::to_string(FunSubCls2));
  s.SetValue("IsMonthlyIncome", IsMonthlyIncome ? "1" : "0");
}

void TGMWP::AfterNewCreated(TSharesList* slOwners) {
  SetDefBenef(nbAlways);
  // The default beneficiaries set just above become the stored successor text, which
  // SuccPplToBenef later reads as its source.
  if (Ownership && Ownership->Benefs() && Ownership->Benefs()->Count() > 0)
    lSpecProps->SetValue("SUCCPPL", Ownership->Benefs()->Get(0)->GetAsString());
  const std::string type = lSpecProps->Values("SUCCPAYTYPE");
  // A payment type given at creation is stamped on every successor, "2" becoming Props "*2", and
  // then cleared so that it is applied once.
  if (!type.empty() && md) {
    TSharesList succ;
    succ.SetAsString(lSpecProps->Values("SUCCPPL"), md->Participants);
    for (int i = 0; i < succ.Count(); ++i) succ.Get(i)->Props = "*" + type;
    lSpecProps->SetValue("SUCCPPL", succ.GetAsString());
    lSpecProps->SetValue("SUCCPAYTYPE", "");
  }
  if (auto* parent = ItemAs<TPortfolio>(Parent())) parent->AfterLoaded();
  // The default allocation text, which ApplyRate gives to market value years that have none.
  CURHOLD = "3|0|0|21:100";
  // Names TPortfolioBase directly, so an override in TPortfolioBaseShares would be passed over.
  TPortfolioBase::AfterNewCreated(slOwners);
}

void TGMWP::NotifyEdit() {
  // Recalculates before the base notification, so that whatever it triggers sees the new figures.
  ApplyRate();
  TFinItem::NotifyEdit();
}

void TGMWP::AfterChildEdit(TFinItem* FinItem) {
  TPortfolioBaseShares::AfterChildEdit(FinItem);
  if (FinItem && FinItem == Deposits && Parent() && Parent()->Entry() && Parent()->Entry()->EntryID == 948 && md) {
    // The balance no longer reflects the last edit: the whole plan is recalculated.
    if (md->Balance) md->Balance->SetDataLastEdit(0);
    md->CalcBalance(-1, true, false, true);
  }
  // Income must end with the product: its end date is moved to this item's while its start stays.
  if (FinItem && FinItem == GrossIncome && GrossIncome->fdtEnd != fdtEnd)
    GrossIncome->ShiftDate(GrossIncome->fdtStart, fdtEnd, this, false);
  ApplyRate();
}

// Reads the entered current value from the settings of the market value child, not from a
// projected year. Missing, unreadable or non-finite text gives 0.
double TGMWP::GetNowValue(bool) {
  if (!MarketValue) return 0;
  const double v = StrToFloatDefDot(MarketValue->SpecProps().Values("CurVal"), 0);
  return std::isfinite(v) ? v : 0;
}

bool TGMWP::UsedPA(std::uint32_t paUID) {
  if (!MarketValue || !MarketValue->Pays()) return false;
  // The id is compared as text with the second "|" token of each year's allocation, so it must be
  // encoded by the same function that wrote the token.
  const std::string uid = IntToStr62(paUID, 0);
  for (const TPay* p : *MarketValue->Pays())
    if (GetNthToken(p->Props(), "|", 2) == uid) return true;
  return false;
}

void TGMWP::PrepareToShow() {
  if (md) md->RecalculateEntiesUsedTQAllocations(this);
}

// The owner is the first payer of the first ownership year. Null when there is no such year or
// payer, or when the party is not a participant.
TParticipant* TGMWP::FindOwner() const {
  const TPay* p = Ownership && Ownership->Pays() && !Ownership->Pays()->Empty() ? Ownership->Pays()->Get(0) : nullptr;
  return p && p->Count() > 0 ? dynamic_cast<TParticipant*>(p->Get(0)->Party) : nullptr;
}

// True under a parent descending from TRRSP; ApplyRate then also holds income back until the
// owner's year of age 50.
bool TGMWP::IsTransferAvailable() const {
  const TFinItem* p = Parent();
  return p && p->ItemClass() && p->ItemClass()->InheritsFrom(ItemClassOf(icl::TRRSP));
}

bool TGMWP::IsPopulated() const {
  double s = 0;
  for (const TFinItem* c : {GrossIncome, MarketValue})
    if (c && c->Pays())
      for (const TPay* p : *c->Pays()) s += p->Val();
  return s != 0;
}

void TGMWP::SetIncomeName() {
  if (!Income) return;
  const bool taxable = Income->SpecProps().Values("Taxable") == "1";
  if (IsFrenchLanguage)
    Income->FName = taxable ? "Revenu imposable" : "Revenu non imposable";
  else
    Income->FName = taxable ? "Taxable Income" : "Non-Taxable Income";
}

// The end follows the owner's life expectancy, replaced by the first successor's when that
// successor has type 1 and both have tax status 1 or 2 in the owner's last year. Without an owner
// it returns 0, and ApplyRate then keeps the existing end date.
TDateTime TGMWP::MaxDtEnd() const {
  TParticipant* owner = FindOwner();
  if (!owner) return 0;
  TDateTime end = owner->LifeExp;
  if (!Ownership) return end;
  const TBenef* rec = GmSuccessorRecord(const_cast<TFinItem*>(Ownership));
  if (!rec || rec->Count() == 0) return end;
  const TPayer* first = rec->Get(0);
  auto* succ = dynamic_cast<TParticipant*>(first->Party);
  if (!succ || GmType(first->Props) != 1) return end;
  const int y = owner->LifeExpYear();
  auto okStatus = [y](const TParticipant* p) { return p->TaxStatus(y) == 1 || p->TaxStatus(y) == 2; };
  return okStatus(owner) && okStatus(succ) ? succ->LifeExp : end;
}

// ---- the yearly projection ----

void TGMWP::ApplyRate() {
  // These children hold results only and are refilled below. Deposits, entered income, additional
  // withdrawals and incoming transfers are inputs and keep their years.
  for (TFinItem* c : {Interest, CG, DivIncome, LumpSumm, CalcGrossIncome, ACB, TaxableIncome, Income})
    if (c) c->ClearPays();
  // Market value years are zeroed rather than deleted, because their Props carry the allocation
  // chosen for the year.
  if (MarketValue && MarketValue->Pays())
    for (TPay* p : *MarketValue->Pays()) p->SetNomVal(0);
  SuccPplToBenef();
  double V0 = MarketValue ? StrToFloatDefDot(MarketValue->SpecProps().Values("CurVal"), 0) : 0;
  if (!std::isfinite(V0)) V0 = 0;
  fValue = V0;
  if (IncomeErasePeriod < 2) IncomeErasePeriod = 1;
  const std::int32_t curYear = YearOf(CurDate);
  // S is the first projected year. It starts one past the end, meaning nothing to project, and
  // moves back when a deposit, a current value or an incoming transfer exists.
  std::int32_t S = YearOf(fdtEnd) + 1;
  const bool hasDeposits = Deposits && Deposits->Pays() && !Deposits->Pays()->Empty();
  if (hasDeposits || V0 > 0) {
    // A current value starts the projection this year, whatever the deposits say; otherwise the
    // first deposit year does.
    S = V0 > 0 ? curYear : Deposits->Pays()->Get(0)->Year();
    for (TFinItem* c : {GrossIncome, Income, BenefitGuarantee}) GmReadOnly(c, false);
  } else {
    for (TFinItem* c : {GrossIncome, Income, BenefitGuarantee}) GmReadOnly(c, true);
  }
  // MaxDtEnd and the yearly loop read the successor records, so these must be rebuilt from the
  // settings first.
  SuccPplToBenef();
  const TDateTime maxEnd = MaxDtEnd();
  const TDateTime endDate = maxEnd > 0 ? EncodeDate(YearOf(maxEnd), 12, 31) : fdtEnd;
  std::int32_t I = 0;
  if (GrossIncome) {
    if (const TPay* p = GrossIncome->GetFirstEnabledPay()) I = p->Year();
  }
  if (TransIn)
    if (const TPay* t = TransIn->GetFirstEnabledPay()) {
      I = std::min(I, t->Year());
      S = std::min(S, t->Year());
    }
  if (endDate > 0 && endDate != fdtEnd) {
    fdtEnd = endDate;
    if (Ownership) Ownership->fdtEnd = endDate;
  }
  I = std::max(I, S);
  // The minimum above may have moved S to a past transfer year. With a current value the start is
  // this year again.
  if (V0 > 0) S = curYear;
  TParticipant* owner = FindOwner();
  if (IsTransferAvailable() && owner) I = std::max(I, owner->YearAtAge(50));
  std::int32_t M = 1;
  // A deposit keeps its month as text in Props; unreadable or out-of-range text counts as January.
  if (const TPay* dp = Deposits ? Deposits->PayByYear(S) : nullptr) M = StrToIntDef(dp->Props(), 1);
  if (M < 1 || M > 12) M = 1;
  if (I > 0) {
    for (TFinItem* c : {GrossIncome, Income})
      if (c && c->Pays())
        for (TPay* p : *c->Pays())
          if (p->Year() < I) p->SetEnabled(false);
    if (CalcGrossIncome) {
      // When income starts in the year the product does, it starts in the deposit month; otherwise
      // in January.
      CalcGrossIncome->fdtStart = I == S ? EncodeDate(I, M, 1) : EncodeDate(I, 1, 1);
      CalcGrossIncome->FPay = IsMonthlyIncome ? FP_DIV : FP_ENTRY;
    }
  }
  // The income years the user may edit.
  if (GrossIncome && GrossIncome->Pays()) {
    std::vector<TPay*> enabled;
    for (TPay* p : *GrossIncome->Pays())
      if (p->Enabled()) enabled.push_back(p);
    for (std::size_t n = 0; n < enabled.size(); ++n) {
      // The first and last enabled years are nodes, and so is every IncomeErasePeriod-th between
      // them: with 8 enabled years and a period of 3, those at positions 0, 3, 6 and 7.
      const bool node = n == 0 || n + 1 == enabled.size() || n % std::size_t(IncomeErasePeriod) == 0;
      enabled[n]->SetNode(node);
      for (TFinItem* c : {BenefitGuarantee, Income})
        if (TPay* q = c ? c->PayByYear(enabled[n]->Year()) : nullptr) q->SetNode(node);
    }
  }
  SetIncomeName();
  InitShares();
  // Goes from the last year to the first, so that deleting one does not shift the indexes still to
  // be visited.
  if (AdditionalWithdrawal && AdditionalWithdrawal->Pays())
    for (int i = AdditionalWithdrawal->Pays()->Count() - 1; i >= 0; --i)
      if (AdditionalWithdrawal->Pays()->Get(i)->Year() < S) AdditionalWithdrawal->DeletePay(i);

  const bool underPlan = Parent() && Parent()->ItemClass() &&
                         Parent()->ItemClass()->InheritsFrom(ItemClassOf(icl::TRetPlan));
  const std::int32_t lifeYear = owner ? owner->LifeExpYear() : 0;
  // Points into the ownership child's records, so nothing in the yearly loop may rebuild them.
  TBenef* succRec = GmSuccessorRecord(Ownership);
  // Years must run in ascending order, since each one opens with the market value stored for the
  // year before.
  if (Ownership && Ownership->Pays() && MarketValue)
    for (TPay* P : *Ownership->Pays()) {
      const std::int32_t Y = P->Year();
      TPay* mv = MarketValue->PayByYear(Y);
      if (!mv) {
        // A year without a market value is created with the payers of the ownership year.
        mv = MarketValue->PayByYearEx(Y);
        GmCopyPayers(mv, P);
      }
      if (mv->Props().empty()) mv->SetProps(CURHOLD);
      double i = 0, d = 0, f = 0, g = 0, n = 0, r = 0, e = 0;
      GetAllocRefReturns(mv->Props(), i, d, f, g, n, r, e, Y);
      // Replaces the fee figure just returned by GetAllocRefReturns with the one from
      // GetAllocRefFees.
      e = GetAllocRefFees(nullptr, mv->Props());
      const double T = TransIn ? TransIn->NomValByYear(Y) : 0;
      const TPay* dp = Deposits ? Deposits->PayByYear(Y) : nullptr;
      const double D = dp ? dp->NomVal() : 0;
      int m = dp ? StrToIntDef(dp->Props(), 1) : 1;
      if (m < 1 || m > 12) m = 1;
      // The part of the year a deposit is invested: one made in April (m = 4) earns for 9 of 12
      // months, k = 0.75.
      const double k = double(13 - m) / 12;
      // R is the total return net of fees and drives the value. Q holds just the parts reported
      // below as interest, dividends and gains, so n, r and e are left out of it.
      const double R = (i + d + f + g + n + r - e) / 100;
      const double Q = (i + d + f + g) / 100;
      // The entered current value replaces last year's projected value in the current year. A
      // transfer is added to the opening value, so it earns a full year's return.
      double B = (Y == curYear && V0 > 0) ? V0 : MarketValue->NomValByYear(Y - 1);
      B += T;
      std::array<double, 4> gains{};
      double turnGain = 0;
      // The share book is updated in sequence: turnover on the opening value, then the deposit,
      // then the withdrawals further down. The cost base read at the end of the year depends on
      // all of them.
      TurnOverShares(Y, gains, B, k * Q * D + Q * B, 1, turnGain, 0, false, 0);
      if (D > 0) {
        std::array<double, 4> dg{};
        AdjustShares(Y, dg, D, false, false, D, false);
      }
      const double interest = (i + f) * B / 100 + (i + f) * D / 100 * k;
      const double dividends = d * B / 100 + d * D / 100 * k;
      double gainsTotal = g * B / 100 + g * D / 100 * k + gains[0] + gains[1] + gains[2] + gains[3];
      // With an opening value of 10000, a deposit of 1200 in April and R = 0.04, this gives 1.03 *
      // 1200 + 1.04 * 10000 = 11636, before the additional fees are taken off.
      double value = (k * R + 1) * D + (R + 1) * B;
      value -= GetAddFees(Y, value);
      double G = GrossIncome ? GrossIncome->NomValByYear(Y) : 0;
      const double entered = G;
      if (IsMonthlyIncome) {
        // Monthly income covers just the months from the deposit on: 12000 a year with m = 4
        // becomes 9000.
        if (Y == I) G = G * (13 - m) / 12;
        // In the current year the months already past are dropped too: continuing the example, in
        // July 9000 becomes 6 * 9000 / 9 = 6000.
        if (Y == curYear && m < int(CurMonth)) G = (13 - int(CurMonth)) * G / (13 - m);
      }
      TPay* cg = CalcGrossIncome ? CalcGrossIncome->PayByYearEx(Y) : nullptr;
      if (cg) {
        if (const TPay* gp = GrossIncome ? GrossIncome->PayByYear(Y) : nullptr) cg->Assign(gp);
        // The income child keeps the full entered amount; the shortened G reduces the value.
        cg->SetNomVal(IsMonthlyIncome ? entered : G);
        // While the parent plan still shows a positive value in the year, no income is reported
        // here. G is taken from the market value all the same.
        if (underPlan) {
          auto* plan = ItemAs<TPortfolio>(Parent());
          if (plan && plan->Ownership && plan->Ownership->NomValByYear(Y) > 0) cg->SetNomVal(0);
        }
      }
      double market = std::max(0.0, value - G);
      if (TPay* aw = AdditionalWithdrawal ? AdditionalWithdrawal->PayByYear(Y) : nullptr) {
        // An additional withdrawal is capped at what remains after income, and the cap is written
        // back to the entered year: with 5000 left, an entry of 8000 becomes 5000 and the market
        // value 0.
        if (aw->NomVal() > std::max(0.0, market)) aw->SetNomVal(std::max(0.0, market));
        market = std::max(0.0, market - aw->NomVal());
        AdjustShares(Y, -G, false, false, -1, false);
        gainsTotal += AdjustShares(Y, -aw->NomVal(), false, false, -1, false);
      } else {
        AdjustShares(Y, -G, false, false, -1, false);
      }
      mv->SetNomVal(market);
      // After the owner's last year the income itself is zeroed; what remains is added below,
      // successor by successor. This must come before those additions.
      if (cg && lifeYear > 0 && Y > lifeYear) cg->SetNomVal(0);
      if (succRec && lifeYear > 0 && Y >= lifeYear)
        for (int s = 0; s < succRec->Count(); ++s) {
          const TPayer* succ = succRec->Get(s);
          const int type = GmType(succ->Props);
          if (type == 0 && Y == lifeYear && LumpSumm) {
            const double benefit = std::max(market, BenefitGuarantee ? BenefitGuarantee->NomValByYear(Y) : 0);
            // The larger of the market value and the guarantee is split by share in the owner's
            // last year.
            LumpSumm->PayByYearEx(Y)->AddPartyAbsNomVal(succ->Party, false, benefit * succ->Share / 100);
          } else if (type != 0 && Y > lifeYear && cg) {
            // Token 5 is the percentage of the income that continues, 100 when absent. With G =
            // 12000, a share of 50 and 60 percent, the successor gets 3600.
            double pct = StrToFloatDefDot(GetNthToken(succ->Props, "*", 5), 100);
            if (!std::isfinite(pct)) pct = 100;
            cg->AddPartyAbsNomVal(succ->Party, false, G * succ->Share / 100 * pct / 100);
          }
        }
      // Under a retirement plan the income is copied whole as taxable income. Elsewhere the year's
      // dividends, interest and gains are reported separately, with the ownership year's payers.
      if (underPlan && TaxableIncome && cg) {
        auto copy = cg->Clone();
        copy->SetNomVal(cg->FullVal());
        TaxableIncome->AddPay(std::move(copy));
      } else {
        for (auto [child, amount] : {std::pair{DivIncome, dividends}, std::pair{Interest, interest},
                                     std::pair{CG, gainsTotal}})
          if (child) {
            TPay* q = child->PayByYearEx(Y);
            GmCopyPayers(q, P);
            q->SetNomVal(amount);
          }
      }
      // Read after the last share adjustment of the year, so that deposits and withdrawals are in
      // the cost base.
      if (ACB) {
        std::string text;
        ACB->PayByYearEx(Y)->SetNomVal(GetACB(text));
      }
      // Transfer and CalcEstate take the final value from the ownership years, so each must
      // receive its market value here.
      P->SetNomVal(mv->NomVal());
    }
  // Transfer must run before CalcEstate, which sets the last ownership year to 0 when it succeeds;
  // the other way round there would be nothing to pass on.
  Transfer();
  CalcEstate(false);
  // Years before the start stay in place, with their allocations, but are disabled.
  for (TFinItem* c : {MarketValue, BenefitGuarantee})
    if (c && c->Pays())
      for (TPay* p : *c->Pays())
        if (p->Year() < S) p->SetEnabled(false);
}

bool TGMWP::CalcEstate(bool) {
  bool result = false;
  if (!md) return false;
  // The estate calculation belongs to TOwned, so a temporary one with the same entry and item id
  // borrows the children and settings for the call.
  std::unique_ptr<TFinItem> made = ItemClassOf(icl::TOwned)->Create(oEntry, ItemID(), md);
  auto* holder = ItemAs<TOwned>(made.get());
  if (!holder) return false;
  {
    // Must exist before the first child moves: its destruction at the end of this block brings the
    // children back, and the holder may be destroyed only after that.
    TLentChildren lent(this, holder);
    while (Children.Count() > 0) holder->AdoptChild(ExtractChild(Children.Get(0)));
    holder->SpecProps().Assign(*lSpecProps);
    holder->DecodeSpecProps();
    holder->AfterLoaded();
    // Set after the holder's own AfterLoaded, so that this product's bindings are the ones used.
    holder->Ownership = Ownership;
    holder->Beneficiaries = Beneficiaries;
    holder->Beneficiaries1 = Beneficiaries1;
    result = holder->CalcEstate(nullptr, -1);
  }
  // The children are back: bind them again, the holder goes.
  made.reset();
  if (SellEst) SellEst->ClearPays();
  // On success the last year's value moves from ownership to the estate child. The clone is taken
  // before the zeroing, or it would carry 0.
  if (result && Ownership && Ownership->Pays() && !Ownership->Pays()->Empty()) {
    TPay* last = Ownership->Pays()->Last();
    if (SellEst) SellEst->AddPay(last->Clone());
    last->SetNomVal(0);
  }
  return result;
}

// ---- successors and transfer ----

void TGMWP::SuccPplToBenef() {
  if (!Ownership || !md) return;
  Ownership->ClearBenefsX();
  TBenefList list;
  const TPay* first = MarketValue && MarketValue->Pays() && !MarketValue->Pays()->Empty()
                          ? MarketValue->Pays()->Get(0) : nullptr;
  // Owns the records while the list below only points at them; both are needed just until the text
  // is made.
  std::vector<std::unique_ptr<TBenef>> made;
  if (first && first->Count() > 0) {
    auto* owner = dynamic_cast<TParticipant*>(first->Get(0)->Party);
    TSharesList succ;
    const bool toFirst = lSpecProps->Values("TC_CH") == "1";
    if (!toFirst) {
      succ.SetAsString(lSpecProps->Values("SUCCPPL"), md->Participants);
    } else if (TParticipant* p1 = md->Participants.FindByID(1)) {
      // With "TC_CH" set, the stored successors are ignored and the participant with ID 1 takes
      // 100 percent.
      succ.AddShare(p1, 100);
    }
    AddSuccessorRecords(md, owner, succ, lSpecProps->Values("SUCCPPLC"), made);
  }
  for (auto& b : made) list.Add(b.get());
  const std::string text = TFinItem::BenefsToStrX(&list);
  // The records travel as text: it is stored in the child's settings and parsed back by
  // StrToBenefs, so no pointer to the local records survives this method.
  Ownership->SpecProps().SetValue("Benef", text);
  Ownership->StrToBenefs(false, false);
  if (MarketValue) {
    MarketValue->SpecProps().SetValue("Benef", text);
    MarketValue->StrToBenefs(false, false);
  }
}

// Collects the items belonging to the entries listed in "TransEntries", each with the ID of its
// first owner. The stored pointers are borrowed, so the list is reloaded before a transfer or a
// change of successors.
void TGMWP::LoadTransItems() {
  TransItems.clear();
  if (!md) return;
  std::string rest = lSpecProps->Values("TransEntries");
  while (!rest.empty()) {
    const std::int32_t id = StrToIntDef(ExtractToken(rest, ","), 0);
    if (id == 0) continue;
    std::function<void(TFinItem*)> collect = [&](TFinItem* it) {
      // Returning here also skips everything beneath this product or an excluded item.
      if (!it || it == this || it->isExclude()) return;
      if (it->Entry() && it->Entry()->EntryID == id) {
        const TSharesList* owners = TFinItem::FindItemOwners(it);
        if (owners && owners->Count() > 0 && owners->Get(0)->Party)
          TransItems.push_back({std::to_string(owners->Get(0)->Party->ID), it});
        // Items beneath a match are not searched, even when the match has no owner and was not
        // stored.
        return;
      }
      for (TFinItem* c : it->Children) collect(c);
    };
    md->ForEachItem([&](TFinItem* top) {
      // The walk starts at items without a parent, because collect goes down to the children
      // itself and a nested start would list them twice.
      if (!top->Parent()) collect(top);
    });
  }
}

// Finds the item that receives a type 2 successor's transfer: first the one named by entry and
// item id in the stored text, otherwise the first candidate owned by that party. The fallback has
// a side effect, as it saves the link it found. Null when the party is not a type 2 successor or
// nothing fits.
TFinItem* TGMWP::FindTransItem(const TParty* Party) {
  if (!Party || !md) return nullptr;
  TSharesList succ;
  succ.SetAsString(lSpecProps->Values("SUCCPPL"), md->Participants);
  TPayer* rec = succ.FindByPartyID(Party->ID);
  if (!rec || GmType(rec->Props) != 2) return nullptr;
  const std::int32_t entryID = StrToIntDef(GetNthToken(rec->Props, "*", 3), -1);
  const std::int32_t itemID = StrToIntDef(GetNthToken(rec->Props, "*", 4), -1);
  for (const TTransItem& t : TransItems) {
    TFinItem* it = t.Item;
    if (it && it->ItemID() == itemID && it->Entry() && it->Entry()->EntryID == entryID) return it;
  }
  for (const TTransItem& t : TransItems)
    if (t.OwnerID == std::to_string(Party->ID)) {
      // Copied out before SetSuccPpl, which reloads TransItems and leaves t dangling; the loop
      // must end right after.
      TFinItem* it = t.Item;
      rec->Props = "*2*" + std::to_string(it->Entry() ? it->Entry()->EntryID : 0) + "*" + std::to_string(it->ItemID());
      // SetSuccPpl erases the contingent text when given null, so the present one is passed back
      // in.
      const std::string cont = lSpecProps->Values("SUCCPPLC");
      SetSuccPpl(succ.GetAsString(), cont.empty() ? nullptr : &cont);
      return it;
    }
  return nullptr;
}

// Takes back what this product added to the item's years, leaving other amounts alone: a year of
// 30000 with the line "948,3=12000" drops to 18000. Returns whether a line was found, which tells
// SetSuccPpl to reproject the item.
bool TGMWP::ClearTransPayVal(TFinItem* Item) const {
  if (!Item || !Item->Pays()) return false;
  const std::string key = TransKey();
  bool removed = false;
  // Backwards, since years may be deleted on the way.
  for (int i = Item->Pays()->Count() - 1; i >= 0; --i) {
    TPay* p = Item->Pays()->Get(i);
    TStringList lines;
    lines.SetText(p->Props());
    const int at = lines.IndexOfName(key);
    if (at < 0) continue;
    const double v = StrToFloatDefDot(lines.ValueFromIndex(at), 0);
    p->SetNomVal(p->NomVal() - (std::isfinite(v) ? v : 0));
    lines.Delete(at);
    p->SetProps(lines.Count() > 0 ? lines.Text() : std::string());
    removed = true;
    // A year is deleted only when no other product has a line in it and no value remains.
    if (p->Props().empty() && p->Val() == 0) Item->DeletePay(i);
  }
  return removed;
}

void TGMWP::ProjectTransferItem(TFinItem* Item) {
  if (!Item || !md) return;
  // Two products may name each other: the second reprojection within one run stops here.
  if (md->DoingGMWPTransfer.Act) return;
  md->DoingGMWPTransfer.Act = true;
  // Clears the flag on every way out, including an exception; left set, it would block later
  // reprojections in this model.
  struct Reset {
    TModelData* m;
    ~Reset() { m->DoingGMWPTransfer.Act = false; }
  } reset{md};
  if (auto* g = ItemAs<TGMWP>(Item)) g->ApplyRate();
  else if (auto* p = ItemAs<TPortfolio>(Item)) p->CalcRates(true);
  Item->NotifyEdit();
  Item->FinishEdit();
  if (auto* g = ItemAs<TGMWP>(Item); g && g->TransIn) {
    g->TransIn->NotifyEdit();
    g->TransIn->FinishEdit();
  } else if (auto* p = ItemAs<TPortfolio>(Item); p && p->TransIn) {
    p->TransIn->NotifyEdit();
    p->TransIn->FinishEdit();
  }
}

// The incoming transfer child of either kind of receiving item, null for other kinds.
static TFinItem* GmTransInOf(TFinItem* Item) {
  if (auto* g = ItemAs<TGMWP>(Item)) return g->TransIn;
  if (auto* p = ItemAs<TPortfolio>(Item)) return p->TransIn;
  return nullptr;
}

void TGMWP::SetSuccPpl(const std::string& Succ, const std::string* SuccC) {
  LoadTransItems();
  // A copy is walked because LoadTransItems clears the member list.
  const std::vector<TTransItem> items = TransItems;
  // Amounts sent under the old successors are withdrawn before the new text is stored, so a
  // dropped successor does not keep its transfer.
  for (const TTransItem& t : items)
    if (ClearTransPayVal(GmTransInOf(t.Item))) ProjectTransferItem(t.Item);
  lSpecProps->SetValue("SUCCPPL", Succ);
  lSpecProps->SetValue("SUCCPPLC", SuccC ? *SuccC : std::string());
  SuccPplToBenef();
}

void TGMWP::Transfer() {
  // Zeroes the lump sums, including those posted by the yearly loop, before the early returns; the
  // benefits are posted anew below for the year after the last.
  if (LumpSumm && LumpSumm->Pays())
    for (TPay* p : *LumpSumm->Pays()) p->SetNomVal(0);
  if (lSpecProps->Values("TC_CH") == "1" || !Ownership || !Ownership->Pays() || Ownership->Pays()->Empty()) return;
  LoadTransItems();
  TPay* P = Ownership->Pays()->Last();
  const TBenef* rec = GmSuccessorRecord(Ownership);
  if (!rec) return;
  // Linking a transfer item rewrites the successors and rebuilds the records: work on a copy.
  struct TSucc {
    TParty* Party;
    double Share;
    std::string Props;
  };
  std::vector<TSucc> succs;
  for (int s = 0; s < rec->Count(); ++s) {
    const TPayer* r = rec->Get(s);
    succs.push_back({r->Party, r->Share, r->Props});
  }
  const std::int32_t Y = P->Year();
  // Year and value are read once, before linking or reprojecting other items can change anything.
  const double value = P->Val();
  for (const TSucc& sc : succs) {
    const TSucc* succ = &sc;
    // Rounded to whole units: 33.3 percent of 250000 passes on 83250.
    const double amount = RoundToDecimals(value * succ->Share / 100, 0);
    const int type = GmType(succ->Props);
    if (type == 2) {
      TFinItem* T = FindTransItem(succ->Party);
      TFinItem* tin = GmTransInOf(T);
      if (!tin) continue;
      // Removes this product's previous amount so that repeated projections do not add up. It may
      // delete the year, so the lookup must follow it.
      ClearTransPayVal(tin);
      TPay* tp = tin->PayByYear(Y + 1);
      if (!tp) {
        tp = tin->PayByYearEx(Y + 1);
        tp->SetNode(true);
        tp->GraphType = 1;
      }
      // Added to what is there, as other sources may share the year; the line stored below records
      // this product's part so that it can be taken back.
      tp->SetNomVal(tp->NomVal() + amount);
      TStringList lines;
      lines.SetText(tp->Props());
      lines.SetValue(TransKey(), FloatToStrDot(amount));
      tp->SetProps(lines.Text());
      // A newly made receiving product gets this product's income of the last year in all its
      // income years, once: clearing the mark keeps later projections from overwriting edits.
      if (T->SpecProps().Values("IsNew") == "TRUE" && GrossIncome)
        if (const TPay* gp = GrossIncome->PayByYear(Y)) {
          T->SpecProps().SetValue("IsNew", "");
          if (auto* g = ItemAs<TGMWP>(T); g && g->GrossIncome && g->GrossIncome->Pays())
            for (TPay* q : *g->GrossIncome->Pays()) q->SetNomVal(gp->NomVal());
        }
      // While a needs calculation runs for this owner, the amount is stored but the receiving item
      // is not reprojected.
      const bool needs = md && md->DoingXNeeds.Act && FindOwner() && md->DoingXNeeds.PartyID == FindOwner()->ID;
      if (!needs) ProjectTransferItem(T);
    } else if (type == 0 || type == 3 || type == 4) {
      // The death benefit: the larger of the value and the guarantee of the last year.
      const double guarantee = BenefitGuarantee ? BenefitGuarantee->NomValByYear(Y) : 0;
      // With a value of 80000, a guarantee of 100000 and a share of 50, the benefit is 50000. Type
      // 1 gets nothing here, since its income continues through the yearly loop.
      const double benefit = RoundToDecimals(std::max(value, guarantee) * succ->Share / 100, 0);
      if (LumpSumm) LumpSumm->PayByYearEx(Y + 1)->AddPartyAbsNomVal(succ->Party, false, benefit);
    }
  }
}

}  // namespace zq
