// The employee share purchase plan: settings, role children and the yearly projection.
#include "items/plans/ZQFnESPP.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/plans/ZQFnRRSP.h"
#include "items/plans/ZQFnTFSA.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

// Projects an employee's share purchases, dividends and sales year by year and writes the results
// as pays into the plan's child items. Settings live as text in lSpecProps: DecodeSpecProps reads
// them into fields and EncodeSpecProps writes them back. AfterLoaded binds the children that Calc
// fills, and ApplyRate starts Calc. Calc carries the share count, price and cost base from one
// year to the next, and may correct the sale lists, so it ends by encoding the settings again.
double EsNum(const TStringList& s, const std::string& Key, double Def) {
  const double v = StrToFloatDefDot(s.Values(Key), Def);
  return std::isfinite(v) ? v : Def;
}

bool EsFlag(const TStringList& s, const std::string& Key, bool Def) {
  return StrToIntDef(s.Values(Key), Def ? 1 : 0) != 0;
}

std::string EsBool(bool v) { return v ? "1" : "0"; }

bool EsIs(const TFinItem* Item, icl::TItemClassId Id) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(Id));
}

// A pay of the year with that value, the employee at 100 %.
TPay* EsPay(TFinItem* Child, std::int32_t Year, double Value, TParticipant* Employee) {
  // A missing child gives null, which lets Calc pass optional children without testing them.
  if (!Child) return nullptr;
  TPay* p = Child->PayByYear(Year);
  if (!p) {
    auto np = std::make_unique<TPay>(Year);
    p = np.get();
    Child->AddPay(std::move(np));
  }
  // A pay already there for the year is emptied and rewritten, so calling twice for one year
  // replaces the value instead of adding to it.
  p->Clear();
  if (Employee) p->AddShare(Employee, 100);
  p->SetNomVal(Value);
  return p;
}

void EsEndOn(TFinItem* Child, TDateTime End) {
  if (Child && Child->Parent()) Child->ShiftDate(Child->dtStart(), End, nullptr, false);
}

}  // namespace

