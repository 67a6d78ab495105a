// The tax-free savings account's room: the yearly limit shared by a person's accounts, the unused
// room carried from year to year and given back by withdrawals, and the contributions it caps.
#include <algorithm>
#include <cmath>
#include <map>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnLoans.h"
#include "items/plans/ZQFnTFSA.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

// Nearest at one decimal, exact halves to even.
double TrRound1(double v) { return std::nearbyint(v * 10) / 10; }

// The pay of the year; a new one paid by Payer at 100 % when missing (nil without the item).
TPay* TrPayOrNew(TFinItem* Item, std::int32_t Year, TParty* Payer) {
  // The result is nil only when Item is nil or has no pay list. Otherwise the caller gets a pay it
  // can write to, old or new.
  if (!Item || !Item->Pays()) return nullptr;
  if (TPay* p = Item->PayByYear(Year)) return p;
  auto np = std::make_unique<TPay>(Year);
  if (Payer) np->AddShare(Payer, 100);
  // The plain pointer is taken before the move, because the item owns the pay from AddPay on.
  TPay* raw = np.get();
  Item->AddPay(std::move(np));
  return raw;
}

// A missing item and a year without a pay both read as 0, so callers can add up without testing.
// TrVal follows the same rule but reads Val() instead of the nominal value.
double TrNom(const TFinItem* Item, std::int32_t Year) {
  const TPay* p = Item ? Item->PayByYear(Year) : nullptr;
  return p ? p->NomVal() : 0;
}

double TrVal(const TFinItem* Item, std::int32_t Year) {
  const TPay* p = Item ? Item->PayByYear(Year) : nullptr;
  return p ? p->Val() : 0;
}

// The party's part of the pay of the year (the pay's nominal value times the party's share).
double TrPart(const TFinItem* Item, std::int32_t Year, const TParty* Party) {
  const TPay* p = Item && Party ? Item->PayByYear(Year) : nullptr;
  return p ? p->NomVal() * p->ShareVal(Party->ID) / 100 : 0;
}

// Either of the two flags is enough, and an item that is no TRetPlanCon counts as not maximised.
bool TrMaximized(TFinItem* Con) {
  auto* c = ItemAs<TRetPlanCon>(Con);
  return c && (c->isMaximized || c->isMaximizedProp);
}

}  // namespace

