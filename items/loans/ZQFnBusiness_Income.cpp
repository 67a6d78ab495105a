// The yearly income of a business: the end of its income, then year by year and owner by owner
// gross income and credits less expenses, vehicles and buildings, capital cost allowance and the
// interest on the debts financing its assets.
#include <algorithm>
#include <optional>
#include <cmath>
#include <functional>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/assets/ZQFnBusBuild.h"
#include "items/assets/ZQFnAsset.h"
#include "items/assets/ZQFnBldLnd.h"
#include "items/assets/ZQFnClassAsset.h"
#include "items/core/ZQFnOwned.h"
#include "items/loans/ZQFnBusiness.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/loans/ZQFnLoans.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "platform/ZQStrings.h"

namespace zq {

namespace {

// Both constants take effect in step 17 of Run, where they limit a negative total income when
// RestrictLoss is set.
constexpr double kFarmLossFirst = 2500;   // restricted farm loss kept in full
constexpr double kFarmLossHalfCap = 15000;  // most of the half above it

// A null item or an item without a class answers false, so callers can test any child without
// checking it first.
bool IncIs(const TFinItem* c, icl::TItemClassId id) {
  return c && c->ItemClass() && c->ItemClass()->InheritsFrom(ItemClassOf(id));
}
bool IncPersonal(const TModelData* md) { return md && (md->Product() == PROD_KX || md->Product() == PROD_KXUS); }
// Returns 0 for an item without an entry. The class numbers compared below are negative, so such
// an item matches none of them.
std::int32_t IncClassNo(const TFinItem* c) { return c && c->Entry() ? c->Entry()->ItemClassNo : 0; }
std::string IncUpper(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// Restores a value when the scope ends, also on an exception.
template <class T>
class TKeep {
public:
  // The guard holds a reference, so the variable must outlive it. This form only remembers the
  // value; the next one also sets a temporary one.
  explicit TKeep(T& ref) : fRef(ref), fOld(ref) {}
  TKeep(T& ref, T value) : fRef(ref), fOld(ref) { fRef = value; }
  ~TKeep() { fRef = fOld; }
  TKeep(const TKeep&) = delete;
  TKeep& operator=(const TKeep&) = delete;

private:
  T& fRef;
  T fOld;
};

// Runs Undo when the scope ends, also on an exception.
class TUndo {
public:
  explicit TUndo(std::function<void()> f) : fUndo(std::move(f)) {}
  ~TUndo() {
    if (fUndo) fUndo();
  }
  TUndo(const TUndo&) = delete;
  TUndo& operator=(const TUndo&) = delete;

private:
  std::function<void()> fUndo;
};

// The building's own income children are refreshed by the building.
void BusBuildRefreshCalcItems(TFinItem* Building) {
  if (auto* b = ItemAs<TBusBuild>(Building)) b->RefreshCalcItems();
}
// A business building and all its children end at the business's end for one year and get
// their own end back afterwards, on every path.
class TBusBuildEndSwitch {
public:
  // An item that is not a TBusBuild leaves fB null and both switches do nothing. The end to go
  // back to is stored before the first switch, because afterwards the building would report the
  // business's end.
  TBusBuildEndSwitch(TFinItem* Building, TDateTime AEnd, TDateTime BackEnd)
      : fB(ItemAs<TBusBuild>(Building)), fBack(BackEnd) {
    if (fB) fB->SiwtchToStartEndDates(0, AEnd);
  }
  ~TBusBuildEndSwitch() {
    if (fB) fB->SiwtchToStartEndDates(0, fBack);
  }
  TBusBuildEndSwitch(const TBusBuildEndSwitch&) = delete;
  TBusBuildEndSwitch& operator=(const TBusBuildEndSwitch&) = delete;

private:
  TBusBuild* fB;
  TDateTime fBack;
};

}  // namespace

// The working state of one run: the targets hold each owner's amount in the share field of his
// payer record until Normalise turns the amounts into a NomVal and shares.
struct TBusinessIncomeRun {
  TBusiness& B;
  TSharesList& Owners;
  bool personal;
  // StartYear and EndYear are the years of the gross income's start and of the business's end.
  // EndYear0 is the last year with gross income, and FinYearNow is the financial year of the
  // current date. Run sets them before any K method that reads them is called.
  int StartYear = 0, EndYear = 0, EndYear0 = 0, FinYearNow = 0;

