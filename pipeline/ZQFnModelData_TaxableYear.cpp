// A trust plan's pass over the taxation years of its graduated-rate estates: the estates'
// investment accounts are moved onto the estate's fiscal year, the plan is projected once with
// postings split by taxation year, the result is kept as TaxableYearsBalance, and the withdrawals
// that fund each taxation year's cash distributions are booked on the estates' accounts.
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/loans/ZQFnBankAccount.h"
#include "items/more/ZQFnTrustItems.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnRRIF.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {


template <class T>
class TTyValueGuard {
public:
  TTyValueGuard(T& Var, T Value) : fVar(Var), fOld(Var) { Var = Value; }
  ~TTyValueGuard() { fVar = fOld; }
  TTyValueGuard(const TTyValueGuard&) = delete;
  TTyValueGuard& operator=(const TTyValueGuard&) = delete;

private:
  T& fVar;
  T fOld;
};

// An item works out its fiscal year end from its owner the first time it is asked and keeps it.
// Inside the pass by taxation years an estate answers with its taxation year, so an item first
// asked there (one just read, say) would post the pass by another year end than the same item
// made on its screen, which got its year end when it was made, and would keep that year for the
// calendar calculations after the pass. So every item that has not worked out its year end does
// so before the pass, as it would outside it, and works it out again after the pass.
class TTyFinYearEndGuard {
public:
  explicit TTyFinYearEndGuard(const TModelData& Md) : fMd(Md) {
    Md.ForEachItem([this](TFinItem* i) {
      if (i->dtfYearEnd != 0) return;
      fUnset.insert(i);
      i->InitFinYearEnd();
    });
  }
  ~TTyFinYearEndGuard() {
    fMd.ForEachItem([this](TFinItem* i) {
      if (fUnset.count(i)) i->dtfYearEnd = 0;
    });
  }
  TTyFinYearEndGuard(const TTyFinYearEndGuard&) = delete;
  TTyFinYearEndGuard& operator=(const TTyFinYearEndGuard&) = delete;

private:
  const TModelData& fMd;
  std::unordered_set<const TFinItem*> fUnset;
};

const char* const kSavedKeys[] = {"SVDStatementDate", "SVDdtStart", "SVDdtEnd", "FinYear", "FinYearRate"};

double TySavedDate(const TFinItem* fi, const char* Key) {
  const double v = StrToFloatDefDot(fi->SpecProps().Values(Key), 0);
  return std::isfinite(v) && v >= 0 && v < 2958466 ? v : 0;
}

// Gives every investment account that still holds saved dates its own dates back and projects
// it again. Runs when the pass ends, however it ends, so that no save ever stores moved dates.
void TyRestoreEstateAccounts(TModelData& md) {
  TFinItemList l;
  md.FindByClass(&l, {ItemClassOf(icl::TPortfolioX)}, true);
  for (int i = 0; i < l.Count(); ++i) {
    auto* p = ItemAs<TPortfolio>(l.Get(i));
    if (!p || p->SpecProps().Values("SVDdtEnd").empty()) continue;
    const TDateTime st = TySavedDate(p, "SVDStatementDate"), s = TySavedDate(p, "SVDdtStart"),
                    e = TySavedDate(p, "SVDdtEnd");
    p->SetStatementDate(st);
    for (const char* k : kSavedKeys) {
      const int ix = p->SpecProps().IndexOfName(k);
      if (ix >= 0) p->SpecProps().Delete(ix);
    }
    p->ShiftDate(s, e, nullptr, true);
    p->ApplyRate();
  }
}

class TTyRestoreAccountsGuard {
public:
  explicit TTyRestoreAccountsGuard(TModelData& md) : fMd(md) {}
  ~TTyRestoreAccountsGuard() {
    try {
      TyRestoreEstateAccounts(fMd);
    } catch (...) {
      // A failed projection of one account leaves the others restored; the error that ended the
      // pass is the one the caller sees.
    }
  }
  TTyRestoreAccountsGuard(const TTyRestoreAccountsGuard&) = delete;
  TTyRestoreAccountsGuard& operator=(const TTyRestoreAccountsGuard&) = delete;

private:
  TModelData& fMd;
};

// The sources' available amounts are kept in their AdditionalDoubleList for the run; freed on
// every path.
class TTyAvailableGuard {
public:
  ~TTyAvailableGuard() {
    for (TFinItem* s : Sources) s->AdditionalDoubleList.reset();
  }
  std::vector<TFinItem*> Sources;
};

bool TyIsAccount(const TFinItem* fi) { return fi->ItemClass() == ItemClassOf(icl::TPortfolioX); }

TPay* TyYearPay(TFinItem* Child, std::int32_t Year) { return Child ? Child->PayByYearEx(Year) : nullptr; }

