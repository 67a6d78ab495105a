// The contributions of a registered plan: the contribution children and their kinds, incomes,
// the two-tier employer formula, the last contribution years and the yearly contribution step.
#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnRJIPPContrib.h"
#include "items/plans/ZQFnESPP.h"
#include "items/plans/ZQFnPortfolioFees.h"
#include "items/plans/ZQFnRetPlan.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

// Accepts nil and also matches descendants of the class, so a test for a base class covers its
// subclasses.
bool RcIs(const TFinItem* Item, icl::TItemClassId Id) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(Id));
}

// An item without an entry gives 0, so the test for a positive entry in ApplyESPP passes over it
// as well as over negative entries.
std::int32_t RcEntryID(const TFinItem* Item) { return Item && Item->Entry() ? Item->Entry()->EntryID : 0; }

// Any non-zero integer counts as set; a missing or unreadable value counts as not set.
bool RcFlag(const TStringList& s, const std::string& Key) { return StrToIntDef(s.Values(Key), 0) != 0; }

// A value outside 0..255 falls back to Def instead of being cut to the nearest bound: "300" with
// Def 1 gives 1. A month of 0 or 13 still gets through, which is why AddConPay clamps it.
std::uint8_t RcByte(const TStringList& s, const std::string& Key, int Def) {
  const int v = StrToIntDef(s.Values(Key), Def);
  return v >= 0 && v <= 255 ? std::uint8_t(v) : std::uint8_t(Def);
}

// The first pay's and the last pay's years of an item; false without pays.
bool PayYears(const TFinItem* c, std::int32_t& First, std::int32_t& Last) {
  if (!c || c->Pays()->Empty()) return false;
  // Only the two ends are read, so the range is right only while the pays are kept in year order.
  First = c->Pays()->Get(0)->Year();
  Last = c->Pays()->Last()->Year();
  return true;
}

// Ends a child on 1 January of Year, its start kept.
void EndOnJan1(TFinItem* c, std::int32_t Year) {
  if (c) c->ShiftDate(c->dtStart(), EncodeDate(Year, 1, 1), nullptr, false);
}

// Removes an item and its children from the model's indexes.
void Unindex(TModelData* md, TFinItem* Item) {
  // Walks the children first and touches the indexes only; taking the item out of its parent is
  // left to the caller.
  if (!md || !Item) return;
  for (TFinItem* c : Item->Children) Unindex(md, c);
  md->DeleteFromFinItemsLists(Item);
}

// The amount of a year's own or employer contribution pay, with the contributor at 100 % when
// the pay is made.
TPay* PayForYear(TRetPlan* Plan, TFinItem* Child, std::int32_t Year, TParticipant* Contributor) {
  // An existing pay comes back as it is, with its payers unchanged; only a new one is given the
  // contributor.
  if (TPay* p = Child->PayByYear(Year)) return p;
  auto np = std::make_unique<TPay>(Year);
  TPay* raw = np.get();
  Child->AddPay(std::move(np));
  Plan->SetContributors(raw, Contributor);
  return raw;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The contribution children

TItemClass TRetPlanCon::ClassInfo() { return ItemClassOf(icl::TRetPlanCon); }

// Returns the stored name, so what SetDefConNames assigns is what callers see.
std::string TRetPlanCon::GetName() const { return FName; }

void TRetPlanCon::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  const TStringList& s = *lSpecProps;
  Freq = RcByte(s, "Freq", 0);
  Month = RcByte(s, "Month", 1);
  Day = StrToIntDef(s.Values("Day"), 1);
  isMaximized = RcFlag(s, "Maximized");
  isMaximizedProp = RcFlag(s, "MaximizedP");
  isContribCash_old = RcFlag(s, "ContribCash");
  ContribCashFromYear = StrToIntDef(s.Values("ContribCashFromYear"), 0);
  const double m = StrToFloatDefDot(s.Values("MaxVal"), 0);
  // A cap that is not a finite number becomes 0, which CalcCon treats as no cap.
  MaxVal = std::isfinite(m) ? m : 0;
  isTwoRates = RcFlag(s, "2RATES");
}