// Reads the text CheckTFSALimit writes: records of item ID, party ID and amount, split by
// semicolons. "12,2,5000;15,2,1500" gives two records. A record without exactly three readable
// fields is skipped and the reading goes on with the next.
std::vector<TTFSALimitRec> ReadTFSALimitProps(const std::string& Props) {
  std::vector<TTFSALimitRec> out;
  std::size_t at = 0;
  while (at <= Props.size()) {
    std::size_t end = Props.find(';', at);
    if (end == std::string::npos) end = Props.size();
    const std::vector<std::string> f = SplitComma(Props.substr(at, end - at));
    // After the last record end equals the text's size, so this step puts at beyond it and ends
    // the loop.
    at = end + 1;
    TTFSALimitRec r;
    double amount = 0;
    if (f.size() == 3 && TryStrToInt(f[0], r.ItemID) && TryStrToInt(f[1], r.PartyID) &&
        TryStrToFloat(f[2], amount, DotFormatSettings) && std::isfinite(amount)) {
      r.Amount = amount;
      out.push_back(r);
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// The limit

void TTFSA::CheckTFSALimit() {
  // Builds the limit item anew: one pay per year from the current year to the account's end, at
  // most 200 years on. The nominal value is one person's limit, and Props notes what each
  // contribution item of the party takes from it.
  if (!TFSALimit || !md) return;
  TFSALimit->ClearPays();
  const std::int32_t party = GetPartyId();
  TFinItemList contribs;
  md->FindByEntryIDOwned(&contribs, {kContribEntryID}, party, false);
  const std::int32_t last = std::min<std::int32_t>(YearOf(dtEnd()), CurYear + 200);
  for (std::int32_t y = CurYear; y <= last; ++y) {
    auto p = std::make_unique<TPay>(y);
    p->SetNomVal(RoundTo500(md->InflateTaxValue(zq::TFSALimit, y)));
    for (int i = 0; i < md->Participants.Count(); ++i) {
      TParticipant* q = md->Participants.Get(i);
      // Each participant gets 100 rather than a split, because the limit applies per person: with
      // 7000 and two participants, each share gives 7000.
      if (q && q->ID > 1 && !q->BeingDeleted) p->AddShare(q, 100);
    }
    std::string props;
    // The account's own contribution item is listed too. LimitLeftForParty leaves it out by its
    // item ID when it reads the text back.
    for (TFinItem* c : contribs) {
      if (!props.empty()) props += ";";
      props += std::to_string(c->ItemID()) + "," + std::to_string(party) + "," +
               FloatToStrDot(std::trunc(TrVal(c, y)));
    }
    p->SetProps(props);
    TFSALimit->AddPay(std::move(p));
  }
}

// The party's limit of the year less what the other contribution items took. With 7000 and others
// of 5000 and 1500, both modes give 500. They part when the limit itself is negative: ClampEach
// lifts it to 0 at the first record, the other mode leaves it negative.
double TTFSA::LimitLeftForParty(std::int32_t Year, std::int32_t PartyID, bool ClampEach) {
  const TPay* p = TFSALimit ? TFSALimit->PayByYear(Year) : nullptr;
  if (!p) return 0;
  double L = p->NomVal() * p->ShareVal(PartyID) / 100;
  const std::int32_t own = TFSAContrib ? TFSAContrib->ItemID() : -1;
  double others = 0;
  for (const TTFSALimitRec& r : ReadTFSALimitProps(p->Props()))
    if (r.PartyID == PartyID && r.ItemID != own) {
      if (ClampEach) L = MaxZero(L - r.Amount);
      else others += r.Amount;
    }
  // The deduction is capped at the limit, so others of 8000 against 7000 leave 0 and not -1000.
  return ClampEach ? L : L - std::min(others, MaxZero(L));
}

double TTFSA::GetNOAUnusedContributionRoom(TParticipant* Party, TTFSA* TFSA) {
  // Only room entered by the user's override counts as a starting amount; in the other case the
  // start is 0 and the room comes from the yearly limits alone.
  if (!Party || Party->GetTaxVal(TAX_TFSAOVERRIDE) != 1) return 0;
  const double part = TFSA ? TrPart(TFSA->TFSALimit, CurYear, Party) : 0;
  // The current year's limit is taken off because the callers' year loops add it again. With 20000
  // entered and a limit of 7000, the start is 13000, and the current year brings it back to 20000.
  return Party->GetTaxVal(TAX_UNUSEDTFSA) - part;
}

std::int32_t TTFSA::CalcLastContributionYear() {
  TParticipant* c = FindContributor();
  return c ? c->LifeExpYear() : YearOf(ToFinDate(CurDate));
}

// This plan has one last year for all kinds of contribution. CalcCon works with the fourth value.
void TTFSA::CalcLastConYears(std::int32_t& EmpYear, std::int32_t& OwnPcntYear, std::int32_t& OwnDMaxYear,
                             std::int32_t& OwnDDefYear) {
  EmpYear = OwnPcntYear = OwnDMaxYear = OwnDDefYear = CalcLastContributionYear();
}

std::int32_t TTFSA::GetMaxConYearForMaximazed() {
  TParticipant* c = FindContributor();
  if (!c || !md) return CurYear;
  // A QPLastYear property takes precedence, and text that is no number falls back to the party's
  // last income year.
  if (lSpecProps->IndexOfName("QPLastYear") >= 0)
    return StrToIntDef(lSpecProps->Values("QPLastYear"), md->PartyIncomeLastYear(c->ID));
  return md->PartyIncomeLastYear(c->ID);
}

// Walks from the current year to Year, adding the limit the other accounts leave and taking off
// own contributions. It reads the limit pays as they stand, so CheckTFSALimit must have filled
// them before.
double TTFSA::GetMaxTransIntoForYear(std::int32_t Year) {
  TParticipant* party = md ? md->GetParticipantByID(GetPartyId()) : nullptr;
  if (!party) return 0;
  double result = GetNOAUnusedContributionRoom(party, this);
  if (Year < CurYear) return result;
  const std::int32_t to = std::min<std::int32_t>(Year, CurYear + 200);
  for (std::int32_t y = CurYear; y <= to; ++y) {
    result += LimitLeftForParty(y, party->ID, true) - TrNom(YourConD, y);
    // Transfers of earlier years use up room, but the asked year's own transfer is not taken off,
    // since the result is the most that transfer may be.
    if (y < Year) result = MaxZero(result - TrNom(TransIn, y));
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// The contributions of each year

void TTFSA::CalcCon(TIndDblList& Contribs) {
  // 1. The plan's own contribution step, then the room decides.
  lSpecProps->SetValue("NOLIMIT", "1");
  // The amounts of this step are not kept: the pays go to 0 and Contribs is emptied below, so that
  // just the amounts the room allows are booked in the year loop.
  TDCP::CalcCon(Contribs);
  for (TFinItem* c : {Contrib, TFSAContrib})
    if (c)
      for (TPay* p : *c->Pays()) p->SetNomVal(0);
  Contribs.Clear();
  // 2. Who contributes and what shares the room.
  TParticipant* contributor = FindContributor();
  if (!md) return;
  TFinItemList accounts;
  md->FindByClassOwned(&accounts, {ItemClassOf(icl::TTFSA)}, GetPartyId(), false);
  TFinItemList loans;
  for (TFinItem* c : Children) FindMortgage(c, loans);
  TFinItem* espp = FindESPP();
  // Must run before the year loop, which reads its limits through LimitLeftForParty.
  CheckTFSALimit();
  const bool entered = contributor && contributor->GetTaxVal(TAX_TFSAOVERRIDE) == 1;
  // 3. The years.
  const bool ownPays = YourConD && !YourConD->Pays()->Empty();
  const bool unusedPays = ContribUnusedLimit && !ContribUnusedLimit->Pays()->Empty();
  std::int32_t F = ownPays || unusedPays ? kFirstYear : CurYear;
  // T starts one year before F, so without pays or maximising to extend it the loop below does not
  // run.
  std::int32_t T = F - 1;
  if (ownPays) T = std::max(T, YourConD->GetLastPayYear());
  if (unusedPays) T = std::max(T, ContribUnusedLimit->GetLastPayYear());
  const std::int32_t S = ownPays ? YourConD->Pays()->Get(0)->Year() : F;
  std::int32_t emp = 0, pcnt = 0, dMax = 0, lastCon = 0;
  CalcLastConYears(emp, pcnt, dMax, lastCon);
  for (TFinItem* c : {YourConD, ContribUnusedLimit}) {
    if (!c) continue;
    // An item that ends too late is shortened as a whole; one that ends in time only has its pays
    // after the last contribution year switched off.
    if (YearOf(c->dtEnd()) > lastCon) c->ShiftDate(c->dtStart(), EncodeDate(lastCon, 1, 1), nullptr, true);
    else
      for (TPay* p : *c->Pays())
        if (p->Year() > lastCon) p->SetEnabled(false);
  }
  // 4. Maximised own contributions fill the limit from this year on.
  const bool maximized = TrMaximized(YourConD);
  // M keeps the last maximised year, because T may grow further for the unused-room contributions.
  // Years after M are not filled up to the limit.
  std::int32_t M = T;
  if (maximized) {
    F = CurYear;
    T = md->isQuickPlan ? GetMaxConYearForMaximazed() : lastCon;
    M = T;
    if (!YourConD->Pays()->Empty()) {
      YourConD->ShiftDate(EncodeDate(F, 1, 1), EncodeDate(std::max(T, F), 1, 1), nullptr, true);
    } else {
      TrPayOrNew(YourConD, F, contributor);
      YourConD->CreateDefPays(F);
    }
  }
  // 5.
  if (ContribUnusedLimit) T = std::max(T, YearOf(ContribUnusedLimit->dtEnd()));
  // Bounds the year loop whatever end dates the items carry.
  T = std::min(T, F + 300);
  // 6. The room the person starts with.
  if (contributor && !entered) contributor->SetTaxVal(TAX_UNUSEDTFSA, 0);
  // R is the running room, carried from year to year through all of step 7. It starts at 0 unless
  // the room was entered.
  double R = GetNOAUnusedContributionRoom(contributor, this);
  TFinItem* transSource = FindTransInFinItem();
  const bool fromTFSA = transSource && transSource->ItemClass() && transSource->ItemClass()->InheritsFrom(ClassInfo());
  const std::int32_t pid = contributor ? contributor->ID : 0;
  // 7. Year by year.
  for (std::int32_t y = F; y <= T; ++y) {
    // 7.1 The limit the other accounts leave.
    double L = contributor ? LimitLeftForParty(y, pid, false) : 0;
    // 7.2 The own and the share-plan amounts.
    TPay* own = YourConD ? YourConD->PayByYear(y) : nullptr;
    if (!own && maximized && y <= M && y >= CurYear) own = TrPayOrNew(YourConD, y, contributor);
    double A = own ? own->NomVal() : 0;
    // A maximised year takes the whole limit the other accounts leave, whatever amount the pay
    // held.
    if (maximized && y <= M && own) A = L;
    double E = 0;
    if (espp && EmpContrib) {
      E = TrNom(EmpContrib, y);
      // The pay is removed once read, since 7.4 hands the possibly reduced amount to AddConPay for
      // EmpContrib.
      EmpContrib->DeletePayByYear(y);
    }
    // 7.3 Above the limit both are cut in proportion.
    if (A + E != 0 && A + E > L) {
      // With L 6000, A 5000 and E 3000, k is 0.75 and the amounts become 3750 and 2250. A negative
      // limit gives k 0, so both drop out.
      const double k = MaxZero(L) / (A + E);
      A = TrRound1(A * k);
      E = TrRound1(E * k);
    }
    // 7.4 The payers book their shares.
    if (own) {
      const int n = own->Count();
      for (int i = 0; i < n; ++i) {
        auto* payer = dynamic_cast<TParticipant*>(own->Get(i)->Party);
        const double share = own->Get(i)->Share;
        AddConPay(payer, y, 12, false, TaxContrib, Contrib, Contribs, YourConD, share * A / 100);
        AddConPay(payer, y, 12, false, EmpContrib, nullptr, Contribs, YourConD, share * E / 100);
      }
      // The reduced amount goes back into the own pay. UpdateForUnusedLimit compares nominal
      // values before and after a projection to find such cuts.
      if (own->NomVal() != MaxZero(A)) own->SetNomVal(MaxZero(A));
      if (own->NomVal() < 0) own->SetNomVal(0);
    }
    // 7.5 What was contributed, rounded.
    if (TFSAContrib && (own || A + E != 0)) {
      TPay* c = TrPayOrNew(TFSAContrib, y, contributor);
      // A pay that was already there may have no payer, and then the contributor takes all of it.
      if (c->Count() == 0 && contributor) c->AddShare(contributor, 100);
      c->SetNomVal(std::nearbyint(A + E));
    }
    // 7.6 The room left, given back what the person's accounts withdrew the year before.
    if (!entered || y >= std::max<std::int32_t>(S, CurYear)) L -= A;
    // Withdrawals count for all the person's accounts, not just this one, and come back a year
    // late: 3000 withdrawn in one year adds 3000 to the room of the next.
    double withdrawn = 0;
    for (TFinItem* a : accounts)
      if (auto* t = ItemAs<TTFSA>(a)) withdrawn += TrVal(t->DCPWD, y - 1);
    R += L + withdrawn;
    // 7.7 A transfer in from another kind of plan uses room.
    if (TransIn && y >= CurYear)
      if (TPay* in = TransIn->PayByYear(y)) {
        const std::int32_t from = StrToIntDef(Trim(GetNthToken(in->Props(), ",", 1)), 0);
        // A transfer uses no room if either its Props name the account's own entry kind or the
        // source item is of this class. Unreadable Props give 0 and so count as another kind.
        if (from != kTFSAEntryID && !fromTFSA) {
          // With room of 4000, a transfer of 10000 is cut to 4000 and leaves 0.
          in->SetNomVal(std::min(in->NomVal(), MaxZero(R)));
          R = MaxZero(R - in->NomVal());
        }
      }
    // 7.8 Loans into the account.
    if (y >= CurYear)
      for (TFinItem* l : loans) {
        auto* loan = ItemAs<TMortgage>(l);
        if (!loan || TrVal(loan->Income, y) <= 0) continue;
        double amount = TrVal(loan->Income, y);
        if (TLoanProps* terms = loan->GetLoanProps(); terms && terms->LoanValue > R) {
          // The loan is recalculated straight after its value is lowered, so that its own figures
          // follow the smaller amount.
          terms->LoanValue = MaxZero(R);
          loan->CalcAll();
          amount = terms->LoanValue;
        }
        // R can fall below 0 here, as a loan without terms is not cut. The later steps therefore
        // take MaxZero(R).
        R -= amount;
      }
    // 7.9 Contributions of unused room.
    if (ContribUnusedLimit && y >= CurYear)
      if (TPay* u = ContribUnusedLimit->PayByYear(y)) {
        auto* first = u->Count() > 0 ? dynamic_cast<TParticipant*>(u->Get(0)->Party) : nullptr;
        // During automatic withdrawals the pay goes back to its manual value when neither switch
        // is on for the first payer, before the room is applied.
        if (md->DoingAutoWD.Act && first && !ContribChecked(first->ID) && !OverAutoWDChecked(first, y))
          u->SetNomVal(u->ManualVal);
        // This cut is what limits automatic contributions: SetAutoContrib raises the pay freely
        // and then looks at what remains.
        u->SetNomVal(std::min(u->NomVal(), MaxZero(R)));
        R = MaxZero(R - u->NomVal());
        for (int i = 0; i < u->Count(); ++i)
          AddConPay(dynamic_cast<TParticipant*>(u->Get(i)->Party), y, 12, false, TaxContrib, Contrib, Contribs,
                    ContribUnusedLimit, u->Get(i)->Share * u->NomVal() / 100);
      }
    // 7.10 The room at the end of the year.
    YearEndUnusedContributionsLimit->PutVal(y, R);
    // Without entered room the stored figure is rewritten each year up to the later of the current
    // year and S, so the last of these years stays.
    if (contributor && (y <= CurYear || y <= S) && !entered) contributor->SetTaxVal(TAX_UNUSEDTFSA, R);
  }
  // 8. Maximised contributions keep only the years that contribute.
  if (maximized) {
    bool anyPositive = false;
    for (TPay* p : *YourConD->Pays())
      if (p->NomVal() > 0) anyPositive = true;
    // If no year contributes, all pays stay enabled; without this test the item would lose every
    // one of them.
    if (anyPositive)
      for (TPay* p : *YourConD->Pays())
        if (p->NomVal() == 0) p->SetEnabled(false);
    if (md->isQuickPlan) YourConD->ShiftDate(YourConD->dtStart(), EncodeDate(lastCon, 1, 1), nullptr, true);
    MarkPayNodes(YourConD);
  }
}

// Moves what the limit cuts from the own contributions into the unused-room ones. The nominal
// values are noted, the account is projected, and each shortfall goes to the same year: 8000 noted
// and 6500 left moves 1500.
void TTFSA::UpdateForUnusedLimit() {
  if (!YourConD) return;
  std::map<std::int32_t, double> noted;
  for (TPay* p : *YourConD->Pays()) noted[p->Year()] = p->NomVal();
  if (TFSALimit) TFSALimit->SetValue(0);
  ApplyRate();
  if (ContribUnusedLimit)
    for (TPay* p : *YourConD->Pays()) {
      const auto it = noted.find(p->Year());
      if (it == noted.end() || p->NomVal() >= it->second) continue;
      const double cut = it->second - p->NomVal();
      if (TPay* u = ContribUnusedLimit->PayByYear(p->Year())) {
        u->SetNomVal(u->NomVal() + cut);
        u->SetNode(true);
        continue;
      }
      // The copy starts from the own pay, and only its amount and node flag are changed.
      auto copy = p->Clone();
      copy->SetNomVal(cut);
      copy->SetNode(true);
      ContribUnusedLimit->AddPay(std::move(copy));
    }
  // The second projection takes in the amounts just moved.
  ApplyRate();
}

// Tries an automatic contribution and returns what it used. The AUTOC mark is set before the early
// exits and tells ClearAutoContrib that there may be something to remove.
double TTFSA::SetAutoContrib(std::int32_t Year, TParty* Party, bool FromOverWD, double Value) {
  lSpecProps->SetValue("AUTOC", "1");
  if (!ContribUnusedLimit || YearOf(ContribUnusedLimit->dtEnd()) < Year) return 0;
  if (Value <= 0 || YearEndUnusedContributionsLimit->GetVal(Year) <= 0) return 0;
  TPay* u = ContribUnusedLimit->PayByYear(Year);
  if (!u) {
    u = TrPayOrNew(ContribUnusedLimit, Year, Party);
    u->SetNode(true);
  }
  const double before = u->NomVal();
  u->AddAbsNomVal(Party, Value);
  TFinItem* fee = FindManagementFeeChild();
  const double feeBefore = TrVal(fee, Year);
  ApplyRate();
  // The pay is looked up again because the projection may have changed it. With 1000 before, 5000
  // added and 3000 left, 2000 was accepted.
  const TPay* after = ContribUnusedLimit->PayByYear(Year);
  const double accepted = after ? after->NomVal() - before : 0;
  const double feeAfter = TrVal(fee, Year);
  if (OverAutoWDContrib && FromOverWD && accepted > 0)
    TrPayOrNew(OverAutoWDContrib, Year, Party)->AddAbsNomVal(Party, accepted);
  // A rise in the management fee counts as used too: 2000 accepted and a fee going from 100 to 130
  // return 2030.
  return MaxZero(accepted) + MaxZero(feeAfter - feeBefore);
}

void TTFSA::ClearAutoContrib() {
  const std::int32_t party = GetPartyId();
  const bool checked = ContribChecked(party);
  // The account is projected again only if the party's switch is on or an automatic contribution
  // was marked. The mark stays while the switch is on.
  if (checked || lSpecProps->Values("AUTOC") == "1") {
    if (ContribUnusedLimit) ContribUnusedLimit->ClearPays();
    ApplyRate();
  }
  if (OverAutoWDContrib) OverAutoWDContrib->ClearPays();
  if (!checked) lSpecProps->SetValue("AUTOC", "");
}

}  // namespace zq