void TyBook(TFinItem* Source, TParticipant* Estate, std::int32_t Year, double Amount) {
  TFinItem* paid = nullptr;
  if (auto* p = TyIsAccount(Source) ? ItemAs<TPortfolio>(Source) : nullptr) {
    // A withdrawal the planner typed for the year stays as typed: the account's projection takes
    // the paid values on top of it, as the run's. Otherwise the year's withdrawal is the draws'.
    const TPay* typed = p->Withdraw ? p->Withdraw->PayByYear(Year) : nullptr;
    if (!typed || typed->Props() == "AUTOWD")
      if (TPay* w = TyYearPay(p->Withdraw, Year)) {
        w->Clear();
        w->AddShare(Estate, 100);
        w->SetNode(true);
        w->SetProps("AUTOWD");
        w->SetNomVal(w->NomVal() + Amount);
      }
    paid = p->PaidValues;
  } else if (auto* b = ItemAs<TBankAccount>(Source)) {
    paid = b->PaidValues;
  }
  if (TPay* pv = TyYearPay(paid, Year)) {
    pv->Clear();
    pv->AddShare(Estate, 100);
    pv->SetNomVal(pv->NomVal() + Amount);
  }
}

void TySpread(const std::vector<TFinItem*>& Sources, TParticipant* Estate, std::int32_t Index, std::int32_t Year,
            double Amount) {
  for (TFinItem* s : Sources) {
    if (!s->AdditionalDoubleList) continue;
    const double avail = s->AdditionalDoubleList->GetVal(Index);
    const double take = std::min(Amount, avail);
    if (take == 0) continue;
    s->AdditionalDoubleList->PutVal(Index, avail - take);
    TyBook(s, Estate, Year, take);
    Amount -= take;
  }
}

}  // namespace