// The keys must stay the same as in DecodeSpecProps, and the flags are written as "1" or "0"
// because RcFlag reads integers.
void TRetPlanCon::EncodeSpecProps() {
  TFinItem::EncodeSpecProps();
  TStringList& s = *lSpecProps;
  auto b = [](bool v) { return std::string(v ? "1" : "0"); };
  s.SetValue("Freq", std::to_string(int(Freq)));
  s.SetValue("Month", std::to_string(int(Month)));
  s.SetValue("Day", std::to_string(Day));
  s.SetValue("Maximized", b(isMaximized));
  s.SetValue("MaximizedP", b(isMaximizedProp));
  s.SetValue("ContribCash", b(isContribCash_old));
  s.SetValue("ContribCashFromYear", std::to_string(ContribCashFromYear));
  s.SetValue("MaxVal", FloatToStrDot(MaxVal));
  s.SetValue("2RATES", b(isTwoRates));
}

TItemClass TRetPlanConWithRatedHandler::ClassInfo() { return ItemClassOf(icl::TRetPlanConWithRatedHandler); }

void TRetPlanConWithRatedHandler::AfterCreate() {
  TRetPlanCon::AfterCreate();
  // The handler captures this child, so it must not be called once the child is gone.
  ValRatedHandler = [this](bool FromNow, TPay* Pay) { return ValRated(FromNow, Pay); };
}

void TRetPlanConWithRatedHandler::AfterLoaded() {
  TRetPlanCon::AfterLoaded();
  // Without a handler from AfterCreate the pays keep their own rating. Only pays present at this
  // moment are given the handler here.
  if (!ValRatedHandler) return;
  for (TPay* p : *Pays()) p->SetValRatedHandler(ValRatedHandler);
}

// A yearly contribution is all or nothing: its month decides whether the whole amount counts in
// the end year or, when rating from now, in the plan date's year. Other cases go to the pension
// plan item above the child, if there is one, or else to the pay.
double TRetPlanConWithRatedHandler::ValRated(bool FromNow, TPay* Pay) {
  const TDateTime d = const_cast<TRetPlanConWithRatedHandler*>(this)->ToFinDate(CurDate);
  const std::int32_t endYear = YearOf(dtEnd());
  if (Freq == 0 && ((FromNow && Pay->Year() == YearOf(d)) || Pay->Year() == endYear)) {
    // The end year is tested before the current year, so when both are the same year only the end
    // date counts. With Month 6, an end in March gives 0 and an end in September gives the full
    // amount.
    if (Pay->Year() == endYear) return MonthOf(dtEnd()) < Month ? 0 : Pay->NomVal();
    // The plan date's own month still counts: in May, a contribution of month 5 is kept whole and
    // one of month 4 gives 0.
    return Month < MonthOf(d) ? 0 : Pay->NomVal();
  }
  if (auto* p = ItemAs<TRJIPPContrib>(Parent())) return p->GetPayValRated(Pay, FromNow);
  return Pay->GetValRated(FromNow);  // the pay's own proration
}

// ---------------------------------------------------------------------------------------------
// Names

void TRetPlan::SetDefConNames() {
  // The symbol and the language are read at each call, so after either changes the names stay as
  // they were until this runs again.
  const std::string& c = RetPlanCurrencySymbol;
  if (IsFrenchLanguage) {
    if (EmpCon) EmpCon->FName = "Contributions de employeur en %";
    if (YourCon) YourCon->FName = "Vos contributions en %";
    if (EmpConD) EmpConD->FName = "Contributions de employeur en " + c;
    if (YourConD) YourConD->FName = "Vos contributions en " + c;
  } else {
    if (EmpCon) EmpCon->FName = "Employer % contributions";
    if (YourCon) YourCon->FName = "Your % contributions";
    if (EmpConD) EmpConD->FName = "Employer " + c + " contributions";
    if (YourConD) YourConD->FName = "Your " + c + " contributions";
  }
}

// ---------------------------------------------------------------------------------------------
// Contribution kinds