  TBusinessIncomeRun(TBusiness& b, TSharesList& owners) : B(b), Owners(owners), personal(IncPersonal(b.md)) {}

  bool IsOwner(const TParty* p) const { return p && Owners.Find(p); }

  // Adds an owner's amount of a year to a target.
  void K1(TFinItem* Target, int Year, TParty* Party, bool Clamp, double X) {
    // Amounts of parties who are not owners are dropped here, so callers may pass every payer of a
    // source, or a null party, without filtering.
    if (!Target || !IsOwner(Party) || !Target->Pays()) return;
    TPay* pay = Target->PayByYear(Year);
    if (!pay) {
      auto p = std::make_unique<TPay>(Year);
      // The share field receives an amount of money here, not a percentage, so the qualified call
      // goes straight to the share list's own AddShare. Item and pay stay in this state until
      // Normalise.
      p->TSharesList::AddShare(Party, X);
      Target->AddPay(std::move(p));
      return;
    }
    TPayer* payer = pay->Find(Party);
    // With Clamp a deduction can bring an owner's positive amount down to 0 but no further, and an
    // amount at or below 0 is left alone. For example, 300 with X = -500 gives X = -300 and ends
    // at 0, while -100 stays -100.
    if (Clamp) {
      const double cur = payer ? payer->Share : 0;
      if (!(cur > 0)) X = 0;
      else if (cur + X < 0) X = -cur;
    }
    if (payer) payer->Share += X;
    else pay->TSharesList::AddShare(Party, X);
  }

  // Adds every pay of Source to Target, payer by payer, as Sign x value x Factor x share / 100. A
  // pay of 1000 with a 40% payer, Sign -1 and Factor 0.5 takes 200 from that payer's amount.
  // Source itself is not changed.
  void K2(TFinItem* Target, TFinItem* Source, double Sign, double Factor, bool ForceDiv = true,
          bool UseFullVal = true) {
    if (!Target || !Source || !Source->Pays()) return;
    std::unique_ptr<TKeep<TFPay>> keep;
    // In the personal products the source's entry is read under FP_DIV for the length of the loop,
    // then gets its own setting back. The guard is on the heap because it is needed only under
    // this condition.
    if (personal && ForceDiv && Source->Entry()) keep = std::make_unique<TKeep<TFPay>>(Source->Entry()->FPay, FP_DIV);
    for (TPay* p : *Source->Pays()) {
      const double v = UseFullVal ? p->FullVal() : p->Val();
      for (int i = 0; i < p->Count(); ++i)
        K1(Target, p->Year(), p->Get(i)->Party, false, Sign * v * Factor * p->Get(i)->Share / 100);
    }
  }

  // For a source whose pays are percentages of gross income, as the variable expenses are. The
  // owner's share comes from the gross income pay of the same year, not from the source: gross
  // 200000, 10 percent and a 50% share give 200000 x 10 x 50 / 100 / 100 = 10000. A year without
  // gross income gives 0.
  void K3(TFinItem* Target, TFinItem* Source, double Sign) {
    TFinItem* gross = B.GrossIncome;
    if (!Target || !Source || !Source->Pays() || !gross || !gross->Pays() || gross->Pays()->Empty()) return;
    std::unique_ptr<TKeep<TFPay>> keep;
    if (personal && gross->Entry()) keep = std::make_unique<TKeep<TFPay>>(gross->Entry()->FPay, FP_DIV);
    for (TPay* p : *Source->Pays()) {
      const TPay* g = gross->PayByYear(p->Year());
      const double G = g ? g->FullVal() : 0;
      for (int i = 0; i < p->Count(); ++i) {
        TParty* party = p->Get(i)->Party;
        const double share = g ? g->ShareVal(party) : 0;
        K1(Target, p->Year(), party, false, Sign * G * p->Val() * share / 100 / 100);
      }
    }
  }

  // TaxableIncome is null outside the US edition; K2 returns at once for a null target, so no test
  // is needed here.
  void AddToThree(TFinItem* Source, double Sign) {
    K2(B.NetIncome, Source, Sign, 1);
    K2(B.TotalIncome, Source, Sign, 1);
    K2(B.TaxableIncome, Source, Sign, 1);
  }

