// The employment and the business: role children, settings, editing events, ownership and
// dates. The yearly income of the business is in ZQFnBusiness_Income.cpp.
#include "items/loans/ZQFnBusiness.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/assets/ZQFnAsset.h"
#include "items/assets/ZQFnBldLnd.h"
#include "items/assets/ZQFnECP.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnOwned.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnLoans.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq {

// Keeps an employment and a business consistent with their child items. Loading sorts the children
// into role pointers by entry class, type or hint, and the other methods work through those
// pointers, so they must be set again when the children change. An edit of a child comes in
// through AfterChildEdit, which spreads dates, owners or accounts to the siblings and then
// recalculates or notifies. For the business, date changes run through ShiftDateWithSellAsset and
// owner changes through ReplacePayers and ReplaceOwnership, with the first pay of the ownership
// child as the source of the owners.
TItemClass TEmployee::ClassInfo() { return ItemClassOf(icl::TEmployee); }
TItemClass TBusiness::ClassInfo() { return ItemClassOf(icl::TBusiness); }
TItemClass TBusinessExpenses::ClassInfo() { return ItemClassOf(icl::TBusinessExpenses); }

namespace {

// The item class number of the fixed and variable expense children.
constexpr std::int32_t kBusinessExpensesClassNo = 209;

// Gives 0 for a missing item or entry, which matches none of the role numbers tested here.
std::int32_t BusClassNo(const TFinItem* c) { return c && c->Entry() ? c->Entry()->ItemClassNo : 0; }
int BusTypeID(const TFinItem* c) {
  // The fallback is -1 and not 0, because 0 is a type that TEmployee::AfterChildEdit tests for.
  return c && c->Entry() && c->Entry()->EntryType ? c->Entry()->EntryType->ID : -1;
}
bool BusIs(const TFinItem* c, icl::TItemClassId id) {
  return c && c->ItemClass() && c->ItemClass()->InheritsFrom(ItemClassOf(id));
}
bool BusPersonal(const TModelData* md) {
  return md && (md->Product() == PROD_KX || md->Product() == PROD_KXUS);
}
// A month setting 1 to 12; Def when empty, not a number or out of range.
int BusMonthSetting(const std::string& s, int Def) {
  const int m = StrToIntDef(s, Def);
  // The default is returned as it is, so callers must pass a usable month. With a default of 1,
  // "13", "0" and "June" all give 1, while "6" gives 6.
  return m >= 1 && m <= 12 ? m : Def;
}
// Returns the shares of the first ownership pay, whatever year it is for, or null without one. The
// list still belongs to the ownership child, so it must not be used after that pay is changed or
// removed.
TSharesList* BusOwnersPay(const TFinItem* Item) {
  if (!Item || !Item->Ownership || !Item->Ownership->Pays() || Item->Ownership->Pays()->Empty()) return nullptr;
  return Item->Ownership->Pays()->Get(0);
}
void BusQuickPlan(TModelData* md) {
  if (md) md->SetQuickPlanSettings(-1, false, false, true, false, false);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Employment

TEmployee::TEmployee(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TFinItem(Key, Entry, ItemID, md) {
  // The handler captures this object, so a pay that carries it must not call it after the
  // employment is gone.
  ValRatedHandler = [this](bool FromNow, TPay* Pay) { return ValRated(FromNow, Pay); };
}

void TEmployee::AfterLoaded() {
  TFinItem::AfterLoaded();
  // The roles are cleared first because AfterChildEdit runs this again, and a child found earlier
  // may no longer be there.
  Salary = Benefits = nullptr;
  for (TFinItem* c : Children) {
    if (BusClassNo(c) == -3) Benefits = c;
    else if (BusClassNo(c) == -8)
      for (TFinItem* s : c->Children)
        if (BusClassNo(s) == -1) {
          Salary = s;
          // Leaves just the inner loop: the first class -1 item under a class -8 child is the
          // salary, while the outer loop goes on looking for the benefits.
          break;
        }
  }
  if (Salary && Salary->Pays())
    for (TPay* p : *Salary->Pays()) p->SetValRatedHandler(ValRatedHandler);
}

void TEmployee::AfterNewCreated(TSharesList* slOwners) {
  if (!slOwners || slOwners->Count() == 0 || !slOwners->Get(0)->Party) return;
  auto* who = dynamic_cast<TParticipant*>(slOwners->Get(0)->Party);
  // The month of retirement starts out as the birth month, which needs a participant. OWNER below
  // is stored for any kind of party.
  if (who) SpecProps().SetValue("RETMONTH", std::to_string(MonthOf(who->Birthday())));
  SpecProps().SetValue("OWNER", std::to_string(slOwners->Get(0)->Party->ID));
}

double TEmployee::ValRated(bool FromNow, TPay* Pay) {
  if (!Pay) return 0;
  // The flag is read from the item the pay belongs to, not from the employment, so pays of one
  // employment can be valued in different ways.
  if (Pay->FinItem && Pay->FinItem->SpecProps().Values("FROMRJ") == "1") return SumPayMonthlyValues(FromNow, Pay);
  return Pay->GetValRated(FromNow);
}

TParticipant* TEmployee::FindOwner() {
  const std::string id = SpecProps().Values("OWNER");
  // A stored OWNER decides alone: when it is unreadable or names no participant the result is
  // null, and the children are not searched.
  if (!id.empty()) return md ? md->GetParticipantByID(StrToIntDef(id, -1)) : nullptr;
  // Searches depth first, an item before its children, and takes the first payer of the first pay
  // that has shares. If that payer is not a participant, the item's own children are skipped and
  // the search goes on with its siblings. It is a std::function so that it can call itself.
  std::function<TParticipant*(TFinItem*)> search = [&](TFinItem* it) -> TParticipant* {
    if (it->Pays() && !it->Pays()->Empty() && it->Pays()->Get(0)->Count() > 0)
      return dynamic_cast<TParticipant*>(it->Pays()->Get(0)->Get(0)->Party);
    for (TFinItem* c : it->Children)
      if (TParticipant* p = search(c)) return p;
    return nullptr;
  };
  return search(this);
}

void TEmployee::AfterChildEdit(TFinItem*) {
  // Roles are found again before anything uses Salary or Benefits, since the edit may have
  // replaced children or pays.
  AfterLoaded();
  TParticipant* owner = FindOwner();
  if (owner) {
    const int retMonth = BusMonthSetting(SpecProps().Values("RETMONTH"), 1);
    // -1 stands for "none found yet"; without a type 41 descendant both stay so and no dates are
    // touched.
    TDateTime start = -1, end = -1;
    // Collects the earliest start and the latest end of the type 41 items at every depth. This
    // must finish before redate runs, because redate changes the ends it reads.
    std::function<void(TFinItem*)> span = [&](TFinItem* it) {
      for (TFinItem* c : it->Children) {
        if (BusTypeID(c) == 41) {
          if (start == -1 || start > c->dtStart()) start = c->dtStart();
          if (end == -1 || end < c->dtEnd()) end = c->dtEnd();
        }
        span(c);
      }
    };
    span(this);
    if (start != -1 && end != -1) {
      SetdtStart(start);
      SetdtEnd(end);
      const int endYear = YearOf(end);
      // The year comes from the latest end and the month from RETMONTH: an end in October 2040
      // with RETMONTH 6 gives 1 June 2040. The employment itself keeps the October date as its
      // end.
      const TDateTime retDate = EncodeDate(endYear, retMonth, 1);
      std::function<void(TFinItem*)> redate = [&](TFinItem* it) {
        for (TFinItem* c : it->Children) {
          // Class -6 items keep their dates, and so does all that lies below them, as the
          // recursion does not enter them.
          if (BusClassNo(c) == -6) continue;
          const int t = BusTypeID(c);
          if (t == 0 || t == 41) {
            // Types 0 and 41 keep their end year and take the first of the retirement month, so a
            // repeated edit gives the same date. These are the types whose children are visited
            // too; the others are moved through ShiftDate.
            c->SetdtEnd(EncodeDate(YearOf(c->dtEnd()), retMonth, 1));
            redate(c);
          } else if (t == 13) {
            c->ShiftDate(start, retDate, this, false);
          } else {
            const TDateTime d = std::min(end, c->dtEnd());
            const int y = YearOf(d);
            // The child is held inside the employment. In the retirement year it ends in the
            // retirement month, in an earlier year in December: with retirement in June 2040, a
            // child ending in 2045 is cut to 1 June 2040 and one ending in 2035 gets 1 December
            // 2035.
            c->ShiftDate(std::max(start, c->dtStart()), EncodeDate(y, y == endYear ? retMonth : 12, 1), this, false);
          }
        }
      };
      redate(this);
      SpecProps().SetValue("RETDATE", FloatToStrDot(retDate));
    }
  }
  int corpOwn = 0;
  if (Salary) {
    corpOwn = StrToIntDef(SpecProps().Values("CORPOWN"), 0);
    Salary->EnableEntryAccount("EMPI", corpOwn != 1);
  }
  if (Benefits) Benefits->EnableEntryAccount("EMPI", corpOwn != 1);
  if (owner && md) {
    TFinItemList list;
    // The owner's stock items depend on the employment just changed, so they are brought up to
    // date before NotifyEdit reports the edit.
    md->FindByClassOwned(&list, {ItemClassOf(icl::TStockOption), ItemClassOf(icl::TStockUnits)}, owner->ID, false);
    for (TFinItem* it : list) TModelData::FamilyRun(it, TModelData::TFamilyOp::ApplyRate);
    TFinItemList sars;
    md->FindByClassOwned(&sars, {ItemClassOf(icl::TSARs)}, owner->ID, false);
    for (TFinItem* it : sars) it->FinishEdit();
    // During an import the quick plan settings are left alone.
    if (!PreparingForImport) BusQuickPlan(md);
  }
  NotifyEdit();
}

// ---------------------------------------------------------------------------------------------
// Income kinds

TBusIncTypes BusIncTypesFromStr(const std::string& s) {
  TBusIncTypes r;
  for (char ch : s) {
    if (ch < '0' || ch > '9') continue;
    // Each digit is a kind of its own, so "13" means kinds 1 and 3 and not thirteen. Other
    // characters and digits above the last kind are ignored, and a repeated digit adds nothing.
    const int v = ch - '0';
    if (v <= BUSINC_NOTSBD) r.Include(static_cast<TBusIncType>(v));
  }
  return r;
}

std::string BusIncTypesToStr(TBusIncTypes t) {
  static const char kDigits[] = "0123456789";
  std::string r;
  for (int v = 0; v <= BUSINC_NOTSBD; ++v)
    if (t.Contains(static_cast<TBusIncType>(v))) r += kDigits[v];
  return r;
}

// ---------------------------------------------------------------------------------------------
// Business expenses

double TBusinessExpenses::CalcExpensesPercent(std::int32_t Year, double ExpSum) {
  auto* b = ItemAs<TBusiness>(Parent());
  const TPay* g = b && b->GrossIncome ? b->GrossIncome->PayByYear(Year) : nullptr;
  // Written as "not above zero" so that a NaN gross income also gives 0 instead of a division.
  // Expenses of 200 on a gross income of 1000 give 20.
  if (!g || !(g->NomVal() > 0)) return 0;
  return ExpSum * 100 / g->NomVal();
}

double TBusinessExpenses::CalcExpenses(std::int32_t Year, double ExpPercent) {
  auto* b = ItemAs<TBusiness>(Parent());
  const TPay* g = b && b->GrossIncome ? b->GrossIncome->PayByYear(Year) : nullptr;
  if (!g || !(g->NomVal() > 0)) return 0;
  // The inverse of CalcExpensesPercent for the same year: 20 percent of 1000 gives 200. Without a
  // positive gross income both give 0, so an amount does not survive the round trip in such a
  // year.
  return g->NomVal() * ExpPercent / 100;
}

// ---------------------------------------------------------------------------------------------
// Business

TBusiness::TBusiness(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TFinItem(Key, Entry, ItemID, md) {
  InsSellAssets = true;
}

void TBusiness::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  const TFinItemSplecProps& ss = SpecProps();
  IncTypes = BusIncTypesFromStr(ss.Values("IncTypes"));
  RestrictLoss = StrToIntDef(ss.Values("LOSR"), 0) != 0;
  const double inv = StrToFloatDefDot(ss.Values("InvOpen"), 0);
  // Text that parses to an infinity or NaN counts as 0, which keeps such a value out of the
  // inventory figures and out of the next save.
  InvOpen = std::isfinite(inv) ? inv : 0;
}

void TBusiness::EncodeSpecProps() {
  TFinItem::EncodeSpecProps();
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("IncTypes", BusIncTypesToStr(IncTypes));
  ss.SetValue("LOSR", RestrictLoss ? "1" : "0");
  ss.SetValue("InvOpen", FloatToStrDot(InvOpen));
}

void TBusiness::AfterLoaded() {
  TFinItem::AfterLoaded();
  // All roles are reset before the search, so a role whose child is gone ends as null. The
  // pointers do not own the children.
  Ownership = nullptr;
  GrossIncome = Credits = NetIncome = NetLosses = TotalIncome = TaxableIncome = nullptr;
  RestrictedTotalIncome = CCA = CCACG = Meals = Inventory = nullptr;
  FixedExp = VarExp = nullptr;
  const bool us = md && md->Product() == PROD_KXUS;
  for (TFinItem* c : Children) {
    const std::int32_t cls = BusClassNo(c);
    const int t = BusTypeID(c);
    // The order of the tests matters: type 8 and type 15 win over any class number, and the CCACG
    // hint is tested before class -4 so that such a child is not taken for CCA. The two expense
    // children share one class number and differ by type. If two children fit a role, the later
    // one is kept.
    if (t == 8) Ownership = c;
    else if (t == 15) NetIncome = c;
    else if (cls == -2) NetLosses = c;
    else if (cls == -3) TotalIncome = c;
    else if (c->Entry() && c->Entry()->fHint == "CCACG") CCACG = c;
    else if (cls == -4) CCA = c;
    else if (cls == -5) GrossIncome = c;
    else if (cls == kBusinessExpensesClassNo && t == 3) FixedExp = ItemAs<TBusinessExpenses>(c);
    else if (cls == kBusinessExpensesClassNo && t == 13) VarExp = ItemAs<TBusinessExpenses>(c);
    else if (cls == -8) Inventory = c;
    else if (cls == -9) Credits = c;
    else if (cls == -12) RestrictedTotalIncome = c;
    else if (cls == -14) Meals = c;
    else if (cls == -15 && us) TaxableIncome = c;
  }
}

void TBusiness::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  const TSharesList* owners = BusOwnersPay(this);
  if (owners && owners->Count() > 1) {
    SetName(GetDefaultJointName(FrenchLanguage));
    SetJointOwnershipName();
  }
  CalcIncome();
  NotifyEdit();
  BusQuickPlan(md);
}

void TBusiness::AfterChildCreated(TFinItem* FinItem) {
  TSharesList* owners = BusOwnersPay(this);
  if (!owners || !FinItem) return;
  const std::int32_t cls = BusClassNo(FinItem);
  // Children of these roles are shared like the business itself, so a new one takes over the
  // owners at once instead of waiting for the next ownership edit.
  if (FinItem == Credits || cls == -11 || cls == -10) ReplacePayers(FinItem, owners);
  if (BusIs(FinItem, icl::TAsset)) {
    ReplaceOwnership(FinItem, owners);
    // Without expense or income children there is no income end to hold the asset to.
    const TDateTime incEnd = GetIncomeEndDate();
    if (incEnd > 0) FinItem->ShiftDate(FinItem->dtStart(), std::min(incEnd, FinItem->dtEnd()), nullptr, false);
  }
}

void TBusiness::AfterChildEdit(TFinItem* FinItem) {
  if (FinItem && FinItem == GrossIncome) {
    TItemStatusSet st = FinItem->Status();
    // Marks the gross income as changed here, because the shift below passes it as the cause and
    // therefore skips it.
    st.Include(isDirty);
    FinItem->SetStatus(st);
    ShiftDate(GrossIncome->dtStart(), GrossIncome->dtEnd(), FinItem, false);
  }
  if (FinItem && FinItem == Ownership && Ownership->Pays() && !Ownership->Pays()->Empty()) {
    // Ownership is saved before the owners are handed on to the children, and the income is
    // recalculated after both in AfterEditSteps.
    SaveOwnership(nullptr);
    TSharesList* owners = Ownership->Pays()->Get(0);
    for (TFinItem* c : Children) {
      const std::int32_t cls = BusClassNo(c);
      if (c == GrossIncome || c == Credits || c == FixedExp || c == VarExp || c == Meals || cls == -11 || cls == -10)
        ReplacePayers(c, owners);
      if (BusIs(c, icl::TAsset)) ReplaceOwnership(c, owners);
    }
  }
  AfterEditSteps();
}

void TBusiness::AfterEditSteps() {
  // Income comes first so that the notification goes out with the new figures in place.
  CalcIncome();
  NotifyEdit();
  BusQuickPlan(md);
}

void TBusiness::AfterChildDelete(TFinItem* FinItem) {
  TFinItem::AfterChildDelete(FinItem);
  // Removing an asset changes the income; other deletions do not recalculate here.
  if (FinItem && BusIs(FinItem, icl::TAsset)) {
    CalcIncome();
    NotifyEdit();
  }
}

void TBusiness::AfterIncludeExclude() {
  TFinItem::AfterIncludeExclude();
  CalcIncome();
}

void TBusiness::BeforeDelete() {
  TFinItem::BeforeDelete();
  if (md && md->Product() == PROD_RJ) {
    // The model's inventory totals leave a business marked so out.
    SpecProps().SetValue("OnDelete", "1");
    md->CalcInventory();
  }
}

void TBusiness::SetIncomeAccounts() {
  if (!md || md->Product() == PROD_UNKNOWN) return;
  if (BusPersonal(md)) {
    if (Entry() && Entry()->EntryID == 727 && CCACG) {
      CCACG->EnableAccount("TI_CGD", !RestrictLoss);
      // Exactly one of the two accounts is on, chosen by RestrictLoss.
      CCACG->EnableAccount("TI_CGL", RestrictLoss);
    }
    return;
  }
  if (!TotalIncome) return;
  // Accounts go back to the entry's own list first. Otherwise those switched on for an earlier
  // income kind or owner would stay on after the settings change.
  TotalIncome->SetAccounts(TotalIncome->Entry() ? TotalIncome->Entry()->Accounts : std::string());
  if (CCA) CCA->SetAccounts(CCA->Entry() ? CCA->Entry()->Accounts : std::string());
  auto both = [&](const char* acc) {
    TotalIncome->EnableAccount(acc, true);
    if (CCA) CCA->EnableAccount(acc, true);
  };
  // One kind decides even when several are set, in the order of these tests. Restricted farming
  // must stand before plain farming, which would otherwise catch it.
  if (IncTypes.Contains(BUSINC_MNGCONS)) both("T125s8239");
  else if (IncTypes.Contains(BUSINC_OILGAS)) both("T125s8041");
  else if (IncTypes.Contains(BUSINC_MINE)) both("T125s8047");
  else if (IncTypes.Contains(BUSINC_FARM) && RestrictLoss) {
    both("T125s9601");
    TotalIncome->EnableAccount("/T4s485:-1", true);
    TotalIncome->EnableAccount("TI_RF", true);
  } else if (IncTypes.Contains(BUSINC_FARM)) {
    both("T125s9600");
    TotalIncome->EnableAccount("/T4s310:-1", true);
    TotalIncome->EnableAccount("/T4s310Fr:-1", true);
    TotalIncome->EnableAccount("TI_F", true);
  } else {
    both("T125s8044");
  }
  // This kind is outside the chain above, so its account comes on top of the one chosen there.
  if (!US() && IncTypes.Contains(BUSINC_MP)) TotalIncome->EnableAccount("B27sMPPD", true);
  TotalIncome->EnableAccount(US() ? "T7s500" : "B7s370", true);
  const TSharesList* owners = FindItemOwners(this);
  if (owners && owners->Count() > 0 && owners->Get(0)->Party) {
    auto* p = dynamic_cast<TParticipant*>(owners->Get(0)->Party);
    // The status of the first owner decides for the whole business; further owners are not looked
    // at.
    if (p && p->RelStatus() == 161) {
      TotalIncome->EnableAccount("T7s300", true);
      TotalIncome->EnableAccount("*B7s330:1", true);
    }
  }
}

bool TBusiness::FinishEdit() {
  SetIncomeAccounts();
  SaveOwnership(nullptr);
  return TFinItem::FinishEdit();
}

void TBusiness::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool) {
  ShiftDateWithSellAsset(AStart, AEnd, CausedBy, InsSellAssets);
}

void TBusiness::ShiftDateWithSellAsset(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool) {
  const int finYearNow = YearOf(ToFinDate(CurDate));
  TItemStatusSet st = Status();
  st.Include(isDirty);
  SetStatus(st);
  const TDateTime oldStart = dtStart();
  SetdtStart(AStart);
  // Read before any child is moved, since the children are compared with it below. When the edited
  // gross income is the cause, it already has its new dates, but the fixed expenses, which
  // GetIncomeEndDate prefers, still hold the old end.
  const TDateTime oldIncomeEnd = GetIncomeEndDate();
  SetdtEnd(AEnd);
  AdjustPays(nullptr, false, false);
  // With KEEPBUS set, a shift that comes from a class asset or building stops here: the business
  // has its new dates and adjusted pays, and the other children stay where they are.
  if (CausedBy && (BusIs(CausedBy, icl::TClassAsset) || BusIs(CausedBy, icl::TBusBuild)) &&
      SpecProps().Values("KEEPBUS") == "1")
    return;
  // Marks a child in Ins mode whose independent end date was modified; the tests below leave the
  // dates of such a child alone.
  auto insLocked = [](TFinItem* c) { return c->Ins_IsInsMode() && c->Ins_IndependentEndDate() && c->fIns_EndDateModified; };
  // A copy: a shift may add or remove children of a child, never of this item, but stay safe.
  std::vector<TFinItem*> kids(Children.begin(), Children.end());
  for (TFinItem* c : kids) {
    if (c == CausedBy) continue;
    if (!BusIs(c, icl::TAsset)) {
      // Moves along just those children that spanned exactly the old period of the business. A
      // child with dates of its own keeps them.
      if (c->dtStart() == oldStart && c->dtEnd() == oldIncomeEnd && !insLocked(c)) c->ShiftDate(AStart, AEnd, CausedBy, false);
      continue;
    }
    auto* asset = ItemAs<TOwned>(c);
    TFinItem* buySell = asset ? asset->BuySell : nullptr;
    TFinItem* additions = nullptr;
    if (auto* f = ItemAs<TFinanced>(c)) additions = f->Additions;
    TDateTime S = c->dtStart(), E = c->dtEnd();
    if (finYearNow >= YearOf(AStart) && finYearNow >= YearOf(c->dtStart()) && c->dtEnd() == std::trunc(oldIncomeEnd)) {
      // The business and the asset have both started by the current financial year and the asset
      // ended with the income: its start stays and its end follows the business. The old end is
      // truncated in the test so that a time of day does not spoil the match.
      E = AEnd;
    } else if (buySell && buySell != c && buySell != additions) {
      // The asset keeps its distance from the start of the business. If a business of 2030 to 2040
      // moves to 2033 to 2038, an asset of 2032 to 2036 moves by three years to 2035 to 2039, and
      // its end is then cut to 2038.
      const TDateTime shift = AStart - oldStart;
      S = std::min(c->dtStart() + shift, AEnd);
      // The start is pulled up to the business just when the business begins after the current
      // financial year; otherwise the asset may have been held before it.
      if (S < AStart && finYearNow < YearOf(AStart)) S = AStart;
      E = std::max(c->dtEnd() + shift, AStart);
      // A building whose end differed from the old income end may outlast the business, so its end
      // is not cut.
      if (E > AEnd && !(BusIs(c, icl::TBusBuild) && c->dtEnd() != oldIncomeEnd)) E = AEnd;
    } else {
      // An asset without a separate buy and sell child takes the whole period of the business.
      c->ShiftDate(AStart, AEnd, CausedBy, false);
      continue;
    }
    if ((S != c->dtStart() || E != c->dtEnd()) && !insLocked(c)) {
      if (BusIs(c, icl::TEligCap)) {
        auto* a = ItemAs<TEligCap>(c);
        // An item of this class is moved just when it is a sale.
        if (!a || !a->IsSell()) continue;
      }
      c->ShiftDate(S, E, CausedBy, false);
    }
  }
}

TFinItem* TBusiness::FindFinItemToShowPanel(TFinItem* FinItem, const std::string&, TFinItem*& FinItemToShow) {
  FinItemToShow = this;
  // These children hold results, so a request for one of them leads to the gross income instead.
  if (FinItem && (FinItem == NetIncome || FinItem == NetLosses || FinItem == TotalIncome || FinItem == TaxableIncome))
    return GrossIncome;
  return FinItem;
}

bool TBusiness::EndSaleRequired() {
  bool r = true;
  if (md && md->Product() == PROD_GQ) {
    r = false;
    const TSharesList* owners = BusOwnersPay(this);
    const int grossEnd = GrossIncome ? YearOf(GrossIncome->dtEnd()) : 0;
    if (owners)
      for (int i = 0; i < owners->Count(); ++i) {
        auto* p = dynamic_cast<TParticipant*>(owners->Get(i)->Party);
        // One owner who outlives the gross income is enough. With the gross income ending in 2040
        // and owners living to 2038 and 2045, the answer is true.
        if (p && p->LifeExpYear() > grossEnd) r = true;
      }
  }
  // A business marked as transferred needs no end sale in this product, whatever was found above.
  if (md && md->Product() == PROD_RJ) r = r && SpecProps().Values("TransferredFromKX") != "1";
  return r;
}

TDateTime TBusiness::GetIncomeEndDate() {
  // Fixed expenses come before the gross income because ShiftDateWithSellAsset needs the old end
  // while the gross income may already carry the new one. The result is 0 without either child,
  // and callers must test for that.
  if (FixedExp) return FixedExp->dtEnd();
  return GrossIncome ? GrossIncome->dtEnd() : 0;
}

bool TBusiness::IsPartnership() {
  const TSharesList* owners = BusOwnersPay(this);
  return owners && owners->Count() > 1;
}

TFinItem* TBusiness::GetFirstAsset() {
  for (TFinItem* c : Children)
    if (BusIs(c, icl::TAsset)) return c;
  return nullptr;
}

std::uint8_t TBusiness::WindUpAction() {
  // The first asset speaks for all of them, which holds as long as the value is set through
  // SetWindUpAction, since that writes to every asset. The date and the target below work the same
  // way.
  auto* a = ItemAs<TAsset>(GetFirstAsset());
  return a ? static_cast<std::uint8_t>(a->WindUpAction) : 0;
}

void TBusiness::SetWindUpAction(std::uint8_t Value) {
  if (Value > DSPCRYSTALLIZE) return;  // not a kind of disposal
  for (TFinItem* c : Children)
    if (auto* a = ItemAs<TAsset>(c)) a->WindUpAction = static_cast<TDspType>(Value);
}

TDateTime TBusiness::WindUpActionDate() {
  auto* a = ItemAs<TAsset>(GetFirstAsset());
  return a ? a->WindUpActionDate : 0;
}

void TBusiness::SetWindUpActionDate(TDateTime Value) {
  for (TFinItem* c : Children)
    if (auto* a = ItemAs<TAsset>(c)) a->WindUpActionDate = Value;
}

std::int32_t TBusiness::WindUpActionTo() {
  auto* a = ItemAs<TAsset>(GetFirstAsset());
  return a ? a->WindUpActionTo : 0;
}

void TBusiness::SetWindUpActionTo(std::int32_t Value) {
  for (TFinItem* c : Children)
    if (auto* a = ItemAs<TAsset>(c)) a->WindUpActionTo = Value;
}

void TBusiness::ReplacePayers(TFinItem* FI, const TSharesList* slOwners) {
  if (!FI || !FI->Pays() || !slOwners) return;
  for (TPay* p : *FI->Pays()) {
    // slOwners must not be one of FI's own pays, because it would be emptied here before it is
    // copied. That is why AfterChildEdit leaves the ownership child out.
    p->Clear();
    p->CopySharesFrom(slOwners);
    // The copied shares are settled against this business's ownership, so Ownership must be set by
    // AfterLoaded before.
    p->FixPayers(nullptr, Ownership, false);
  }
}

void TBusiness::ReplaceOwnership(TFinItem* FI, const TSharesList* slOwners) {
  if (!FI) return;
  // An item may stand as its own ownership; then its pays are not overwritten here.
  if (FI->Ownership && FI->Ownership != FI) {
    ReplacePayers(FI->Ownership, slOwners);
    FI->SetDefBenef(nbAlways);
    FI->Ownership->NotifyEdit();
  }
  if (auto* f = ItemAs<TFinanced>(FI)) {
    if (BusIs(FI, icl::TAsset) && f->Disposals) ReplacePayers(f->Disposals, slOwners);
    if (f->Additions && f->Additions != FI) {
      ReplacePayers(f->Additions, slOwners);
      f->Additions->NotifyEdit();
    }
    // Loans on the asset carry their own ownership and payments, so their payers change with those
    // of the asset. The ownership is saved last, after the new payers are in.
    for (TFinItem* c : FI->Children) {
      auto* m = ItemAs<TMortgage>(c);
      if (!m) continue;
      if (m->Ownership) ReplacePayers(m->Ownership, slOwners);
      if (m->Expense) ReplacePayers(m->Expense, slOwners);
      if (m->Prepayments) ReplacePayers(m->Prepayments, slOwners);
      if (m->Ownership) m->Ownership->NotifyEdit();
      m->SaveOwnership(nullptr);
    }
  }
  // Land and buildings have a gross income of their own, which must be shared among the same
  // owners.
  if (auto* b = ItemAs<TBldLnd>(FI); b && b->GrossIncome) {
    ReplacePayers(b->GrossIncome, slOwners);
    b->GrossIncome->NotifyEdit();
  }
}

std::string TBusiness::GetDefaultJointName(bool InFrench) {
  if (InFrench) {
    // The text table may be missing or lack the word; the English word then stands in, so the name
    // does not end in a blank.
    std::string fr = FrenchTexts ? FrenchTexts->Values("Partnership") : std::string();
    if (fr.empty()) fr = "Partnership";
    std::string name = Entry() ? Entry()->fFrenchName : std::string();
    if (name.empty() && Entry()) name = Entry()->fName;  // an entry without its French name
    return name + " " + fr;
  }
  return (Entry() ? Entry()->fName : std::string()) + " Partnership";
}

void TBusiness::SetJointOwnershipName() {
  // Renames the ownership child, while the business itself gets its name in AfterNewCreated. The
  // language comes from the global setting, not from a parameter as in GetDefaultJointName.
  if (!Ownership) return;
  std::string name = "Partnership";
  if (FrenchLanguage && FrenchTexts && !FrenchTexts->Values("Partnership").empty())
    name = FrenchTexts->Values("Partnership");
  Ownership->SetName(name);
}

}  // namespace zq