void TRetPlan::ApplyConTypes() {
  // The role field is passed by reference so that it cannot keep pointing at a removed child. The
  // indexes are cleared before the extraction, while the child and everything below it can still
  // be walked.
  auto free = [this](TFinItem*& c) {
    if (!c) return;
    Unindex(md, c);
    ExtractChild(c);
    c = nullptr;
  };
  // Each side keeps at most one child, percentage or dollar. Switching between salary and salary
  // with bonus keeps the percentage child and its pays, as both kinds use it.
  if (YourConType == RETCON_NONE || YourConType == RETCON_ABS) free(YourCon);
  if (YourConType == RETCON_NONE || YourConType == RETCON_SALPCNT || YourConType == RETCON_SALBNSPCNT) free(YourConD);
  if (EmpConType == RETCON_NONE || EmpConType == RETCON_ABS) free(EmpCon);
  if (EmpConType == RETCON_NONE || EmpConType == RETCON_SALPCNT || EmpConType == RETCON_SALBNSPCNT) free(EmpConD);

  // New children are created with the owners, shares and enabled flags of the first ownership pay;
  // without one the list stays empty.
  TSharesList owners;
  if (Ownership && !Ownership->Pays()->Empty()) {
    const TPay* p = Ownership->Pays()->Get(0);
    for (int i = 0; i < p->Count(); ++i) owners.AddShare(p->Get(i)->Party, p->Get(i)->Share)->Enabled = p->Get(i)->Enabled;
  }
  const bool ownPcnt = YourConType == RETCON_SALPCNT || YourConType == RETCON_SALBNSPCNT;
  const bool empPcnt = EmpConType == RETCON_SALPCNT || EmpConType == RETCON_SALBNSPCNT;
  struct Need {
    TFinItem** Role;
    bool Needed;
    const char* Hint;
    int LastKind;  // 0 employer, 1 own percentage, 2 own dollar default
  } needs[] = {{&YourCon, ownPcnt, "ConOwnPcnt", 1},
               {&YourConD, YourConType == RETCON_ABS, "ConOwn", 2},
               {&EmpCon, empPcnt, "ConEmpPcnt", 0},
               {&EmpConD, EmpConType == RETCON_ABS, "ConEmp", 0}};
  // The last years are worked out once, and only if a child is really created.
  bool haveYears = false;
  std::int32_t empY = 0, ownPY = 0, ownDMax = 0, ownDDef = 0;
  for (const Need& n : needs) {
    // A child that already exists is left alone, so calling this again with the same kinds creates
    // nothing twice.
    if (!n.Needed || *n.Role || !md || !Entry()) continue;
    TEntry* ce = nullptr;
    for (const auto& e : Entry()->Children)
      if (e->fHint == n.Hint) {
        ce = e.get();
        break;
      }
    // When the plan's entry has no child entry with this hint, the role stays nil, and CalcCon has
    // to cope with that.
    if (!ce) continue;
    TFinItem* c = md->CreateFinItem(ce, ce->fHint, this, &owners);
    if (!c) continue;
    *n.Role = c;
    c->AfterNewCreated(&owners);
    if (!haveYears) {
      CalcLastConYears(empY, ownPY, ownDMax, ownDDef);
      haveYears = true;
    }
    const std::int32_t last = n.LastKind == 0 ? empY : n.LastKind == 1 ? ownPY : ownDDef;
    // This only shortens a new child; one that already ends earlier keeps its end.
    if (YearOf(c->dtEnd()) > last) EndOnJan1(c, last);
    if (n.Role == &YourConD) {
      while (!c->Pays()->Empty() && c->Pays()->Last()->Year() > ownDMax) c->DeletePay(c->Pays()->Count() - 1);
      // Trimming may have removed every pay, hence the test before the last one left is marked as
      // a node.
      if (TPay* l = c->Pays()->Last()) l->SetNode(true);
    }
  }
  SetDefConNames();
}