  // A vehicle or vessel: its expense children, and the allowance of a leased class asset.
  void K4(TFinItem* Asset) {
    // These costs reach total and taxable income but not net income. An excluded child is skipped.
    for (TFinItem* c : Asset->Children) {
      const std::int32_t cls = IncClassNo(c);
      if ((cls == -9 || cls == -8 || cls == -7) && !c->isExclude()) {
        K2(B.TotalIncome, c, -1, 1);
        K2(B.TaxableIncome, c, -1, 1);
      }
    }
    auto* a = ItemAs<TAsset>(Asset);
    // A leased class asset has its CCA pays deducted here. Step 12 of Run passes over assets
    // marked LEASE, so the same pays are not deducted twice.
    if (a && a->CCA && IncUpper(Asset->SpecProps().Values("BuyLease")) == "LEASE" &&
        (IncIs(Asset, icl::TClassAsset) || IncIs(Asset, icl::TRJClassAsset))) {
      K2(B.TotalIncome, a->CCA, -1, 1);
      K2(B.TaxableIncome, a->CCA, -1, 1);
    }
  }

  // Splits a building's pay between the business's owners and the others.
  void K5(TFinItem* Child, TPay* Pay, const TPay* OwnerPay, bool Flag) {
    // With Flag true, the business's owners lose their part of the building's pay for the years
    // the business runs, since K6 has already brought that income into the business, while the
    // other payers keep theirs. The pay's rule number and the child's FPay are changed only while
    // the values are read and come back on return.
    const std::int32_t oldRule = Pay->RuleNo();
    TUndo rule([&] { Pay->SetRuleNo(oldRule); });
    Pay->SetRuleNo(5);
    TKeep<TFPay> fpay(Child->FPay, FP_ALL);
    const int bizEndYear = YearOf(B.dtEnd());
    for (int i = Pay->Count() - 1; i >= 0; --i) {
      TPayer* payer = Pay->Get(i);
      // Without an ownership pay for the year, every payer counts as an owner.
      const bool owner = !OwnerPay || OwnerPay->ShareVal(payer->Party) != 0;
      const double share = payer->Share;
      if ((owner && Flag) || (!owner && !Flag)) {
        if (Pay->Year() < bizEndYear || (Pay->Year() == bizEndYear && YearOf(Child->dtEnd()) == bizEndYear)) {
          payer->Share = 0;
        } else {
          // In the business's last year, when the building goes on into a later year, and in the
          // years after it, the owner keeps what falls after the business. The start is moved to
          // the day after the earlier of the two ends, Val is read for that remainder, and both
          // guards then put the old values back.
          TKeep<TFPay> end(Child->FPay, FP_END);
          TKeep<TDateTime> start(Child->fdtStart, std::min(Child->dtEnd(), B.dtEnd()) + 1);
          payer->Share = Pay->Val() * share / 100;
        }
      } else {
        payer->Share = Pay->Val() * share / 100;
      }
    }
    // Normalise adds the amounts to the existing NomVal when there are several payers, so the old
    // value must go first. It can't go earlier, because the loop above still reads the pay's
    // value.
    Pay->SetNomVal(0);
    Normalise(Pay);
    if (Pay->Count() > 0) Pay->Validate(-1, 2);
  }

