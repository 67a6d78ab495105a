// The contribution room of a retirement savings plan: the contributor's room copied from the
// balance, the other plans' contributions taken off it, the own and employer contributions fitted
// into what is left, the unused room carried forward and the type-coded yearly totals.
#include <algorithm>
#include <cmath>
#include <functional>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnLoans.h"
#include "items/plans/ZQFnRRSP.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQStrings.h"

namespace zq {

namespace {

double RrRound1(double v) { return RoundToDecimals(v, 1); }

// The share (percent) of the party in a pay; 0 when it pays nothing.
double RrShare(const TPay* Pay, const TParty* Party) {
  if (!Pay || !Party) return 0;
  for (int i = 0; i < Pay->Count(); ++i)
    if (Pay->Get(i)->Party == Party) return Pay->Get(i)->Share;
  return 0;
}

// The enabled pay of the year; nil when missing or disabled.
TPay* RrPay(const TFinItem* Child, std::int32_t Year) {
  TPay* p = Child ? Child->PayByYear(Year) : nullptr;
  return p && p->Enabled() ? p : nullptr;
}

// Cuts a contribution child at a year: its end moves to 1 January of the year when the year is
// before its end year, else its pays after the year are disabled.
void RrCut(TFinItem* Child, std::int32_t Year) {
  if (!Child) return;
  if (Year < YearOf(Child->dtEnd())) {
    Child->ShiftDate(Child->dtStart(), EncodeDate(Year, 1, 1), nullptr, false);
    return;
  }
  for (TPay* p : *Child->Pays())
    if (p->Year() > Year) p->SetEnabled(false);
}

// The comma list of account expressions names the account (posted as it is or negated).
bool RrHasAccount(const std::string& Accounts, const std::string& Name) {
  for (const std::string& t : SplitComma(Accounts)) {
    const std::string a = Trim(t);
    if (a == Name || (a.size() == Name.size() + 1 && a[0] == '-' && a.compare(1, std::string::npos, Name) == 0))
      return true;
  }
  return false;
}

bool RrMaximized(const TFinItem* Child) {
  const auto* c = ItemAs<TRetPlanCon>(Child);
  return c && c->isMaximized;
}

// Swaps a temporary balance in for the model's and puts the model's back on every path.
class TTempBalance {
public:
  explicit TTempBalance(TModelData* md) : fMd(md), fSaved(std::move(md->Balance)) {
    fMd->Balance = TModelData::NewBalance(fMd);
  }
  ~TTempBalance() { fMd->Balance = std::move(fSaved); }
  TTempBalance(const TTempBalance&) = delete;
  TTempBalance& operator=(const TTempBalance&) = delete;

private:
  TModelData* fMd;
  TModelData::TBalancePtr fSaved;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The room entries of a limit pay

std::vector<TRRSPRoomEntry> ReadRRSPRoomEntries(const std::string& Props) {
  std::vector<TRRSPRoomEntry> out;
  std::size_t at = 0;
  while (at <= Props.size()) {
    std::size_t end = Props.find(';', at);
    if (end == std::string::npos) end = Props.size();
    const std::string e = Props.substr(at, end - at);
    at = end + 1;
    if (e.empty()) continue;
    const std::vector<std::string> f = SplitComma(e);
    TRRSPRoomEntry r;
    double amount = 0;
    if (f.size() == 4 && TryStrToInt(f[0], r.Type) && TryStrToInt(f[1], r.ItemID) && TryStrToInt(f[2], r.PartyID) &&
        TryStrToFloat(f[3], amount, DotFormatSettings) && std::isfinite(amount)) {
      r.Amount = amount;
      out.push_back(r);
    }
  }
  return out;
}

std::string WriteRRSPRoomEntries(const std::vector<TRRSPRoomEntry>& Entries) {
  std::string s;
  for (const TRRSPRoomEntry& e : Entries) {
    if (!s.empty()) s += ";";
    s += std::to_string(e.Type) + "," + std::to_string(e.ItemID) + "," + std::to_string(e.PartyID) + "," +
         FloatToStrDot(e.Amount);
  }
  return s;
}

// ---------------------------------------------------------------------------------------------
// The room from the balance

void TRRSP::CheckRRSPLimit() {
  if (!RRSPLimit || !md) return;
  const TModelInfoRec* info = md->PModelInfo();
  const double stamp = info ? info->LastEdit : 0;
  // Built at this edit already (a model without record is always rebuilt).
  if (stamp != 0 && RRSPLimit->Value() == stamp) return;
  std::unique_ptr<TTempBalance> temp;
  if (md->BalanceIsOld() && !md->DoingItemsRecalcOnAutoWD.Act) {
    temp = std::make_unique<TTempBalance>(md);
    md->CalcBaseBalance(-1, false);
    md->CalcPrePfBalance();
    RRSPLimit->SetValue(stamp);
  }
  RRSPLimit->ClearPays();
  const TBalance* b = md->Balance.get();
  const TAccount* limits = b ? b->Find("RRSPLIMIT") : nullptr;
  if (!limits) return;
  const std::int32_t first = YearOf(dtStart()), last = YearOf(dtEnd());
  for (const auto& ad : *limits) {
    const std::int32_t y = ad->Year;
    if (y < first || y > last) continue;
    auto pay = std::make_unique<TPay>(y);
    for (const TAccountVal* v : *ad)
      if (TParticipant* p = md->GetParticipantByID(v->PeopleID)) pay->AddAbsNomVal(p, std::fabs(v->Val()));
    std::vector<TRRSPRoomEntry> entries;
    if (const TAccountDate* booked = b->FindAccountDate("-5419", y)) {
      const TAccountDate* unused = b->FindAccountDate("-8743", y);
      for (int i = 0; i < booked->FICount(); ++i) {
        const TFinItemVal* fv = booked->FinItemVal(i);
        // The unused-room part of that plan's contributions of the year.
        double u = 0;
        TFinItem* item = md->FindByID(fv->FinItemID, true);
        auto* plan = item ? ItemAs<TRRSP>(item->Parent()) : nullptr;
        if (unused && plan && plan->ContribUnusedLimit)
          for (int k = 0; k < unused->FICount(); ++k)
            if (unused->FinItemVal(k)->FinItemID == plan->ContribUnusedLimit->ItemID())
              u += unused->FinItemVal(k)->Val();
        // The type is read from the booked total itself, so that neither a floating remainder
        // nor a difference floored at 0 changes it.
        const TRRSPContribCode code = DecodeRRSPContrib(fv->Val());
        const double whole = code.Amount < 0 ? 0 : std::trunc(std::max(0.0, code.Amount - u));
        entries.push_back({int(code.Type), fv->FinItemID, fv->PeopleID, whole});
      }
    }
    pay->SetProps(WriteRRSPRoomEntries(entries));
    RRSPLimit->AddPay(std::move(pay));
  }
}

// ---------------------------------------------------------------------------------------------
// The yearly contributions within the room

void TRRSP::CalcCon(TIndDblList& Contribs) {
  // 1. The percentage contributions' amounts, then the results start from nothing.
  lSpecProps->SetValue("NOLIMIT", "1");
  TDCP::CalcCon(Contribs);
  lstRRSPUnusedLimit->Clear();
  // The tax part is cleared too: the own contributions are posted into it again below.
  for (TFinItem* c : {Contrib, TaxContrib, EmpContrib, RRSPContrib})
    if (c) c->ClearPays();
  Contribs.Clear();
  // 2. Loans, profit-sharing contributions and the room.
  TParticipant* contributor = FindContributor();
  TIndDblList loans, dsps;
  GetLoansValuesByYear(loans);
  GetDSPSContributions(dsps, contributor ? contributor->ID : -1);
  CheckRRSPLimit();
  // 3. The years, and the children cut at their last years.
  bool any = false;
  std::int32_t first = 0, last = 0;
  auto span = [&](std::int32_t f, std::int32_t l) {
    first = any ? std::min(first, f) : f;
    last = any ? std::max(last, l) : l;
    any = true;
  };
  for (TFinItem* c : {YourCon, YourConD, EmpCon, EmpConD, ContribUnusedLimit})
    if (c && !c->Pays()->Empty()) span(c->Pays()->Get(0)->Year(), c->Pays()->Last()->Year());
  if (!loans.Empty()) span(loans.Items(0)->Ind, loans.Items(loans.Count() - 1)->Ind);
  std::int32_t empY = 0, ownPY = 0, ownDMax = 0, ownDDef = 0;
  CalcLastConYears(empY, ownPY, ownDMax, ownDDef);
  RrCut(EmpCon, empY);
  RrCut(EmpConD, empY);
  RrCut(YourCon, ownPY);
  RrCut(YourConD, ownDMax);
  if (ContribUnusedLimit) {
    std::int32_t y = ownPY;
    if (contributor) y = std::max(y, YearOf(contributor->Birthday()) + 71);
    if (YearOf(ContribUnusedLimit->dtEnd()) < y) ContribUnusedLimit->SetdtEnd(EncodeDate(y, 1, 1));
    else RrCut(ContribUnusedLimit, y);
  }
  // 4. A maximised lump contribution runs to its last year.
  const bool maxLump = RrMaximized(YourConD);
  if (maxLump && !YourConD->Pays()->Empty()) {
    last = std::max(last, ownDMax);
    YourConD->CreateDefPays(any ? first : CurYear);
  }
  if (ContribUnusedLimit) {
    last = any ? std::max(last, YearOf(ContribUnusedLimit->dtEnd())) : YearOf(ContribUnusedLimit->dtEnd());
    any = true;
  }
  // 5. The carried room and the other plans' unused-room contributions.
  double c = contributor ? contributor->GetTaxVal(TAX_UNUSEDRRSP) + contributor->GetTaxVal(TAX_RRSPOVER) : 0;
  TIndDblList manual, automatic;
  GetOtherRRSPUnusedContrib(manual, automatic);
  TFinItem* own = YourCon ? YourCon : YourConD;
  TFinItem* emp = EmpCon ? EmpCon : EmpConD;
  const bool lockedIn = RRSPType == RRSP_LIRA || RRSPType == RRSP_LIRRSP;
  TFinItemList loanItems;
  FindMortgage(this, loanItems);
  // 6. Each year.
  for (std::int32_t y = CurYear; any && y <= last; ++y) {
    // a. The contributor's limit; b. what the contributor's other plans put in.
    const TPay* lp = RRSPLimit ? RRSPLimit->PayByYear(y) : nullptr;
    const double s = lp && contributor ? lp->NomVal() * RrShare(lp, contributor) / 100 : 0;
    double byType[5] = {0, 0, 0, 0, 0};
    if (lp && contributor)
      for (const TRRSPRoomEntry& e : ReadRRSPRoomEntries(lp->Props()))
        if (e.PartyID == contributor->ID && (!RRSPContrib || e.ItemID != RRSPContrib->ItemID()) && e.Type >= 0 &&
            e.Type <= 4)
          byType[e.Type] += e.Amount;
    const double o = lockedIn ? byType[RRSP_LIRA] + byType[RRSP_LIRRSP]
                              : byType[0] + byType[1] + byType[2] + byType[3] + byType[4];
    // c. The room and its negative part.
    double r = s - o;
    const double n = r < 0 ? r : 0;
    r = std::max(r, 0.0);
    // d. The own and employer amounts fitted into the room.
    TPay* ownPay = RrPay(own, y);
    TPay* empPay = RrPay(emp, y);
    double w = 0, e = 0;
    if (ownPay) w = YourCon ? ReadConRates(ownPay->Props()).Amount : ownPay->GetValRated(false);
    if (empPay) e = EmpCon ? ReadConRates(empPay->Props()).Amount : empPay->GetValRated(false);
    if (e != 0 && e > r) e = r;
    if (maxLump && YearOf(YourConD->dtEnd()) >= y) w = r - e;
    if (w + e != 0 && w + e > r) {
      const double k = r / (w + e);
      w = RrRound1(w * k);
      e = RrRound1(e * k);
    }
    const double D = dsps.GetVal(y);
    if (w > r - e - D) w = std::max(0.0, r - e - D);
    // e. Posting, and the fitted amounts written back.
    AddConPay(contributor, y, 12, false, TaxContrib, Contrib, Contribs, own, w);
    AddConPay(contributor, y, 12, false, EmpContrib, nullptr, Contribs, emp, e);
    auto writeBack = [](TFinItem* pcnt, TPay* p, double v) {
      if (!p) return;
      if (pcnt) {
        std::string props = p->Props();
        SetNthToken(props, ",", FloatToStrDot(v), 3);
        p->SetProps(props);
      } else if (p->GetValRated(false) != v) {
        p->SetVal(std::max(v, 0.0));
        if (p->NomVal() < 0) p->SetNomVal(0);
      }
    };
    writeBack(YourCon, ownPay, w);
    writeBack(EmpCon, empPay, e);
    // f. The room left carries forward.
    r = std::max(0.0, r - w - e);
    c = std::max(0.0, c + r + n - manual.GetVal(y));
    // g. The plan's loans take from the carried room.
    double loanAmount = 0;
    for (TFinItem* li : loanItems) {
      auto* m = ItemAs<TMortgage>(li);
      if (!m || !m->Income || m->Income->NomValByYear(y) <= 0) continue;
      double amount = 0;
      if (m->Loans.Count() > 0) {
        TLoanProps* lr = m->Loans.Get(0);
        if (lr->LoanValue > c) {
          lr->LoanValue = std::max(c, 0.0);
          m->CalcAll();
        }
        amount = lr->LoanValue;
      }
      c -= amount;
      loanAmount += amount;
    }
    // h. The unused room of the year, then the other plans' automatic unused-room contributions.
    if (ContribUnusedLimit && YearOf(ContribUnusedLimit->dtEnd()) >= y) lstRRSPUnusedLimit->PutVal(y, c);
    c = std::max(0.0, c - automatic.GetVal(y));
    // i. This plan's unused-room contribution, within the carried room.
    double u = 0;
    if (TPay* up = RrPay(ContribUnusedLimit, y)) {
      if (up->NomVal() > c) up->SetNomVal(c);
      u = up->NomVal();
      c = std::max(0.0, c - u);
      AddConPay(contributor, y, 12, true, TaxContrib, Contrib, Contribs, ContribUnusedLimit, u);
    }
    // j. The year's total with the plan's type as its decimal digit.
    if (RRSPContrib) {
      const double t = RoundToDecimals(loanAmount + w + e + u, 0);
      auto pay = std::make_unique<TPay>(y);
      if (contributor) pay->AddShare(contributor, 100);
      pay->SetProps(FloatToStrDot(t));
      pay->SetNomVal(EncodeRRSPContrib(t, RRSPType));
      RRSPContrib->AddPay(std::move(pay));
    }
    // k. The room left at the end of the year.
    YearEndUnusedContributionsLimit->PutVal(y, c);
  }
  // 7. Later years of the unused-room contributions keep the last room.
  if (ContribUnusedLimit)
    for (std::int32_t y = std::max<std::int32_t>(last, CurYear - 1) + 1; y <= YearOf(ContribUnusedLimit->dtEnd()); ++y)
      lstRRSPUnusedLimit->PutVal(y, c);
  for (TFinItem* ch : {YourConD, EmpConD})
    if (ch) SimplifyPayNodes(ch, 0);
  SetRRSPUnusedLimit(*lstRRSPUnusedLimit);
}

void TRRSP::UpdateForUnusedLimit() {
  if (!YourConD) return;
  TIndDblList before;
  for (const TPay* p : *YourConD->Pays()) before.PutVal(p->Year(), p->NomVal());
  if (RRSPLimit) RRSPLimit->SetValue(0);
  ApplyRate();
  if (ContribUnusedLimit && YourConD) {
    for (int i = 0; i < before.Count(); ++i) {
      const std::int32_t y = before.Items(i)->Ind;
      const TPay* now = YourConD->PayByYear(y);
      const double diff = before.Items(i)->Val - (now ? now->NomVal() : 0);
      if (diff <= 0 || !now) continue;
      std::unique_ptr<TPay> add = now->Clone();
      add->SetNomVal(diff);
      add->SetNode(true);
      if (TPay* existing = ContribUnusedLimit->PayByYear(y)) existing->SetNomVal(existing->NomVal() + diff);
      else ContribUnusedLimit->AddPay(std::move(add));
    }
  }
  ApplyRate();
}

// ---------------------------------------------------------------------------------------------
// The contributor's other plans

void TRRSP::GetOtherRRSPUnusedContrib(TIndDblList& Manual, TIndDblList& Auto) {
  Manual.Clear();
  Auto.Clear();
  TParticipant* c = FindContributor();
  if (!c || !md) return;
  TParticipant* spouse = nullptr;
  for (int i = 0; i < md->Participants.Count(); ++i) {
    TParticipant* p = md->Participants.Get(i);
    if (p && p != c && p->Status() == 1) spouse = p;
  }
  TFinItemList plans;
  md->ListRRSPSelfAndSpousal(plans, c->ID, spouse ? spouse->ID : -1);
  for (TFinItem* fi : plans) {
    auto* plan = ItemAs<TRRSP>(fi);
    if (!plan || plan == this || !plan->ContribUnusedLimit) continue;
    const bool automatic = plan->ContribChecked(plan->GetPartyId());
    for (std::int32_t y = CurYear; y <= c->LifeExpYear(); ++y) {
      const TPay* p = plan->ContribUnusedLimit->PayByYear(y);
      if (!p) continue;
      (automatic ? Auto : Manual).FindOrAdd(y)->Val += p->NomVal();
    }
  }
}

double TRRSP::GetRRSPUnusedLimitContrib(std::int32_t ItemID, std::int32_t Year) {
  TFinItem* item = md ? md->FindByID(ItemID, true) : nullptr;
  auto* plan = item ? ItemAs<TRRSP>(item->Parent()) : nullptr;
  if (!plan || !plan->ContribUnusedLimit) return 0;
  return plan->ContribUnusedLimit->NomValByYear(Year);
}

void TRRSP::SetRRSPUnusedLimit(const TIndDblList& List) {
  TParticipant* c = FindContributor();
  if (!md || !c) return;
  TFinItemList plans;
  md->FindByClassOwned(&plans, {TRRSP::ClassInfo()}, GetPartyId(), false);
  const std::string text = List.AsString();
  for (TFinItem* fi : plans) {
    auto* plan = ItemAs<TRRSP>(fi);
    if (plan && plan != this && plan->FindContributor() == c) plan->lstRRSPUnusedLimit->SetAsString(text);
  }
}

void TRRSP::GetDSPSContributions(TIndDblList& List, std::int32_t ContributorID) {
  List.Clear();
  if (!md) return;
  TFinItemList items;
  md->FindByEntryIDOwned(&items, {-5417}, ContributorID, false);
  for (TFinItem* fi : items)
    for (const TPay* p : *fi->Pays()) List.FindOrAdd(p->Year())->Val += p->NomVal();
}

void TRRSP::GetLoansValuesByYear(TIndDblList& List) {
  List.Clear();
  TFinItemList loans;
  FindMortgage(this, loans);
  for (TFinItem* li : loans) {
    auto* m = ItemAs<TMortgage>(li);
    if (!m || !m->Income) continue;
    for (const TPay* p : *m->Income->Pays()) List.FindOrAdd(p->Year())->Val += p->NomVal();
  }
}

std::int32_t TRRSP::CalcLastEIYear() {
  TParticipant* c = FindContributor();
  std::int32_t best = 0;
  bool found = false;
  if (c && md) {
    // The last enabled non-zero pay of an employment-income item the contributor owns; a child is
    // searched only when its parent gave no year.
    std::function<void(TFinItem*)> walk = [&](TFinItem* fi) {
      if (fi->isExclude()) return;
      bool here = false;
      if ((RrHasAccount(fi->Accounts(), "TI1_GE") || (fi->Entry() && RrHasAccount(fi->Entry()->Accounts, "TI1_GE"))) &&
          IsItemOwnedByParty(fi, c->ID))
        for (int i = fi->Pays()->Count() - 1; i >= 0; --i) {
          const TPay* p = fi->Pays()->Get(i);
          if (!p->Enabled() || p->NomVal() == 0) continue;
          best = found ? std::max(best, p->Year()) : p->Year();
          found = here = true;
          break;
        }
      if (!here)
        for (TFinItem* ch : fi->Children) walk(ch);
    };
    for (int i = 0; i < md->Count(); ++i) walk(md->Get(i));
  }
  if (!found) return YearOf(ToFinDate(CurDate));
  return std::min(best, CalcLastRetPlanConYear());
}

}  // namespace zq