// Adding empties the plan and switches off the owner's contribution, then hides the children that
// make no sense beside a share purchase plan. Turning back shows those children again but does not
// restore the value, the deleted children or the contribution settings.
void TRetPlan::ApplyESPP(bool Add, bool CreateESPP) {
  TParticipant* party = FindOwner();
  if (Add) {
    SetValue(0);
    CURHOLD = "1|0|0|0";
    if (Ownership)
      for (TPay* p : *Ownership->Pays()) p->SetProps("1|0|0|0");
    // The children to delete are collected first, because deleting them inside the loop would
    // change the list being walked.
    std::vector<TFinItem*> gone;
    for (TFinItem* c : Children)
      if (RcEntryID(c) > 0 && !RcIs(c, icl::TPortfolioFees) && !RcIs(c, icl::TRetPlanESPP)) gone.push_back(c);
    for (TFinItem* c : gone)
      if (md) md->DeleteFinItemX(c, true, true);
    if (party) {
      SetContribChecked(party->ID, false);
      SetContribPercent(party->ID, 0);
    }
  }
  std::vector<TFinItem*> toggle;
  if (TransIn) toggle.push_back(TransIn);
  if (ContribUnusedLimit) toggle.push_back(ContribUnusedLimit);
  for (TFinItem* t : *TransOut()) toggle.push_back(t);
  for (TFinItem* t : toggle) t->SetVisible(!Add, Add);
  for (TFinItem* c : Children)
    if (c->FName == "Current holdings") c->SetVisible(!Add, false);
  // Without CreateESPP the held share purchase plan itself is neither created nor deleted.
  if (!CreateESPP || !md) return;
  TFinItem* espp = nullptr;
  for (TFinItem* c : Children)
    if (RcIs(c, icl::TRetPlanESPP)) espp = c;
  // A share purchase plan already present is kept rather than joined by a second one; without an
  // owner the new entry is added for party -1.
  if (Add && !espp) md->AddEntry(this, ESPPEntryID(), party ? party->ID : -1);
  else if (!Add && espp) md->DeleteFinItemX(espp, true, true);
}

// The two flags work independently: Add governs the unused-room contribution and the owner's
// contribution settings, LockedIn only the children of one entry.
void TRetPlan::ApplyLIRA(bool Add, bool LockedIn) {
  if (ContribUnusedLimit) {
    ContribUnusedLimit->SetVisible(!Add, Add);
    if (Add)
      if (TParticipant* p = FindOwner()) {
        SetContribChecked(p->ID, false);
        SetContribPercent(p->ID, 0);
      }
  }
  for (TFinItem* c : Children)
    if (RcEntryID(c) == -5459) c->SetVisible(!LockedIn, false);
}

// ---------------------------------------------------------------------------------------------
// Incomes and the employer formula

void TRetPlan::FindEmpIncome(const std::vector<std::int32_t>& EntryIDs, bool FullYear, TIndDblList& List) {
  // Cleared before the contributor is looked up, so a plan without one gets an empty list and not
  // the previous incomes.
  List.Clear();
  TParticipant* c = FindContributor();
  if (!c || !md) return;
  TFinItemList items;
  md->FindByEntryIDOwned(&items, EntryIDs, c->ID, false);
  for (TFinItem* i : items)
    for (TPay* p : *i->Pays()) {
      if (!p->Enabled()) continue;
      // Each pay is rounded before it is added, so two pays of 100.4 give 200, not 201.
      const double v = RoundToDecimals(FullYear ? p->FullVal() : p->GetValRated(false), 0);
      List.FindOrAdd(p->Year())->Val += v;
    }
}

std::int32_t TRetPlan::GetEmpMonth(const std::vector<std::int32_t>& EntryIDs, std::int32_t Year) {
  std::int32_t m = 12;
  TParticipant* c = FindContributor();
  if (!c || !md) return m;
  TFinItemList items;
  md->FindByEntryIDOwned(&items, EntryIDs, c->ID, false);
  // If several items end in the year, the last one found decides, not the latest month. An item
  // ending in August 2030 gives 8 for 2030 and leaves 12 for other years.
  for (TFinItem* i : items)
    if (YearOf(i->dtEnd()) == Year) m = MonthOf(i->dtEnd());
  return m;
}

double TRetPlan::CalcEmpContribVal(const TIndDblList& Incomes, std::int32_t Year, bool, double Rate1,
                                   double Rate2, double SalaryFactor) {
  // The factor scales the income before the tiers are applied, so it can move income across the
  // tier boundary as well as change the result.
  const double income = Incomes.GetVal(Year) * SalaryFactor;
  if (income <= 0) return 0;
  return CalcTwoTierValue(Year, md ? &md->GovInflRate() : nullptr, income, Rate1, Rate2);
}