  void K6(TBldLnd* Bld) {
    // Brings a building's income into the business, year by year, then takes the owners' part out
    // of the building's own income children. It needs all three children. Years before the current
    // financial year are not recalculated.
    if (!Bld->NetIncome1 || !Bld->GrossIncome || !Bld->NetIncome) return;
    const int bizEnd = YearOf(B.dtEnd());
    const int from = std::max(FinYearNow, YearOf(Bld->dtStart()));
    const int to = std::min(bizEnd, YearOf(Bld->dtEnd()));
    for (int y = from; y <= to; ++y) {
      if (y < StartYear || y > EndYear) continue;
      // The switch lives for one pass of the loop, so the building has its own end back before the
      // next year. It is used only when the building outlasts the business and had started by the
      // business's end; otherwise the shortened period would end before it began.
      std::optional<TBusBuildEndSwitch> endSwitch;
      if (y == bizEnd && Bld->dtEnd() > B.dtEnd() && B.dtEnd() >= Bld->dtStart())
        endSwitch.emplace(Bld, B.dtEnd(), Bld->dtEnd());
      TRentPropIncYear rec;
      Bld->CalcYearIncome(y, rec, true, true);
      for (int i = 0; i < rec.NET.Count(); ++i) {
        const auto* r = rec.NET.Items(i);
        TParty* party = B.md ? B.md->GetParticipantByID(r->Ind) : nullptr;
        K1(B.NetIncome, y, party, false, r->Val);
        K1(B.TotalIncome, y, party, false, r->Val);
        K1(B.TaxableIncome, y, party, false, r->Val);
      }
      // The CCAR amounts come off net and total income, but not taxable income. For total income,
      // K8 later adds the ccar figure of the building's CCA pays.
      for (int i = 0; i < rec.CCAR.Count(); ++i) {
        const auto* r = rec.CCAR.Items(i);
        TParty* party = B.md ? B.md->GetParticipantByID(r->Ind) : nullptr;
        K1(B.NetIncome, y, party, false, -r->Val);
        K1(B.TotalIncome, y, party, false, -r->Val);
      }
    }
    auto split = [&](TFinItem* c, bool Flag, bool EnableAll) {
      if (!c || !c->Pays()) return;
      for (TPay* p : *c->Pays()) {
        // Only the net losses ask for this, and it enables their pays of all years, also those
        // outside the run.
        if (EnableAll) p->SetEnabled(true);
        if (p->Year() >= StartYear && p->Year() <= EndYear) K5(c, p, OwnerPayOf(p->Year()), Flag);
      }
    };
    split(Bld->NetIncome1, true, false);
    split(Bld->TotalIncome, true, false);
    split(Bld->NetIncome, true, false);
    split(Bld->NetLosses, true, true);
    if (!personal) {
      if (Bld->Additions && Bld->Additions != Bld && Bld->Additions->Pays())
        for (TPay* p : *Bld->Additions->Pays())
          p->SetProps(std::string(p->Year() >= StartYear && p->Year() < EndYear ? "," : "") + FloatToStrDot(p->Val()));
    }
    // The property taxes, operating expenses and renovations of a business building are split
    // by the building family's own children.
  }

  // Null when there is no ownership or no pay for the year; K5 then treats every payer as an
  // owner.
  const TPay* OwnerPayOf(int Year) const { return B.Ownership ? B.Ownership->PayByYear(Year) : nullptr; }

  void K7(TAsset* Asset, TFinItem* Target, bool KeepCG) {
    if (!Asset->CCA || !Asset->CCA->Pays()) return;
    for (TPay* p : *Asset->CCA->Pays())
      for (int i = 0; i < p->Count(); ++i) {
        double cca = 0, ccar = 0, cg = 0, tl = 0;
        TAsset::GetCCAProps(B.md, p, p->Get(i), cca, ccar, cg, tl);
        TParty* party = p->Get(i)->Party;
        K1(B.CCA, p->Year(), party, false, cca);
        // Clamped, so the allowance of an ordinary asset can't create or deepen a loss in total
        // income. An owner with 3000 of income and a cca of 5000 ends at 0, while B.CCA still
        // records the full 5000.
        K1(Target, p->Year(), party, true, ccar - cca - tl);
        if (KeepCG) K1(B.CCACG, p->Year(), party, false, cg);
      }
  }

  void K8(TBldLnd* Bld, TFinItem* Target) {
    if (!Bld->CCA) return;
    const int bizEnd = YearOf(B.dtEnd());
    const int from = std::max(FinYearNow, YearOf(Bld->dtStart()));
    const int to = std::min(bizEnd, YearOf(Bld->dtEnd()));
    for (int y = from; y <= to; ++y) {
      if (Bld->GrossIncome) {
        const TPay* g = Bld->GrossIncome->PayByYear(y);
        // Past the business's last year, a building with positive gross income of its own keeps
        // its allowance to itself.
        if (g && g->Val() > 0 && y > EndYear) continue;
      }
      std::optional<TBusBuildEndSwitch> endSwitch;
      if (y == bizEnd && Bld->dtEnd() > B.dtEnd() && B.dtEnd() >= Bld->dtStart())
        endSwitch.emplace(Bld, B.dtEnd(), Bld->CCA->dtEnd());
      TPay* p = Bld->CCA->PayByYear(y);
      if (!p) continue;
      for (int i = 0; i < p->Count(); ++i) {
        double cca = 0, ccar = 0, cg = 0, tl = 0;
        TAsset::GetCCAProps(B.md, p, p->Get(i), cca, ccar, cg, tl);
        K1(B.CCA, y, p->Get(i)->Party, false, cca);
        // Not clamped, unlike K7: a building's allowance may take an owner's total income below 0.
        K1(Target, y, p->Get(i)->Party, false, ccar - cca - tl);
      }
    }
  }