void TModelData::GQCalcTaxableYearBalanace(std::int32_t ExitYear) {
  TTyFinYearEndGuard yearEnds(*this);
  TTyValueGuard<bool> mode(CalcByTaxableYears, true);
  TTyValueGuard<bool> noSave(CalculatingTaxableYearBalance, true);
  ClearAutoPays(true, true);

  std::vector<TTrust*> estates;
  for (int i = 0; i < Participants.Count(); ++i) {
    TParticipant* p = Participants.Get(i);
    auto* t = dynamic_cast<TTrust*>(p);
    if (t && p->fStatus == PEOPLE_PRT && t->IsGraduatedRateEstate()) estates.push_back(t);
  }
  if (estates.empty()) return;
  // An estate's fiscal year end follows the taxation year its projection is computing, which the
  // trust projection keeps on the estate year by year and leaves at the last year it computed.
  // The postings of the pass come before any year of its own, so each estate starts the pass as a
  // plan just read has it: no year computed yet, its own taxation year in force. Otherwise a
  // recalculation after an earlier one would post the estate's items by the calendar year.
  for (TTrust* est : estates) est->EndOfCalcYear = 0;

  TTyRestoreAccountsGuard restore(*this);
  // 3. The estates' accounts move onto the estate's fiscal year.
  std::int32_t lastYear = 0;
  for (TTrust* est : estates) {
    const TDateTime s = est->Birthday();
    if (ExitYear != -1 && YearOf(s) < ExitYear) continue;
    lastYear = std::max(lastYear, YearOf(s) + 4);
    const int startMonth = MonthOf(s);
    const TDateTime d = TFinItem::ConvertToFinDateGQ(std::max<TDateTime>(CurDate, s), startMonth);
    TFinItemList accounts;
    FindByClassOwned(&accounts, {ItemClassOf(icl::TPortfolioX)}, est->ID, false);
    for (int i = 0; i < accounts.Count(); ++i) {
      auto* p = ItemAs<TPortfolio>(accounts.Get(i));
      if (!p) continue;
      TFinItemSplecProps& sp = p->SpecProps();
      sp.SetValue("SVDStatementDate", FloatToStrDot(p->StatementDate()));
      sp.SetValue("SVDdtStart", FloatToStrDot(p->dtStart()));
      sp.SetValue("SVDdtEnd", FloatToStrDot(p->dtEnd()));
      p->SetStatementDate(d);
      sp.SetValue("FinYear", IntToStr(YearOf(IncMonth(s, 35)) + 1));
      sp.SetValue("FinYearRate", IntToStr(13 - startMonth));
      p->ShiftDate(d, IncMonth(d, 48 - startMonth), nullptr, true);
      p->ApplyRate();
    }
  }

  // 4. The projection by taxation years.
  CalcBaseBalance(lastYear, false);
  CalcPrePfBalance();
  CalcPfBalance(true, ExitYear == -1 ? -1 : std::min(ExitYear, lastYear));

  // 5. Withdrawals for the cash distributions of each taxation year.
  for (TTrust* est : estates) {
    const std::int32_t startYear = YearOf(est->Birthday());
    est->TaxableYearsCashOnHand.Clear();
    TIndDblList coh;
    EngineCalls().GetCashOnHand(this, coh, est->ID, false, false, false);
    for (std::int32_t y = CurYear; y <= lastYear; ++y) est->TaxableYearsCashOnHand.PutVal(y, coh.GetVal(y));

    const std::int32_t f = std::max<std::int32_t>(CurYear, startYear);
    auto* alloc = ItemAs<TTrustDistributions>(EngineCalls().GQTrustGetAlloc(this, est));
    TIntrList ends;
    est->GetYearsList(ends, true);
    TFinItemList list;
    ListAssetAutoWDRJ(list, est, false, nullptr);

    TTyAvailableGuard available;
    std::vector<TFinItem*> sources;
    for (int i = 0; i < list.Count(); ++i) sources.push_back(list.Get(i));
    TIndDblList wdSum;
    for (int i = static_cast<int>(sources.size()) - 1; i >= 0; --i) {
      TFinItem* s = sources[std::size_t(i)];
      if (s->Entry() && s->Entry()->EntryID == 948) {
        sources.erase(sources.begin() + i);
        continue;
      }
      s->AdditionalDoubleList = std::make_unique<TIndDblList>();
      available.Sources.push_back(s);
      auto* acc = TyIsAccount(s) ? ItemAs<TPortfolio>(s) : nullptr;
      auto* bank = acc ? nullptr : ItemAs<TBankAccount>(s);
      // What the projection withdrew from an account, less what the planner typed, is what the
      // run drew on it: the part the taxation years' distributions may take. The typed pays come
      // back as typed and the run's pays go.
      TIndDblList projected;
      if (acc && acc->Withdraw) {
        for (std::int32_t y = f; y <= startYear + 4; ++y) projected.PutVal(y, acc->Withdraw->NomValByYear(y));
        if (acc->Withdraw->SpecProps().Values(typedwd::kDrawsMarkedLine) == "1") typedwd::Restore(acc->Withdraw);
      }
      auto typedIn = [&](std::int32_t y) {
        const TPay* w = acc->Withdraw->PayByYear(y);
        return w && w->Props() != "AUTOWD" ? w->NomVal() : 0.0;
      };
      for (std::int32_t y = f; y <= startYear + 4; ++y) {
        if (acc) {
          const double w = acc->Withdraw ? std::max(0.0, projected.GetVal(y) - typedIn(y)) : 0;
          s->AdditionalDoubleList->PutVal(y, w);
          wdSum.PutVal(y, wdSum.GetVal(y) + w);
        } else if (bank) {
          s->AdditionalDoubleList->PutVal(y, bank->PaidValues ? bank->PaidValues->NomValByYear(y) : 0);
        }
      }
      if (acc) {
        if (TFinItem* wd = acc->Withdraw; wd && wd->Pays())
          for (int k = wd->Pays()->Count() - 1; k >= 0; --k)
            if (wd->Pays()->Get(k)->Props() == "AUTOWD") wd->DeletePay(k);
        if (acc->PaidValues) acc->PaidValues->ClearPays();
      } else if (bank && bank->PaidValues) {
        bank->PaidValues->ClearPays();
      }
    }

    if (alloc) {
      const TTrustIncTypesSet cash = CashIncomeTypes();
      for (int i = 0; i < ends.Count(); ++i) {
        if (i > 0 && !est->IsGraduatedRateEstateRuleDate(ends.Get(i - 1))) break;
        const TDateTime E = ends.Get(i);
        const TDateTime before = IncMonth(E, -11);
        const TDateTime m = EncodeDate(YearOf(before), MonthOf(before), DaysInAMonth(YearOf(before), MonthOf(before)));
        const bool after = est->IsPartlyGraduatedRateEstateRuleDate(E);
        const std::int32_t y = after ? YearOf(E) : YearOf(E) - 1;
        const double total = alloc->AllocationsPayValsByYear(cash, E, est, true, false);
        const double factor = total != 0 ? std::min(1.0, wdSum.GetVal(y + 1) / total) : 0;
        if (factor == 0) continue;
        TySpread(sources, est, y + 1, y,
               factor * alloc->AllocationsPayValsForDates(cash, m, EncodeDate(y, 12, 31), false));
        if (!after)
          TySpread(sources, est, y + 1, y + 1,
                 factor * alloc->AllocationsPayValsForDates(cash, EncodeDate(y + 1, 1, 1), E, false));
      }
    }
    for (TFinItem* s : available.Sources)
      if (auto* bank = ItemAs<TBankAccount>(s)) bank->CalcAll();
  }

  // 6. The balance by taxation years.
  TaxableYearsBalance->Clear();
  for (int i = 0; i < Balance->Count(); ++i) {
    const TAccount* a = Balance->GetAccount(i);
    TAccount* c = TaxableYearsBalance->Add(Balance->Strings(i), a->Accounts);
    c->Assign(a, true, -1);
  }
  // 7. and 8.: the guards give the accounts their dates back and switch the mode off.
}

}  // namespace zq