// The two sale lists are created here because DecodeSpecProps and Calc use them without a null
// check.
TESPP::TESPP(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TAsset(Key, Entry, ItemID, md), SellNum(std::make_unique<TIndDblList>()), SellVal(std::make_unique<TIndDblList>()) {}

TESPP::~TESPP() = default;

TItemClass TESPP::ClassInfo() { return ItemClassOf(icl::TESPP); }
TItemClass TRetPlanESPP::ClassInfo() { return ItemClassOf(icl::TRetPlanESPP); }

void TESPP::DecodeSpecProps() {
  TAsset::DecodeSpecProps();
  const TStringList& s = *lSpecProps;
  Number = EsNum(s, "Number", 0);
  CurrACB = EsNum(s, "CurrACB", 0);
  PricePerShare = EsNum(s, "PricePerShare", 0);
  Discount = EsNum(s, "Discount", 0);
  ConPcnt = EsNum(s, "CONTRIB", 0);
  ConEmpMatch = EsNum(s, "MATCH", 0);
  ConEmpSalary = EsNum(s, "COMSALARY", 0);
  // Defaults to true, so settings without this key use the matching percentage and not the
  // percentage of salary.
  isEmpMatch = EsFlag(s, "ISCOMMAT", true);
  ConEmpMatchLimit = EsNum(s, "MATCHLIM", 0);
  ConSalaryLimit = EsNum(s, "SALLIM", 0);
  SGRate = EsNum(s, "RATE", 0);
  DivPerShare = EsNum(s, "DIVPS", 0);
  isForeign = EsFlag(s, "FRN", false);
  ReInvDiv = EsFlag(s, "ReInvDiv", false);
  OverrideSellPrice = EsFlag(s, "OVRPrice", false);
  SellNum->SetAsString(s.Values("SellNum"));
  SellVal->SetAsString(s.Values("SellVal"));
}

void TESPP::EncodeSpecProps() {
  TAsset::EncodeSpecProps();
  TStringList& s = *lSpecProps;
  s.SetValue("Number", FloatToStrDot(Number));
  s.SetValue("CurrACB", FloatToStrDot(CurrACB));
  s.SetValue("PricePerShare", FloatToStrDot(PricePerShare));
  s.SetValue("Discount", FloatToStrDot(Discount));
  s.SetValue("CONTRIB", FloatToStrDot(ConPcnt));
  s.SetValue("MATCH", FloatToStrDot(ConEmpMatch));
  s.SetValue("COMSALARY", FloatToStrDot(ConEmpSalary));
  s.SetValue("ISCOMMAT", EsBool(isEmpMatch));
  s.SetValue("MATCHLIM", FloatToStrDot(ConEmpMatchLimit));
  s.SetValue("SALLIM", FloatToStrDot(ConSalaryLimit));
  s.SetValue("RATE", FloatToStrDot(SGRate));
  s.SetValue("DIVPS", FloatToStrDot(DivPerShare));
  s.SetValue("FRN", EsBool(isForeign));
  s.SetValue("ReInvDiv", EsBool(ReInvDiv));
  s.SetValue("OVRPrice", EsBool(OverrideSellPrice));
  s.SetValue("SellNum", SellNum->AsString());
  s.SetValue("SellVal", SellVal->AsString());
}

void TESPP::AfterLoaded() {
  TAsset::AfterLoaded();
  Income = TaxIncome = TaxableBenefit = EmpContrib = nullptr;
  ACB = nullptr;
  for (TFinItem* c : Children) {
    const TEntry* e = c->Entry();
    if (!e) continue;
    if (e->ItemClassNo == -21) Income = c;
    else if (e->ItemClassNo == -22) TaxIncome = c;
    else if (e->ItemClassNo == -23) EmpContrib = c;
    else if (e->fHint == "ACB") ACB = c;
    else if (e->EntryID == -9317) TaxableBenefit = c;
  }
}

bool TESPP::Registered() const { return EsIs(Parent(), icl::TRetPlan); }

void TESPP::AfterNewCreated(TSharesList* slOwners) {
  TParticipant* owner =
      slOwners && slOwners->Count() > 0 ? dynamic_cast<TParticipant*>(slOwners->Get(0)->Party) : nullptr;
  // Calc finds the employee by this ID; without it, it returns before projecting anything.
  if (owner) lSpecProps->SetValue("OWN", std::to_string(owner->ID));
  SetValue(0);
  if (BuySell && BuySell != this) BuySell->SetValue(0);
  lSpecProps->SetValue("CurVal", "0");
  ConPcnt = ConEmpMatch = ConEmpMatchLimit = ConSalaryLimit = SGRate = 0;
  isForeign = false;
  TAsset::AfterNewCreated(slOwners);
  if (owner) {
    const TDateTime end = EncodeDate(owner->LifeExpYear(), 12, 31);
    SetdtEnd(end);
    EsEndOn(BuySell != this ? BuySell : nullptr, end);
    ShiftDate(fdtStart, end, nullptr, false);
  }
  if (Ownership) {
    Ownership->ClearBenefsX();
    Ownership->BenefsToStr();
  }
  // Stores the fields zeroed above; otherwise the next DecodeSpecProps would read the former texts
  // again.
  EncodeSpecProps();
}

void TESPP::ApplyRate() { Calc(nullptr, nullptr); }

void TESPP::AfterChildEdit(TFinItem* FinItem) {
  // A null item stands for an edit of the plan itself, so the whole projection is run again before
  // the inherited handling.
  if (!FinItem) {
    ApplyRate();
    NotifyEdit();
    FinishEdit();
  }
  TAsset::AfterChildEdit(FinItem);
}

double TESPP::GetNowValue(bool) {
  if (!Ownership) return 0;
  const TDateTime today = CurDate;
  if (today < Ownership->dtStart() || today > Ownership->dtEnd()) return 0;
  // Reads the value Calc last stored, so a changed share count or price shows only after the next
  // Calc.
  return EsNum(*lSpecProps, "CurVal", 0);
}

std::string TESPP::GetTermsFinItemEntryName() { return "Details"; }

void TESPP::Calc(TIndDblList* ShPrice, TIndDblList* ShNumber) {
  // 1. The employee, the salary and the last year.
  TParticipant* emp = md ? md->GetParticipantByID(StrToIntDef(lSpecProps->Values("OWN"), 0)) : nullptr;
  if (!emp) return;
  // May be null: without a salary item the contributions are 0, but shares already held still earn
  // dividends, grow and are sold.
  TFinItem* salary = md->FindByEntryIDOwned({601}, emp->ID, false);
  const std::int32_t L = emp->LifeExpYear();
  const TDateTime endL = EncodeDate(L, 12, 31);
  if (Sell && Sell != this) EsEndOn(Sell, endL);
  // 2. The current value; a changed life expectancy only moves the dates on this run.
  const double curVal = Number * PricePerShare;
  lSpecProps->SetValue("CurVal", FloatToStrDot(curVal));
  // A missing key reads as 0, so the name is looked up as well to count it as a change. The year
  // stored below lets the next call pass this test and project.
  if (StrToIntDef(lSpecProps->Values("LASTINC"), 0) != L || lSpecProps->IndexOfName("LASTINC") < 0) {
    lSpecProps->SetValue("LASTINC", std::to_string(L));
    if (BuySell && BuySell != this) {
      EsEndOn(BuySell, endL);
      BuySell->SpecProps().SetValue("SELLDATE", FloatToStrDot(endL));
      BuySell->SetValue(curVal);
      TAsset::ShiftDate(BuySell->dtStart(), BuySell->dtEnd(), nullptr, false);
    }
    return;
  }
  // 3. The result children start empty.
  for (TFinItem* c : {BuySell, Additions, Income, TaxableBenefit, TaxIncome, Sell, CG, EmpContrib, ACB})
    if (c && c != this) c->ClearPays();
  if (Rate)
    for (TPay* p : *Rate->Pays()) p->SetNomVal(SGRate);
  if (Ownership) Ownership->ClearPays();
  // 4. Shares, prices and cost base.
  double N = Number;
  // A price of 0 becomes 0.01 because contributions are divided by it. The discounted price gets
  // the same floor: 20 at 15 % gives 17, while a discount of 100 % gives 0.01.
  double P = PricePerShare == 0 ? 0.01 : PricePerShare;
  double Q = PricePerShare * (1 - Discount / 100);
  if (!(Q > 0)) Q = 0.01;
  double B = CurrACB;
  const bool reg = Registered();
  TFinItem* plan = Parent();
  auto* rp = ItemAs<TRetPlan>(plan);
  // 5. Each year.
  for (std::int32_t y = CurYear; y <= L; ++y) {
    // S leads to the shares actually bought, FS only to the taxable benefit, by way of KF, nf and
    // EFv.
    double S = 0, FS = 0;
    if (TPay* sp = salary ? salary->PayByYear(y) : nullptr) {
      S = sp->GetValRated(false);
      FS = sp->FullVal();
    }
    double n = 0, nf = 0, EF = 0;
    if (reg) {
      double K = 0;
      // Inside a registered plan the parent's contributions buy at the undiscounted price: 5,000
      // and 1,000 at a price of 20 give 300 shares.
      if (rp) {
        if (rp->Contrib) K += rp->Contrib->NomValByYear(y);
        if (rp->EmpContrib) K += rp->EmpContrib->NomValByYear(y);
      }
      n = nf = K / P;
    } else {
      double K = S * ConPcnt / 100, KF = FS * ConPcnt / 100;
      if (ConSalaryLimit > 0) {
        // The first year gets only the remaining months, the current one included: in April a
        // limit of 12,000 becomes 12,000 * 9 / 12 = 9,000. KF keeps the full limit.
        const double lim = y == CurYear ? ConSalaryLimit * (13 - CurMonth) / 12 : ConSalaryLimit;
        K = std::min(K, lim);
        KF = std::min(KF, ConSalaryLimit);
      }
      n = K / Q;
      nf = KF / Q;
      double E, EFv;
      if (isEmpMatch) {
        E = K * ConEmpMatch / 100;
        EFv = KF * ConEmpMatch / 100;
      } else {
        E = S * ConEmpSalary / 100;
        EFv = FS * ConEmpSalary / 100;
      }
      // Caps the employer part in both modes. A contribution of 4,000 matched at 50 % gives 2,000,
      // which a limit of 1,500 cuts to 1,500.
      if (ConEmpMatchLimit > 0) {
        E = std::min(E, ConEmpMatchLimit);
        EFv = std::min(EFv, ConEmpMatchLimit);
      }
      EF = EFv;
      n += E / Q;
      EsPay(EmpContrib, y, K, emp);
    }
    // Counts this year's purchases and comes before the sales, so shares sold this year still earn
    // their dividend. It is taxable whether reinvested or paid out.
    const double D = (N + n) * DivPerShare;
    EsPay(TaxIncome, y, D, emp);
    if (ReInvDiv) {
      n += D / Q;
      nf += D / Q;
    } else {
      EsPay(Income, y, D, emp);
    }
    // For 100 shares at a price of 20 with 15 % discount the benefit is 300, to which the employer
    // part is added.
    if (Discount > 0) EsPay(TaxableBenefit, y, nf * P * Discount / 100 + EF, emp);
    B += n * Q;
    N += n;
    // Average cost after the purchases and before the sale: 3,200 for 200 shares is 16. Selling 50
    // takes 800 off the cost base, and the remaining 150 shares still average 16.
    const double A = N != 0 ? B / N : 0;
    double s = SellNum->GetVal(y);
    if (s > N) {
      s = N;
      // The capped number replaces the entered one and is saved by EncodeSpecProps at the end.
      SellNum->PutVal(y, s);
    }
    if (y == L) s = N;
    if (s > 0) {
      double V = s * P;
      // An entered sale value is the total for the year, not a price per share.
      if (OverrideSellPrice && SellVal->GetVal(y) > 0) V = SellVal->GetVal(y);
      SellVal->PutVal(y, V);
      if (TPay* sp = EsPay(Sell && Sell != this ? Sell : nullptr, y, V, emp)) sp->SetProps(FloatToStrDot(s));
      // At an average cost of 16, 50 shares sold for 1,000 record a gain of 200; a sale below cost
      // records 0.
      EsPay(CG, y, std::max(V - A * s, 0.0), emp);
    } else if (SellVal->ValueExists(y)) {
      // Overwrites the proceeds of a sale since withdrawn, so they no longer count as an entered
      // value.
      SellVal->PutVal(y, 0);
    }
    N -= s;
    B = std::max(B - s * A, 0.0);
    EsPay(Ownership, y, N * P, emp);
    EsPay(ACB, y, B, emp);
    if (ShPrice && ShNumber) {
      ShPrice->PutVal(y, P);
      ShNumber->PutVal(y, N);
    }
    // Raised only after the year's results are written, so the current year uses the entered
    // price: 20 at 5 % becomes 21 in the next year.
    P *= 1 + SGRate / 100;
  }
  // 6. The accounts of the taxable dividends.
  if (TaxIncome) {
    TaxIncome->SetAccounts(TaxIncome->Entry() ? TaxIncome->Entry()->Accounts : std::string());
    TaxIncome->SetAccounts(isForeign ? "TI_XX,TI_INT" : "TI_D_L,TI_D");
  }
  // Keeps the corrected SellNum and SellVal, which the next DecodeSpecProps would otherwise
  // replace with the old texts.
  EncodeSpecProps();
}

void TRetPlanESPP::AfterNewCreated(TSharesList* slOwners) {
  TESPP::AfterNewCreated(slOwners);
  ReInvDiv = true;
  // The inherited creation has already encoded the settings, so the changed flag needs a second
  // encoding.
  EncodeSpecProps();
}

// The inherited ApplyRate ends up here, so it neither clears the children's pays nor updates
// CurVal.
void TRetPlanESPP::Calc(TIndDblList*, TIndDblList*) {}

bool TRetPlanESPP::ContribBasedOnESPPValues() const { return EsIs(Parent(), icl::TTFSA); }

}  // namespace zq