  // Walks the tree depth first and deducts the interest of mortgages and deductible lines of
  // credit. It doesn't look below a debt it has handled, and an excluded node cuts off its whole
  // branch. The last argument of K2 selects Val instead of FullVal.
  void K9(TFinItem* Target, TFinItem* Node) {
    if (Node->isExclude()) return;
    if (auto* m = ItemAs<TMortgage>(Node)) {
      if (m->Interest) K2(Target, m->Interest, -1, 1, true, false);
      return;
    }
    if (auto* l = ItemAs<TLineOfCredit>(Node); l && l->InterestsDeductible) {
      if (l->Interest) K2(Target, l->Interest, -1, 1, true, false);
      return;
    }
    for (TFinItem* c : Node->Children) K9(Target, c);
  }

  // Depreciation of party P in year Y from a CCA child.
  void K11(TFinItem* CCAChild, int Y, TParty* P, double& A, double& Bsum) {
    const TPay* pay = CCAChild ? CCAChild->PayByYear(Y) : nullptr;
    if (!pay || !B.md) return;
    TSharesList list;
    list.SetAsString(pay->Props(), B.md->Participants);
    for (int i = 0; i < pay->Count(); ++i)
      if (pay->Get(i)->Party == P) A += pay->Val() * pay->Get(i)->Share / 100;
    if (const TPayer* e = list.Find(P)) {
      // The payer's text is "ID:share[:props]"; its number before the first "*" is the share.
      Bsum += e->Share;
    }
  }

  // Adjusts taxable income per owner by M - A - Bs - I. Run calls it after taxable income is
  // normalised, so the correction applies to real values and percentage shares.
  void K10() {
    if (!B.TaxableIncome || !B.TaxableIncome->Pays()) return;
    for (TPay* pay : *B.TaxableIncome->Pays()) {
      const int Y = pay->Year();
      for (int i = 0; i < pay->Count(); ++i) {
        TParty* P = pay->Get(i)->Party;
        double M = 0, A = 0, Bs = 0, I = 0;
        // Step 9 deducted meals in full from taxable income, and half is given back here. For a
        // sole owner, meals of 1000 count as -1000 + 500 = -500.
        if (B.Meals)
          if (const TPay* mp = B.Meals->PayByYear(Y)) M = mp->NomVal() * mp->ShareVal(P) / 100 / 2;
        for (TFinItem* c : B.Children) {
          auto* a = ItemAs<TAsset>(c);
          if (!a || c->isExclude()) continue;
          if (IncIs(c, icl::TBusBuild)) {
            K11(a->CCA, Y, P, A, Bs);
            continue;
          }
          const TPay* cp = a->CCA ? a->CCA->PayByYear(Y) : nullptr;
          if (!cp) continue;
          const double V = cp->Val();
          if (cp->Props().find('*') != std::string::npos && (IncIs(c, icl::TClassAsset) || IncIs(c, icl::TRJClassAsset)))
            K11(a->CCA, Y, P, A, Bs);
          else if (V > 0) (cp->Props().empty() ? A : Bs) += V;
        }
        for (TFinItem* c : B.Children) {
          if (c->isExclude()) continue;
          for (TFinItem* d : c->Children) {
            TFinItem* interest = nullptr;
            if (auto* m = ItemAs<TMortgage>(d)) interest = m->Interest;
            else if (auto* l = ItemAs<TLineOfCredit>(d)) interest = l->Interest;
            if (const TPay* ip = interest ? interest->PayByYear(Y) : nullptr) I += ip->NomVal() * ip->ShareVal(P) / 100;
          }
        }
        pay->AddAbsNomVal(P, M - A - Bs - I);
      }
    }
  }