// ---------------------------------------------------------------------------------------------
// Last contribution years

std::int32_t TRetPlan::CalcLastRetPlanConYear() {
  TParticipant* o = FindOwner();
  TParticipant* c = FindContributor();
  if (!o || !c) return YearOf(ToFinDate(CurDate));
  // The earliest of three years wins. For an owner born in 1960 the age limit of 71 gives 2031,
  // but a contributor whose life expectancy ends in 2028 brings it down to 2028.
  return std::min({c->LifeExpYear(), o->LifeExpYear(), YearOf(o->Birthday()) + LAST_CON_AGE});
}

void TRetPlan::CalcLastConYears(std::int32_t& EmpYear, std::int32_t& OwnPcntYear, std::int32_t& OwnDMaxYear,
                                std::int32_t& OwnDDefYear) {
  // The base gives all four the same year; callers still keep them apart because an override may
  // return different ones.
  EmpYear = OwnPcntYear = OwnDMaxYear = OwnDDefYear = CalcLastRetPlanConYear();
}

void TRetPlan::SetContributors(TPay* Pay, TParticipant* DefContributor) {
  if (!Pay) return;
  // Clearing first replaces the payers instead of adding to them; a nil contributor leaves the pay
  // without any.
  Pay->Clear();
  if (DefContributor) Pay->AddShare(DefContributor, 100);
}

// ---------------------------------------------------------------------------------------------
// The yearly contributions

