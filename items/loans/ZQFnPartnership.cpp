// Partnership interests, contributions of capital and partnership payments.
#include "items/loans/ZQFnPartnership.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnItemClasses.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq {

TItemClass TPartnership::ClassInfo() { return ItemClassOf(icl::TPartnership); }
TItemClass TPartnershipAddCapital::ClassInfo() { return ItemClassOf(icl::TPartnershipAddCapital); }
TItemClass TPartnershipPaid::ClassInfo() { return ItemClassOf(icl::TPartnershipPaid); }

namespace {

// A null item or one without an entry gives 0, which matches neither of the child classes -1 and
// -2.
std::int32_t PsClassNo(const TFinItem* c) { return c && c->Entry() ? c->Entry()->ItemClassNo : 0; }
// A number setting; Def when empty, damaged or not finite.
double PsNum(const std::string& s, double Def) {
  if (s.empty()) return Def;
  const double v = StrToFloatDefDot(s, Def);
  return std::isfinite(v) ? v : Def;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void TPartnership::AfterLoaded() {
  TFinItem::AfterLoaded();
  // Reset first, so a reload cannot leave a pointer to a child that is gone. If several children
  // share a class number, the last one is kept.
  Income = Expense = nullptr;
  for (TFinItem* c : Children) {
    if (PsClassNo(c) == -1) Income = c;
    else if (PsClassNo(c) == -2) Expense = c;
  }
}

// Splits this item's own pays by sign: gains are copied to Income and losses, as positive amounts,
// to Expense. A pay of zero goes to neither.
bool TPartnership::FinishEdit() {
  // An item without a model is treated as PROD_KX, so it takes the personal path.
  const TProduct prod = md ? md->Product() : PROD_KX;
  const bool corporate = prod == PROD_RJ;
  const bool personal = prod == PROD_KX || prod == PROD_KXUS;
  if (corporate) {
    const TSharesList* owners = FindItemOwners(this);
    auto* corp = owners && owners->Count() > 0 ? dynamic_cast<TCorporation*>(owners->Get(0)->Party) : nullptr;
    // The end only moves earlier, to the wind-up of the first owner's corporation. This precedes
    // the split, so the children are filled from the pays as they stand after the shift.
    if (corp && corp->WindUp && corp->WindUpLifeExp() < dtEnd()) {
      SetdtEnd(corp->WindUpLifeExp());
      ShiftDate(dtStart(), dtEnd(), nullptr, false);
    }
  }
  // Both children are rebuilt on every call; without clearing them, a second edit would add the
  // same pays again.
  if (Income) Income->ClearPays();
  if (Expense) Expense->ClearPays();
  if (Pays())
    for (TPay* p : *Pays()) {
      const double B = p->NomVal();
      std::string T;
      double A = 0;
      if (corporate) {
        const std::string props = p->Props();
        // The text before the first comma, or all of it when there is none, is kept as entered and
        // read as A. The second field is rewritten as what is left of B, never crossing zero: with
        // A 30, a B of 100 leaves 70, -100 leaves -70 and 20 leaves 0.
        T = props.substr(0, props.find(','));
        A = PsNum(T, 0);
        const double R = B >= 0 ? std::max(B - A, 0.0) : std::min(B + A, 0.0);
        p->SetProps(T + "," + FloatToStrDot(R));
      }
      if (B > 0 && Income) {
        // Cloned after the Props were updated, so in the corporate product the copy carries the
        // new remainder too.
        auto c = p->Clone();
        c->SetNomVal(B);
        Income->AddPay(std::move(c));
      } else if (B < 0 && Expense) {
        auto c = p->Clone();
        c->SetNomVal(-B);
        // The remainder is restated with a positive sign to match the positive expense: A 30 and B
        // -100 give 70. In a product that is neither corporate nor personal, T is empty and A is
        // 0, so the field after the comma holds the whole loss.
        if (!personal) c->SetProps(T + "," + FloatToStrDot(std::max(-(A + B), 0.0)));
        Expense->AddPay(std::move(c));
      }
    }
  return TFinItem::FinishEdit();
}

// ---------------------------------------------------------------------------------------------

void TPartnershipAddCapital::DecodeSpecProps() {
  const TFinItemSplecProps& ss = SpecProps();
  AddAmount = PsNum(ss.Values("AddAmount"), 0);
  AddCommission = PsNum(ss.Values("AddCommission"), 0);
  AddProceeds = PsNum(ss.Values("AddProceeds"), 0);
  // A date outside the calendar reads as none.
  const double d = PsNum(ss.Values("AddDate"), 0);
  // The last calendar day itself also reads as 0, and a zero date keeps ApplyRate from creating a
  // pay.
  AddDate = d > 0 && d < EncodeDate(9999, 12, 31) ? d : 0;
}

void TPartnershipAddCapital::EncodeSpecProps() {
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("AddAmount", FloatToStrDot(AddAmount));
  ss.SetValue("AddCommission", FloatToStrDot(AddCommission));
  ss.SetValue("AddProceeds", FloatToStrDot(AddProceeds));
  ss.SetValue("AddDate", FloatToStrDot(AddDate));
}

void TPartnershipAddCapital::AfterLoaded() {
  TFinItem::AfterLoaded();
  Income = nullptr;
  for (TFinItem* c : Children)
    if (PsClassNo(c) == -1) {
      // The first child of class -1 wins, unlike TPartnership, which keeps the last.
      Income = c;
      break;
    }
  // Only the fields are restored here; the income pay is not rebuilt until the next edit.
  DecodeSpecProps();
}

void TPartnershipAddCapital::NotifyEdit() {
  TFinItem::NotifyEdit();
  char buf[32];
  // Day, month, year: 5 March 2024 gives "Add Capital 05/03/2024".
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", DayOf(AddDate), MonthOf(AddDate), YearOf(AddDate));
  SetName(std::string("Add Capital ") + buf);
  // Both this step and the encoding read the fields, so a caller must set the date and amounts
  // before NotifyEdit.
  ApplyRate();
  EncodeSpecProps();
}

void TPartnershipAddCapital::ApplyRate() {
  if (!Income) return;
  // Cleared before the checks, so removing the date or the owners also removes the earlier pay.
  Income->ClearPays();
  const TSharesList* owners = FindItemOwners(this);
  if (!(AddDate > 0) || !owners || owners->Count() == 0 || !Income->Pays()) return;
  auto p = std::make_unique<TPay>(YearOf(AddDate));
  p->TSharesList::AddShare(owners->Get(0)->Party, 100);
  p->SetNomVal(AddProceeds);
  Income->AddPay(std::move(p));
}

// ---------------------------------------------------------------------------------------------

void TPartnershipPaid::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  const TFinItemSplecProps& ss = SpecProps();
  const int t = StrToIntDef(ss.Values("InpType"), CDivINP_ALL);
  // The range is tested before the cast, so a number outside it becomes CDivINP_ALL. This relies
  // on CDivINP_MAN and CDivINP_RDTOH staying the two ends of the enum.
  InpType = t >= CDivINP_MAN && t <= CDivINP_RDTOH ? static_cast<TCDivInpType>(t) : CDivINP_ALL;
  InpPcnt = PsNum(ss.Values("InpPcnt"), 0);
}

void TPartnershipPaid::EncodeSpecProps() {
  TFinItem::EncodeSpecProps();
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("InpType", std::to_string(static_cast<int>(InpType)));
  ss.SetValue("InpPcnt", FloatToStrDot(InpPcnt));
}

void TPartnershipPaid::AdjustForYear(std::int32_t Year, double CashValue) {
  TPay* p = PayByYearEx(Year);
  if (!p) return;
  // The pay is enabled for every type, including those whose amount the switch leaves alone.
  p->SetEnabled(true);
  switch (InpType) {
    case CDivINP_ALL: p->SetNomVal(CashValue); break;
    // InpPcnt is in percent: 25 of 200 cash gives 50.
    case CDivINP_PCNT: p->SetNomVal(CashValue * InpPcnt / 100); break;
    case CDivINP_MAN:
    case CDivINP_INFL:
      // Cash is only a ceiling here. An entered 80 stays 80 with 120 available and drops to 50
      // with 50; a later call with more cash does not raise it again.
      if (CashValue < p->NomVal()) p->SetNomVal(CashValue);
      break;
    default: break;
  }
}

}  // namespace zq