  // Turns the owners' amounts in the share fields into NomVal and percentage shares. With one
  // owner the share is 100. With several the shares are each amount's part of the sum, so that
  // NomVal x share / 100 gives the owner's amount back; when the amounts sum to 0 the pay is 0
  // and the owners share it equally, so that the share fields never hold amounts.
  static void Normalise(TPay* Pay) {
    // Amounts of 300 and 100 become NomVal 400 with shares 75 and 25; 500 and -100 become 400 with
    // 125 and -25. It must run once per filling: on a second pass a sole owner's share of 100
    // would be read as an amount and NomVal would become 100.
    const int n = Pay->Count();
    if (n == 0) return;
    if (n == 1) {
      Pay->SetNomVal(Pay->Get(0)->Share);
      Pay->Get(0)->Share = 100;
      return;
    }
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += Pay->Get(i)->Share;
    const double nom = Pay->NomVal() + sum;
    Pay->SetNomVal(nom);
    for (int i = 0; i < n; ++i) Pay->Get(i)->Share = nom != 0 ? Pay->Get(i)->Share / nom * 100 : 100.0 / n;
  }
  static void NormaliseAll(TFinItem* Item) {
    if (Item && Item->Pays())
      for (TPay* p : *Item->Pays()) Normalise(p);
  }