void TRetPlan::CalcCon(TIndDblList& Contribs) {
  // 1. Incomes.
  TIndDblList ownInc, empInc;
  // Entry 608 is read only for the salary and bonus kind. The own side also reads 3337, which the
  // employer side leaves out.
  FindEmpIncome(YourConType == RETCON_SALBNSPCNT ? std::vector<std::int32_t>{601, 608, 3337}
                                                 : std::vector<std::int32_t>{601, 3337},
                true, ownInc);
  FindEmpIncome(EmpConType == RETCON_SALBNSPCNT ? std::vector<std::int32_t>{601, 608} : std::vector<std::int32_t>{601},
                true, empInc);
  // Filled only while empty and then reused by later runs, so a change of income shows here only
  // after the list has been cleared. Unlike the two lists above it holds rated values, not
  // full-year ones.
  if (ylEmpIncome->Empty()) FindEmpIncome({601}, false, *ylEmpIncome);
  // 2. The result children start from zero.
  for (TFinItem* c : {Contrib, TaxContrib, EmpContrib})
    if (c) c->ZeroPays(0, false);
  // AddConPay adds to this list and to the result pays, so without the reset a second run would
  // double every amount.
  Contribs.Clear();
  TParticipant* contributor = FindContributor();
  std::int32_t empY = 0, ownPY = 0, ownDMax = 0, ownDDef = 0;
  CalcLastConYears(empY, ownPY, ownDMax, ownDDef);
  const bool noLimit = lSpecProps->Values("NOLIMIT") == "1";
  // 3. The two sides; pays older than ten years go.
  TFinItem* own = YourCon ? YourCon : YourConD;
  // On both sides the percentage child takes precedence over the dollar child.
  TFinItem* emp = EmpCon ? EmpCon : EmpConD;
  if (own)
    while (!own->Pays()->Empty() && own->Pays()->Get(0)->Year() < CurYear - 10) own->DeletePay(0);
  // 4. The years.
  auto* espp = ItemAs<TRetPlanESPP>(FindESPP());
  bool any = false;
  std::int32_t first = 0, last = 0;
  for (TFinItem* c : {YourCon, YourConD, EmpCon, EmpConD}) {
    std::int32_t f = 0, l = 0;
    if (!PayYears(c, f, l)) continue;
    first = any ? std::min(first, f) : f;
    last = any ? std::max(last, l) : l;
    any = true;
  }
  // With no pays on either side the results stay at zero and the children's end dates are not
  // touched.
  if (!any) return;
  // Years without a pay must be covered too, since the share purchase plan can supply the amounts
  // and the own pays are then made on the way.
  if (espp) {
    first = CurYear;
    last = std::max(last, ownPY);
  }
  // Past years are not calculated again; their result pays stay at the zero set in step 2.
  first = std::max<std::int32_t>(first, CurYear);
  // 5. Each year.
  for (std::int32_t y = first; y <= last; ++y) {
    double s = 0, e = 0;
    std::int32_t m = 12;
    TPay* ownPay = own ? own->PayByYear(y) : nullptr;
    TPay* empPay = emp ? emp->PayByYear(y) : nullptr;
    // If none of these holds, the employer side is skipped too: both amounts stay 0, and step 7
    // writes that 0 into the year's pays.
    if (espp || YourConD || ylEmpIncome->GetVal(y) > 0 || ownPay) {
      m = GetEmpMonth({601}, y);
      if (espp && espp->ContribBasedOnESPPValues() && own) {
        // Both sides start from the employer-side income here. With an income of 60,000 and
        // ConPcnt 5, s is 3,000; a ConEmpMatch of 50 then gives e = 1,500, while without matching
        // a ConEmpSalary of 3 gives 1,800.
        s = empInc.GetVal(y) * espp->ConPcnt / 100;
        ownPay = PayForYear(this, own, y, contributor);
        ownPay->SetNomVal(s);
        ownPay->SetRuleNo(0);
        e = espp->isEmpMatch ? s * espp->ConEmpMatch / 100 : empInc.GetVal(y) * espp->ConEmpSalary / 100;
      } else {
        if (YourCon && ownPay && y <= ownPY) {
          const TConRates r = ReadConRates(ownPay->Props());
          s = CalcEmpContribVal(ownInc, y, false, r.Rate1 / 100, r.Rate2 / 100, 1);
          // The child's own cap applies before the common limit below, which may lower the amount
          // further.
          if (auto* rc = ItemAs<TRetPlanCon>(YourCon); rc && rc->MaxVal > 0) s = std::min(s, rc->MaxVal);
        } else if (!YourCon && YourConD && ownPay && y <= ownDDef) {
          s = ownPay->GetValRated(false);
          SetContributors(ownPay, contributor);
        }
        if (empPay && y <= empY) {
          if (EmpCon) {
            const TConRates r = ReadConRates(empPay->Props());
            e = CalcEmpContribVal(empInc, y, false, r.Rate1 / 100, r.Rate2 / 100, 1);
            if (auto* rc = ItemAs<TRetPlanCon>(EmpCon); rc && rc->MaxVal > 0) e = std::min(e, rc->MaxVal);
          } else {
            e = empPay->GetValRated(false);
          }
        }
      }
      if (!noLimit) {
        // The limit applies to both sides together and cuts them in proportion. With s = 20,000, e
        // = 10,000 and L = 24,000, k is 0.8 and they become 16,000 and 8,000. Without a model L is
        // 0, so both drop to 0 unless NOLIMIT is set.
        const double L = md ? md->InflateTaxValue(MoneyPurchaseLimit, y) : 0;
        if (s + e != 0 && s + e > L) {
          const double k = std::max(L, 0.0) / (s + e);
          s = RoundToDecimals(s * k, -1);
          e = RoundToDecimals(e * k, -1);
        }
      }
    }
    // 6. Posting.
    AddConPay(contributor, y, m, false, TaxContrib, Contrib, Contribs, own, s);
    // The employer's part has no cash child: it enters the plan through Contribs and EmpContrib
    // but is not added to Contrib, which holds the contributor's own cash.
    AddConPay(contributor, y, m, false, EmpContrib, nullptr, Contribs, emp, e);
    // 7. Write-back of the computed amounts.
    auto writeBack = [](TFinItem* pcnt, TFinItem* dlr, TPay* p, double v) {
      if (!p) return;
      if (pcnt) {
        std::string props = p->Props();
        // Only the third field changes; the two rates before it are the input of the next run and
        // must survive.
        SetNthToken(props, ",", FloatToStrDot(v), 3);
        p->SetProps(props);
      } else if (dlr) {
        if (p->GetValRated(false) != v) p->SetVal(std::max(v, 0.0));
        if (p->NomVal() < 0) p->SetNomVal(0);
      }
    };
    writeBack(YourCon, YourConD, own ? own->PayByYear(y) : nullptr, s);
    writeBack(EmpCon, EmpConD, emp ? emp->PayByYear(y) : nullptr, e);
  }
  // 8. The children end with their last years; the dollar pays become nodes.
  EndOnJan1(YourCon, ownPY);
  // Unlike the creation step, this sets the end without comparing, so it can move a child's end
  // later as well as earlier.
  EndOnJan1(YourConD, ownDDef);
  EndOnJan1(EmpCon, empY);
  EndOnJan1(EmpConD, empY);
  for (TFinItem* c : {YourConD, EmpConD})
    if (c) MarkPayNodes(c);
}