  void Run();
};

// The order of the steps matters: dates first, then cleared targets, income and expenses,
// allowance, interest, and last the adjustments that need finished values. Gross income and both
// expense children are used without a test, so CalcIncome must have checked them.
void TBusinessIncomeRun::Run() {
  TBusiness& b = B;
  TModelData* md = b.md;
  TFinItem* gross = b.GrossIncome;
  FinYearNow = YearOf(b.ToFinDate(CurDate));
  // 1. The last year of gross income.
  EndYear0 = YearOf(gross->dtEnd());
  if (gross->Pays())
    for (const TPay* p : *gross->Pays())
      if (p->Enabled() && p->Year() > EndYear0) EndYear0 = p->Year();
  // 2. The income ends with the first owner living to that year.
  TDateTime D = 0;
  // List order decides: the first participant whose life expectancy reaches EndYear0 sets the date
  // and ends the search. For a corporation outside the personal products this is the last second
  // of its financial year, and for the others it is the birthday in that year.
  for (int i = 0; i < Owners.Count(); ++i) {
    auto* p = dynamic_cast<TParticipant*>(Owners.Get(i)->Party);
    if (!p || p->LifeExpYear() < EndYear0) continue;
    auto* corp = dynamic_cast<TCorporation*>(p);
    if (!personal && corp)
      D = EncodeDate(EndYear0, corp->FinYearEndMonth(EndYear0), corp->FinYearEndDay(EndYear0)) +
          (86399.0 / 86400.0);
    else
      D = p->BirthdayDate(p->AgeInYear(EndYear0));
    break;
  }
  // Nobody lives to that year: the income keeps its own end.
  if (D == 0) D = gross->dtEnd();
  // 3. A chosen retirement month.
  const std::string ret = gross->SpecProps().Values("RETMONTH");
  if (ret == "x" || ret == "X") {
    // The "x" is replaced by the month just found, so later runs see a number and keep to that
    // month.
    gross->SpecProps().SetValue("RETMONTH", std::to_string(MonthOf(D)));
  } else if (!ret.empty()) {
    const int m = StrToIntDef(ret, 0);
    // Moves the end to the last day of the chosen month: "6" with EndYear0 2040 gives 30 June
    // 2040. A value outside 1 to 12, or text that is no number, leaves D as it is.
    if (m >= 1 && m <= 12) D = EncodeDate(EndYear0, m, DaysInAMonth(EndYear0, m));
  }
  // 4. A corporate owner's wind-up.
  if (md && md->Product() == PROD_RJ)
    for (int i = 0; i < Owners.Count(); ++i) {
      auto* corp = dynamic_cast<TCorporation*>(Owners.Get(i)->Party);
      // Can only bring the end forward, and compares whole years, so a wind-up in the year of D
      // changes nothing. With several such owners the earliest year wins.
      if (corp && corp->WindUp && corp->WindUpYear() < YearOf(D)) D = corp->WindUpLifeExp();
    }
  // 5, 6. The business's own end.
  EndYear = YearOf(D);
  // When kept, the business may outlast its income for the sake of its buildings and class assets,
  // up to the longest life expectancy among the owners, while the expenses still stop at D. With D
  // in 2040, a building to 2050 and a life expectancy of 2047, F falls in 2047.
  const bool keep = b.SpecProps().Values("KEEPBUS") == "1" || (md && md->DoingLifeExp.Act);
  if (keep) {
    TDateTime lifeEnd = 0;
    for (int i = 0; i < Owners.Count(); ++i)
      if (auto* p = dynamic_cast<TParticipant*>(Owners.Get(i)->Party)) lifeEnd = std::max(lifeEnd, p->LifeExp);
    if (lifeEnd == 0) lifeEnd = D;
    TDateTime F = D;
    // A copy, so that a ShiftDate that changes the list of children can't upset the loop.
    std::vector<TFinItem*> kids(b.Children.begin(), b.Children.end());
    for (TFinItem* c : kids) {
      if (!(IncIs(c, icl::TBusBuild) || IncIs(c, icl::TClassAsset)) || c->isExclude()) continue;
      // An asset ending in the same year as the fixed expenses doesn't prolong the business.
      if (YearOf(c->dtEnd()) == YearOf(b.FixedExp->dtEnd())) continue;
      F = std::min(std::max(F, c->dtEnd()), lifeEnd);
      if (b.dtEnd() != F) b.ShiftDate(gross->dtStart(), F, c, false);
    }
    F = std::min(F, lifeEnd);
    if (b.dtEnd() != F) b.ShiftDate(gross->dtStart(), F, nullptr, false);
    // Done after the business's own shift, so the expenses end at D even when the business runs on
    // to F.
    b.FixedExp->ShiftDate(gross->dtStart(), D, nullptr, false);
    b.VarExp->ShiftDate(gross->dtStart(), D, nullptr, false);
    if (b.Meals) b.Meals->ShiftDate(gross->dtStart(), D, nullptr, false);
    EndYear = YearOf(F);
  } else {
    b.ShiftDate(gross->dtStart(), D, nullptr, false);
  }
  // 7.
  gross->SetdtEnd(D);
  StartYear = YearOf(gross->dtStart());
  // 8. Reset.
  for (TFinItem* t : {b.NetIncome, b.CCA, b.CCACG, b.NetLosses, b.TotalIncome, b.RestrictedTotalIncome, b.TaxableIncome})
    if (t) t->ClearPays();
  if (b.Inventory && b.Inventory->Pays())
    for (TPay* p : *b.Inventory->Pays()) p->SetProps("");
  // 9. Income and expenses.
  if (b.NetIncome && b.TotalIncome) {
    for (TFinItem* c : b.Children) {
      if (c->isExclude()) continue;
      const std::int32_t cls = IncClassNo(c);
      if (c == gross || c == b.Credits) AddToThree(c, 1);
      else if (c == b.FixedExp) AddToThree(c, -1);
      else if (c == b.Meals) {
        K2(b.NetIncome, c, -1, 1);
        // Only half of the meals reduces total income, while net income takes them in full.
        K2(b.TotalIncome, c, -1, 0.5);
        K2(b.TaxableIncome, c, -1, 1);
      } else if (c == b.VarExp) {
        K3(b.NetIncome, c, -1);
        K3(b.TotalIncome, c, -1);
        K3(b.TaxableIncome, c, -1);
      } else if (cls == -11 || cls == -10) AddToThree(c, -1);
      else if (IncIs(c, icl::TEligCap) && ItemAs<TAsset>(c) && ItemAs<TAsset>(c)->CCA) {
        if (md && md->Product() != PROD_UNKNOWN) K2(b.TaxableIncome, ItemAs<TAsset>(c)->CCA, -1, 1, false);
      } else if (c->Entry() && (c->Entry()->Groups.Contains(EGRP_VEHICLE) || c->Entry()->Groups.Contains(EGRP_VESSEL))) {
        K4(c);
      } else if (auto* bld = ItemAs<TBldLnd>(c)) {
        // The building works out its own income first, because K6 then reads its years and splits
        // its pays.
        bld->CalcIncome();
        if (IncIs(c, icl::TBusBuild)) BusBuildRefreshCalcItems(c);
        K6(bld);
      }
    }
  }
  // 10, 11.
  NormaliseAll(b.NetIncome);
  NormaliseAll(b.TaxableIncome);
  if (b.CCA && b.NetIncome && b.NetIncome->Pays())
    for (TPay* p : *b.NetIncome->Pays())
      if (p->Val() < 0) p->SetProps(p->Props() + ",LOSS");
  // 12. Capital cost allowance.
  for (TFinItem* c : b.Children) {
    if (c->isExclude()) continue;
    // The building test comes first because a building can also be a TAsset, and it must go
    // through K8 rather than the clamped K7.
    if (auto* bld = ItemAs<TBldLnd>(c)) K8(bld, b.TotalIncome);
    else if (auto* a = ItemAs<TAsset>(c); a && a->CCA && IncUpper(c->SpecProps().Values("BuyLease")) != "LEASE")
      K7(a, b.TotalIncome, true);
  }
  // 13, 14.
  for (TFinItem* c : b.Children) K9(b.TotalIncome, c);
  NormaliseAll(b.TotalIncome);
  NormaliseAll(b.CCA);
  NormaliseAll(b.CCACG);
  // 15. In the personal products the allowance is claimed only in loss years.
  if (personal && b.CCA && b.NetIncome && b.NetIncome->Pays())
    for (TPay* p : *b.NetIncome->Pays()) {
      std::string props = p->Props();
      if (props.find(",LOSS") == std::string::npos) {
        if (TPay* c = b.CCA->PayByYear(p->Year())) c->SetNomVal(0);
      }
      for (std::size_t k; (k = props.find(",LOSS")) != std::string::npos;) props.erase(k, 5);
      p->SetProps(props);
    }
  // 16.
  if (md && md->Product() == PROD_KXUS) K10();
  // 17. Restricted farm losses.
  if (md && (md->Product() == PROD_KX || md->Product() == PROD_GQ || md->Product() == PROD_KXUS) && b.TotalIncome &&
      b.TotalIncome->Pays())
    for (TPay* own : *b.TotalIncome->Pays()) {
      // Outside the personal products the limit is applied to a clone, so total income keeps the
      // full loss and only RestrictedTotalIncome is limited. In the personal products total income
      // itself is limited, then cloned.
      std::unique_ptr<TPay> copy;
      TPay* P = own;
      if (!personal) {
        copy = own->Clone();
        P = copy.get();
      }
      if (b.RestrictLoss && P->NomVal() < 0) {
        const double L = -P->NomVal();
        if (L >= kFarmLossFirst) {
          // A loss of 12500 becomes 2500 + 5000 = 7500. A loss of 40000 has a half of 18750, cut
          // to 15000, and becomes 17500, the largest result possible.
          const double half = (L - kFarmLossFirst) / 2;
          P->SetNomVal(-(kFarmLossFirst + std::min(half, kFarmLossHalfCap)));
        }
        // A smaller loss is kept in full.
      }
      if (b.RestrictedTotalIncome) b.RestrictedTotalIncome->AddPay(copy ? std::move(copy) : P->Clone());
    }
  // 18. Net losses.
  if (b.NetIncome && b.NetLosses && b.NetIncome->Pays())
    for (TPay* p : *b.NetIncome->Pays()) {
      // Moves each loss out of net income: -800 becomes 0 there and 800 in NetLosses, and a year
      // without a loss gets 0. This has to follow step 15, whose marks were taken from the
      // negative values.
      auto c = p->Clone();
      if (p->Val() < 0) {
        c->SetNomVal(-p->NomVal());
        p->SetNomVal(0);
      } else {
        c->SetNomVal(0);
      }
      b.NetLosses->AddPay(std::move(c));
    }
  // 19. Inventory.
  if (b.Inventory && b.Inventory->Pays())
    for (TPay* inv : *b.Inventory->Pays())
      if (const TPay* g = gross->PayByYear(inv->Year()))
        inv->SetProps(FloatToStrDot(b.InvOpen) + "," + FloatToStrDot(g->Val() * -inv->NomVal() / 100));
  if (b.Inventory && md && md->Product() == PROD_RJ) md->CalcInventory();
  // 20. A business ending this year reports its income over a whole year.
  if (md && md->Product() == PROD_KX && CurYear == EndYear && b.NetIncome)
    if (TPay* p = b.NetIncome->PayByYear(EndYear)) {
      const int m = MonthOf(b.NetIncome->dtEnd());
      // Net income of 30000 ending in June becomes 30000 x 12 / 6 = 60000; an end in December
      // changes nothing.
      if (m > 0) p->SetNomVal(p->NomVal() * 12 / m);
    }
}

void TBusiness::CalcIncome() {
  // The first ownership pay alone decides who the owners are for the whole run. Without one, the
  // result children keep their previous values.
  TSharesList* owners = Ownership && Ownership->Pays() && !Ownership->Pays()->Empty() ? Ownership->Pays()->Get(0) : nullptr;
  if (!owners) return;
  // The run needs the gross income and both expense children; a business missing one of them is
  // left as it is.
  if (!GrossIncome || !FixedExp || !VarExp) return;
  TBusinessIncomeRun run(*this, *owners);
  run.Run();
}

}  // namespace zq