void TRetPlan::AddConPay(TParticipant* Contributor, std::int32_t Year, std::int32_t Months, bool FullYear,
                         TFinItem* TaxChild, TFinItem* CashChild, TIndDblList& List, TFinItem* ConChild,
                         double Amount) {
  // Nothing is posted for zero or less, so no empty result pays are created.
  if (Amount <= 0) return;
  std::int32_t month = 12;
  bool yearly = true;
  // A nil child or one of another class keeps the defaults, a single payment in December.
  if (auto* rc = ItemAs<TRetPlanCon>(ConChild)) {
    // The stored month can be any byte, while EncodeDate needs 1 to 12.
    month = std::clamp<std::int32_t>(rc->Month, 1, 12);
    yearly = rc->Freq == 0;
  }
  const TDateTime planDate = ToFinDate(CurDate);
  double cash = 0;
  if (yearly || FullYear) {
    const TDateTime d = FullYear ? EncodeDate(Year, 12, 31) : EncodeDate(Year, month, DaysInAMonth(Year, month));
    // The list is keyed by the day number, so own and employer amounts that fall on the same day
    // add up.
    List.FindOrAdd(std::int32_t(d))->Val += Amount;
    // A payment dated before the plan date is no longer cash to come, yet it stays in the list and
    // in the taxable amount.
    cash = planDate > d ? 0 : Amount;
  } else {
    // Months is the last month of employment. For 12,000 and 8 months, each month end from January
    // to August gets 1,500; with a plan date of 15 May only May to August count as cash, 6,000.
    const std::int32_t m = std::clamp<std::int32_t>(Months, 1, 12);
    for (std::int32_t i = 1; i <= m; ++i) {
      const TDateTime d = EncodeDate(Year, i, DaysInAMonth(Year, i));
      List.FindOrAdd(std::int32_t(d))->Val += Amount / m;
      if (d >= planDate) cash += Amount / m;
    }
  }
  if (cash > 0 && CashChild) PayForYear(this, CashChild, Year, Contributor)->AddAbsNomVal(Contributor, cash);
  if (TaxChild) {
    TPay* t = PayForYear(this, TaxChild, Year, Contributor);
    // The taxable side takes the full amount, including the part dated before the plan date.
    t->SetNomVal(t->NomVal() + Amount);
  }
}

void TRetPlan::AdjustContribEndYear(TFinItem* Child) {
  if (Child) Child->SpecProps().SetValue("READONLY", "");
}

// Reads the own cash contributions only, as the employer's part is not posted to Contrib; a
// missing child or pay gives 0.
double TRetPlan::GetContibutionsVal(std::int32_t Year) {
  TPay* p = Contrib ? Contrib->PayByYear(Year) : nullptr;
  return p ? p->GetValRated(false) : 0;
}

double TRetPlan::GetCurrentYearContributions() {
  double s = 0;
  // For percentage children the amount is the third field that CalcCon writes back, so it is as
  // current as the last run of CalcCon. The dollar children below give their nominal values
  // directly.
  for (TFinItem* c : {EmpCon, YourCon})
    if (c) s += c->PropValByYear(CurYear, 3);
  for (TFinItem* c : {EmpConD, YourConD, ContribUnusedLimit})
    if (c) s += c->NomValByYear(CurYear);
  return s;
}

}  // namespace zq
