// Automatic pay-down and financing of an item: the per-party pay-down settings and the clearing
// of the pays the pay-down generated; the expenses that a loan may finance, the search for and
// the creation of a financing loan, and the terms, dates and owners a loan takes from the item
// it finances.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnOwned.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnLoans.h"
#include "items/plans/ZQFnRRIF.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"
#include "platform/ZQStrings.h"

namespace zq {

namespace {

bool FinIsA(const TItemClassInfo* Cls, icl::TItemClassId Id) {
  return Cls && Cls->InheritsFrom(ItemClassOf(Id));
}

// A loan that finances its parent: a mortgage, a line of credit or a reverse mortgage.
bool FinIsLoan(const TFinItem* Item) {
  const TItemClassInfo* c = Item ? Item->ItemClass() : nullptr;
  return FinIsA(c, icl::TMortgage) || FinIsA(c, icl::TLineOfCredit) || FinIsA(c, icl::TRevMortgage);
}

// The pieces of an "AUTOPD" text: records separated by ";", fields by ":". Empty pieces (the
// text after the last ";") are no records.
std::vector<std::string> FinAutoPDRecords(const std::string& Text) {
  std::vector<std::string> out;
  std::string rest = Text;
  while (!rest.empty()) {
    std::string rec = ExtractTokenA(rest, ";");
    if (!rec.empty()) out.push_back(rec);
  }
  return out;
}

// The financed additions: the pays whose first Props field is one of the listed hashes (each
// enclosed in ","). A pay counts when enabled with an amount, or disabled without one.
bool FinIsListedAddition(const TPay* Pay, const std::string& FinAddsHashes, std::string& Hash) {
  Hash = GetNthToken(Pay->Props(), ",", 1);
  return !Hash.empty() && FinAddsHashes.find("," + Hash + ",") != std::string::npos;
}
bool FinKeepsAddition(bool Enabled, double NomVal) {
  return Enabled ? NomVal > 0 : NomVal <= 0;
}

TDateTime FinFirstOfYear(std::int32_t Year) { return EncodeDateSafe(Year, 1, 1); }

double FinRound(double v) { return RoundToDecimals(v, 0); }

// The first pay of an item, nil when it has none.
TPay* FinFirstPay(const TFinItem* Item) {
  return Item && Item->Pays() && Item->Pays()->Count() > 0 ? Item->Pays()->Get(0) : nullptr;
}

// Takes the payers of Src (with their shares) into Dst; the pays' own amounts stay.
void FinCopyPayers(TPay* Dst, const TPay* Src) {
  if (Dst && Src && Dst != Src) static_cast<TSharesList*>(Dst)->Assign(Src);
}

// A loan's ownership follows the item's: the loan ownership's first pay takes the payers of
// OwnersPay, the loan ownership takes the beneficiaries text Benef, decodes it and its later
// pays follow those beneficiaries, with OneBenef as the disposition (nil for none).
void FinGiveLoanOwners(TFinItem* LoanOwnership, const TPay* OwnersPay, const std::string& Benef,
                       TBenef* OneBenef) {
  if (!LoanOwnership) return;
  if (TPay* first = FinFirstPay(LoanOwnership)) FinCopyPayers(first, OwnersPay);
  LoanOwnership->SpecProps().SetValue("Benef", Benef);
  LoanOwnership->StrToBenefs(true, false);
  SetPayersFromBenef(LoanOwnership, LoanOwnership->Benefs(), OneBenef, false);
}

// The defaults of a new set of terms.
void FinDefaultTerms(TMortgage* Mortgage, TLoanProps& p, bool WithTermYears) {
  p.Freq = Mortgage->DefFreq;
  p.Amort = Mortgage->DefAmort;
  p.IntRate = Mortgage->DefIntRate;
  p.RemIntRate = Mortgage->DefIntRate;
  p.MRTType = Mortgage->DefMRTType;
  if (WithTermYears) p.TermYears = Mortgage->DefTermYears;
  p.RepayType = Mortgage->DefRepayType();
  p.RemAmort = Mortgage->DefRemAmort;
  p.DeferMortgagePayments = false;
  p.DeferralPeriod = 6;
  p.RemAmortChanged = false;
}

// A second expense without terms of its own repays as the one before it.
void FinTermsFromPrevious(const TLoanProps& Prev, TLoanProps& p) {
  p.Freq = Prev.Freq;
  p.Amort = Prev.Amort;
  p.IntRate = Prev.IntRate;
  p.MRTType = Prev.MRTType;
  p.TermYears = Prev.TermYears;
  p.RepayType = Prev.RepayType;
  p.RemAmort = Prev.RemAmort;
  p.RemIntRate = Prev.IntRate;
}

// Old terms kept for a new expense: how the loan repays stays as it was.
void FinKeepRepayTerms(const TLoanProps& Old, TLoanProps& p) {
  p.Freq = Old.Freq;
  p.Amort = Old.Amort;
  p.IntRate = Old.IntRate;
  p.MRTType = Old.MRTType;
  p.RepayType = Old.RepayType;
}

// The terms of an expense a loan finances: an expense that had terms keeps them, without the
// payments and sums worked out from them; then the expense's own date, latest loan start and amount.
void FinExpenseTerms(const TLoanProps* Old, const TFinExpRec& Rec, TDateTime ItemEnd, TLoanProps& p) {
  if (Old) {
    p.Assign(*Old);
    p.ConstPay = p.RemConstPay = 0;
    p.MRTType = 0;
    p.LoanInflKoef = p.RealAmort = p.PaySum = p.IntSum = 0;
  }
  p.ExpDate = Rec.Date;
  p.LoanStartMax = Rec.IsPrimary ? ItemEnd : IncMonth(p.ExpDate, 12) - 1;
  p.ExpValue = FinRound(Rec.NomVal);
}

// The loan settings that choose what it finances.
struct TFinLoanChoice {
  bool FinAsset, FinAdds, RedByTradeIn;
  std::string FinAddsHashes;
};
TFinLoanChoice FinLoanChoice(const TMortgage* Mortgage) {
  const TFinItemSplecProps& ss = Mortgage->SpecProps();
  return {ss.Values("FinAsset") == "1", ss.Values("FinAdds") == "1",
          ss.Values("RedByTradeIn") == "1", ss.Values("FinAddsHashes")};
}

// The loan start of a set of terms that kept its earlier terms, kept within what the expense
// allows: not before a future expense's date, not before an addition's date, and for the item's
// own value not before the earliest birthday of the parent's owners.
void FinClampLoanStart(TFinItem* Item, const TFinExpRec& Rec, TDateTime FinToday, TLoanProps& p) {
  if (!(FinToday > Rec.Date) && Rec.Date > p.LoanStart) p.LoanStart = Rec.Date;
  if (!Rec.IsPrimary) {
    if (Rec.Date > p.LoanStart) p.LoanStart = Rec.Date;
  } else if (Item->Parent()) {
    const TDateTime minCr = Item->Parent()->MinCrDate(false);
    if (minCr > p.LoanStart) p.LoanStart = minCr;
  }
}

// Replaces the loan's terms by the new sets, in order, and gives it the item's dates and the
// first set's loan value.
void FinPutTerms(TFinItem* Item, TMortgage* Mortgage,
                 std::vector<std::unique_ptr<TLoanProps>>& Terms) {
  Mortgage->SetdtEnd(Item->dtEnd());
  Mortgage->SetdtStart(Item->dtStart());
  Mortgage->SetValue(Terms.front()->LoanValue);
  Mortgage->ClearLoans();
  for (auto& t : Terms) Mortgage->AddLoan(std::move(t));
  Terms.clear();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Automatic pay-down

bool TFinItem::GetPartyAutoPayDown(std::int32_t PartyID) {
  const TProduct product = md ? md->Product() : PROD_KX;
  if (product == PROD_KX || product == PROD_KXUS) return ContribChecked(PartyID);
  for (const std::string& rec : FinAutoPDRecords(lSpecProps->Values("AUTOPD"))) {
    const std::string pidText = GetNthToken(rec, ":", 1);
    const std::int32_t pid = StrToIntDef(pidText, 0);
    if (pidText.empty() || (pid != PartyID && PartyID != -1)) continue;
    if (GetNthToken(rec, ":", 2) != "1") continue;
    const TParticipant* p = md ? md->GetParticipantByID(pid) : nullptr;
    if (p && p->GetTaxVal(TAX_LIABAUTOPD) == 1) return true;
  }
  return false;
}

std::int32_t TFinItem::GetPartyAutoPayDownOrder(std::int32_t PartyID) {
  const std::string pid = IntToStr(PartyID);
  for (const std::string& rec : FinAutoPDRecords(lSpecProps->Values("AUTOPD")))
    if (GetNthToken(rec, ":", 1) == pid) return StrToIntDef(GetNthToken(rec, ":", 3), 99);
  return 99;
}

void TFinItem::SetPartyAutoPayDown(std::int32_t PartyID, bool AutoPayDown, std::int32_t Order) {
  const std::string pid = IntToStr(PartyID);
  std::string text;
  for (const std::string& rec : FinAutoPDRecords(lSpecProps->Values("AUTOPD")))
    if (GetNthToken(rec, ":", 1) != pid) text += rec + ";";
  text += pid + ":" + (AutoPayDown ? "1" : "0") + ":" + IntToStr(Order) + ";";
  lSpecProps->SetValue("AUTOPD", text);
}

namespace {

// One recorded part: "year:party:amount" or, once the pay's value is noted, "year:party:amount:held"
// with what the pay held then in exact number text ("-" for no pay).
struct TAutoPart {
  std::int32_t Year, PartyID;
  double Amount;
  std::string Held;
};

std::vector<TAutoPart> ReadAutoParts(const TFinItem* Child) {
  std::vector<TAutoPart> r;
  if (!Child) return r;
  for (const std::string& e : SplitFields(Child->SpecProps().Values("AUTOPDPART"), ';')) {
    const std::vector<std::string> f = SplitFields(e, ':');
    if (f.size() != 3 && f.size() != 4) continue;
    r.push_back({StrToIntDef(f[0], 0), StrToIntDef(f[1], 0), StrToFloatExact(f[2]), f.size() == 4 ? f[3] : ""});
  }
  return r;
}

void WriteAutoParts(TFinItem* Child, const std::vector<TAutoPart>& Parts) {
  std::string t;
  for (const TAutoPart& p : Parts) {
    t += std::to_string(p.Year) + ":" + std::to_string(p.PartyID) + ":" + FloatToStrExact(p.Amount);
    if (!p.Held.empty()) t += ":" + p.Held;
    t += ";";
  }
  if (t != Child->SpecProps().Values("AUTOPDPART")) Child->SpecProps().SetValue("AUTOPDPART", t);
}

// What a pay holds, as the records keep it.
std::string HeldText(const TPay* Pay) { return Pay ? FloatToStrExact(Pay->NomVal()) : "-"; }

// Every part of the year records what the pay of the year holds now.
void NoteHeld(const TFinItem* Child, std::vector<TAutoPart>& Parts, std::int32_t Year) {
  const std::string held = HeldText(Child->PayByYear(Year));
  for (TAutoPart& p : Parts)
    if (p.Year == Year) p.Held = held;
}

// A pay of the run's own, which takes no recorded part: an automatic pay-down's, an asset sale's,
// a final repayment's.
bool IsRunsPayDown(const TPay* Pay) {
  const std::string& props = Pay->Props();
  return props == "AUTOPD" || props == "ASSET" || props == "AUTOPAYDOWN";
}

// The typed form of a pay-down in the pay-down child's line "AUTOPDTYPED": "year:amount:payers;"
// with the payers in their order, "id,share,on,props" each, joined by "/" (on: 1 for a payer
// enabled, props in hex), and ":left" after them once a run has ended with parts on the pay: the
// payers and shares it left there (PayersText), so that the next run tells a planner's change of
// the payers alone. As the run's pay-downs are cleared every typed pay without a part is
// kept so; the run's first part on a pay finds the form it had, and the recorded parts taken off
// give that form back to the last bit. A year whose record is missing (a plan saved before the
// form was kept) or whose pay no longer holds the form and its parts has the parts taken off its
// payers' amounts.
constexpr const char* kTypedLine = "AUTOPDTYPED";

struct TTypedPayer {
  std::int32_t PartyID = 0;
  double Share = 0;
  bool Enabled = true;
  std::string Props;
};

struct TTypedPayDown {
  std::int32_t Year = 0;
  double Amount = 0;
  std::vector<TTypedPayer> Payers;
  std::string Left;  // the payers the last run left on the pay, as PayersText writes them
};

std::string HexOf(const std::string& T) {
  static const char d[] = "0123456789abcdef";
  std::string r;
  for (unsigned char c : T) {
    r += d[c >> 4];
    r += d[c & 15];
  }
  return r;
}

std::string UnhexOf(const std::string& T) {
  auto v = [](char c) { return c >= 'a' ? c - 'a' + 10 : c - '0'; };
  std::string r;
  for (std::size_t i = 0; i + 1 < T.size(); i += 2) r += char(v(T[i]) * 16 + v(T[i + 1]));
  return r;
}

std::vector<TTypedPayDown> ReadTyped(const TFinItem* Child) {
  std::vector<TTypedPayDown> r;
  const std::string text = Child->SpecProps().Values(kTypedLine);
  if (text.empty()) return r;
  for (const std::string& e : SplitFields(text, ';')) {
    const std::vector<std::string> f = SplitFields(e, ':');
    if (f.size() != 3 && f.size() != 4) continue;
    TTypedPayDown t{StrToIntDef(f[0], 0), StrToFloatExact(f[1]), {}, f.size() == 4 ? f[3] : ""};
    bool whole = t.Year != 0;
    if (!f[2].empty())
      for (const std::string& q : SplitFields(f[2], '/')) {
        const std::vector<std::string> g = SplitFields(q, ',');
        if (g.size() != 4) {
          whole = false;
          break;
        }
        t.Payers.push_back({StrToIntDef(g[0], 0), StrToFloatExact(g[1]), g[2] == "1", UnhexOf(g[3])});
      }
    if (whole) r.push_back(std::move(t));
  }
  return r;
}

void WriteTyped(TFinItem* Child, const std::vector<TTypedPayDown>& Typed) {
  std::string t;
  for (const TTypedPayDown& k : Typed) {
    t += std::to_string(k.Year) + ":" + FloatToStrExact(k.Amount) + ":";
    for (std::size_t i = 0; i < k.Payers.size(); ++i) {
      const TTypedPayer& q = k.Payers[i];
      if (i) t += "/";
      t += std::to_string(q.PartyID) + "," + FloatToStrExact(q.Share) + "," + (q.Enabled ? "1" : "0") + "," +
           HexOf(q.Props);
    }
    if (!k.Left.empty()) t += ":" + k.Left;
    t += ";";
  }
  if (t != Child->SpecProps().Values(kTypedLine)) Child->SpecProps().SetValue(kTypedLine, t);
}

// The pay's payers and their shares, "id,share" joined by "/" ("-" for no pay, "+" for none).
std::string PayersText(const TPay* Pay) {
  if (!Pay) return "-";
  std::string t;
  for (int i = 0; i < Pay->Count(); ++i) {
    const TPayer* p = Pay->Get(i);
    if (i) t += "/";
    t += std::to_string(p->Party ? p->Party->ID : 0) + "," + FloatToStrExact(p->Share);
  }
  return t.empty() ? "+" : t;
}

// The pay's form; false for a pay with a payer that is no participant of the plan (nothing kept).
bool FormOf(const TPay* Pay, TTypedPayDown& Form) {
  Form = {Pay->Year(), Pay->NomVal(), {}, ""};
  for (int i = 0; i < Pay->Count(); ++i) {
    const TPayer* p = Pay->Get(i);
    if (!p->Party || p->HasTempParty()) return false;
    Form.Payers.push_back({p->Party->ID, p->Share, p->Enabled, p->Props.str()});
  }
  return true;
}

// Whether the pay holds the typed form and the year's recorded parts, and nothing else.
bool HoldsForm(const TPay* Pay, const TTypedPayDown& Form, const std::vector<TAutoPart>& Parts) {
  double parts = 0;
  for (const TAutoPart& p : Parts)
    if (p.Year == Form.Year) parts += p.Amount;
  return std::abs(Pay->NomVal() - parts - Form.Amount) < 0.005;
}

// Gives the pay its typed form again: the amount, and the payers in their order with their
// shares and marks. The run only adds payers after the typed ones: while the pay's first payers
// are still the typed ones they stay and those after them go; else the typed payers are made anew.
void GiveForm(TFinItem* Child, TPay* Pay, const TTypedPayDown& Form) {
  Pay->SetNomVal(Form.Amount);
  const std::size_t n = Form.Payers.size();
  bool same = std::size_t(Pay->Count()) >= n;
  for (std::size_t i = 0; same && i < n; ++i) {
    const TParty* party = Pay->Get(int(i))->Party;
    same = party && party->ID == Form.Payers[i].PartyID;
  }
  const auto give = [](TPayer* P, const TTypedPayer& Q) {
    P->Share = Q.Share;
    P->Enabled = Q.Enabled;
    if (P->Props.str() != Q.Props) P->Props = Q.Props;
  };
  if (same) {
    while (std::size_t(Pay->Count()) > n) Pay->Delete(Pay->Count() - 1);
    for (std::size_t i = 0; i < n; ++i) give(Pay->Get(int(i)), Form.Payers[i]);
    return;
  }
  Pay->TSharesList::Clear();
  for (const TTypedPayer& q : Form.Payers) {
    TParty* party = Child->md ? Child->md->GetParticipantByID(q.PartyID) : nullptr;
    if (!party) continue;
    std::unique_ptr<TPayer> p = Pay->NewPayer();
    p->Party = party;
    give(p.get(), q);
    Pay->Add(std::move(p));
  }
}

// Gives the typed pay of the year its form back when it holds the form and its recorded parts
// only; true when it did.
bool GiveTypedForm(TFinItem* Child, std::int32_t Year, const std::vector<TAutoPart>& Parts) {
  TPay* pay = Child->PayByYear(Year);
  if (!pay || IsRunsPayDown(pay)) return false;
  for (const TTypedPayDown& k : ReadTyped(Child))
    if (k.Year == Year) {
      if (!HoldsForm(pay, k, Parts)) return false;
      GiveForm(Child, pay, k);
      return true;
    }
  return false;
}

bool SameForm(const TTypedPayDown& A, const TTypedPayDown& B) {
  return FloatToStrExact(A.Amount) == FloatToStrExact(B.Amount) && A.Payers.size() == B.Payers.size() &&
         std::equal(A.Payers.begin(), A.Payers.end(), B.Payers.begin(), [](const TTypedPayer& a, const TTypedPayer& b) {
           return a.PartyID == b.PartyID && a.Share == b.Share && a.Enabled == b.Enabled && a.Props == b.Props;
         });
}

// Keeps the form of every typed pay of the year (of every year for -1) that holds no recorded
// part: the form the run's first part finds. Within a run the first form kept is the typed one
// (a pass that paid down nothing may leave a payer of nothing on the pay); outside a run the
// pay is the planner's as it stands. A year with parts keeps the form it had.
void KeepTypedForms(TFinItem* Child, std::int32_t Year, const std::vector<TAutoPart>& Parts) {
  if (!Child->Pays()) return;
  std::vector<TTypedPayDown> typed = ReadTyped(Child);
  const bool inRun = typedwd::InRun(Child);
  const auto hasPart = [&](std::int32_t y) {
    return std::any_of(Parts.begin(), Parts.end(), [&](const TAutoPart& p) { return p.Year == y; });
  };
  // A form of a year of no pay, and of no part, is no longer anyone's.
  bool changed = std::erase_if(typed, [&](const TTypedPayDown& k) {
                   return (Year == -1 || k.Year == Year) && !hasPart(k.Year) && !Child->PayByYear(k.Year);
                 }) > 0;
  for (const TPay* pay : *Child->Pays()) {
    if ((Year != -1 && pay->Year() != Year) || IsRunsPayDown(pay) || hasPart(pay->Year())) continue;
    auto it = std::find_if(typed.begin(), typed.end(), [&](const TTypedPayDown& k) { return k.Year == pay->Year(); });
    if (it != typed.end() && inRun) continue;
    TTypedPayDown form;
    const bool whole = FormOf(pay, form);
    if (it == typed.end()) {
      if (!whole) continue;
      typed.push_back(std::move(form));
      changed = true;
    } else if (!whole) {
      typed.erase(it);
      changed = true;
    } else if (!SameForm(*it, form)) {
      *it = std::move(form);
      changed = true;
    }
  }
  if (changed) WriteTyped(Child, typed);
}

// Forgets the kept forms of the years for which Drop answers true.
template <class F>
void DropTyped(TFinItem* Child, F Drop) {
  if (Child->SpecProps().Values(kTypedLine).empty()) return;
  std::vector<TTypedPayDown> typed = ReadTyped(Child);
  if (std::erase_if(typed, [&](const TTypedPayDown& k) { return Drop(k.Year); }) > 0) WriteTyped(Child, typed);
}

// The final repayment or pay-off a projection adds onto a pay the planner typed, one record a
// year, the records joined by ";": "year|amount|held|before", with what the pay held before the
// part was added (exact number text), which it is put back to; a record of an older program,
// "year|amount|held", has the amount taken off instead.
constexpr const char* kPayOffLine = "AUTOPAYOFF";
struct TPayOffPart {
  std::int32_t Year = 0;
  double Amount = 0;
  std::string Held;
  std::string Before;  // empty when not recorded
};
std::vector<TPayOffPart> ReadPayOffs(const TFinItem* Child) {
  std::vector<TPayOffPart> r;
  if (!Child) return r;
  for (const std::string& e : SplitFields(Child->SpecProps().Values(kPayOffLine), ';')) {
    const std::vector<std::string> f = SplitFields(e, '|');
    if (f.size() != 3 && f.size() != 4) continue;
    TPayOffPart p{StrToIntDef(f[0], 0), StrToFloatExact(f[1]), f[2], f.size() == 4 ? f[3] : ""};
    if (p.Year != 0) r.push_back(std::move(p));
  }
  return r;
}
void WritePayOffs(TFinItem* Child, const std::vector<TPayOffPart>& Parts) {
  std::string t;
  for (const TPayOffPart& p : Parts) {
    if (!t.empty()) t += ";";
    t += std::to_string(p.Year) + "|" + FloatToStrExact(p.Amount) + "|" + p.Held;
    if (!p.Before.empty()) t += "|" + p.Before;
  }
  if (t != Child->SpecProps().Values(kPayOffLine)) Child->SpecProps().SetValue(kPayOffLine, t);
}

}  // namespace

double AutoPayDownPart(const TFinItem* Child, std::int32_t Year, std::int32_t PartyID) {
  double x = 0;
  for (const TAutoPart& p : ReadAutoParts(Child))
    if (p.Year == Year && p.PartyID == PartyID) x += p.Amount;
  return x;
}

bool HasAutoPayDownPart(const TFinItem* Child, std::int32_t Year) {
  for (const TAutoPart& p : ReadAutoParts(Child))
    if (p.Year == Year) return true;
  return false;
}

void AddAutoPayDownPart(TFinItem* Child, std::int32_t Year, std::int32_t PartyID, double Amount) {
  if (!Child || Amount == 0) return;
  std::vector<TAutoPart> parts = ReadAutoParts(Child);
  auto it = std::find_if(parts.begin(), parts.end(),
                         [&](const TAutoPart& p) { return p.Year == Year && p.PartyID == PartyID; });
  if (it == parts.end()) parts.push_back({Year, PartyID, Amount, ""});
  else it->Amount += Amount;
  // A typed pay the run's parts have all left (taken back) is the typed pay again, to the last bit.
  if (Amount < 0 && std::all_of(parts.begin(), parts.end(), [&](const TAutoPart& p) {
        return p.Year != Year || std::abs(p.Amount) < 0.005;
      }) && GiveTypedForm(Child, Year, parts))
    std::erase_if(parts, [&](const TAutoPart& p) { return p.Year == Year; });
  NoteHeld(Child, parts, Year);
  WriteAutoParts(Child, parts);
}

void TakeOffAutoPayDownParts(TFinItem* Child, std::int32_t Year) {
  if (!Child) return;
  const std::vector<TAutoPart> parts = ReadAutoParts(Child);
  std::vector<TAutoPart> kept;
  std::vector<std::int32_t> given;  // the years given their typed form back
  for (const TAutoPart& p : parts) {
    if (Year != -1 && p.Year != Year) {
      kept.push_back(p);
      continue;
    }
    if (std::find(given.begin(), given.end(), p.Year) != given.end()) continue;
    if (GiveTypedForm(Child, p.Year, parts)) {
      given.push_back(p.Year);
      continue;
    }
    TPay* pay = Child->PayByYear(p.Year);
    TParty* party = Child->md ? Child->md->GetParticipantByID(p.PartyID) : nullptr;
    if (pay && party) pay->AddAbsNomVal(party, -p.Amount);
  }
  if (!parts.empty()) WriteAutoParts(Child, kept);
  // A typed pay without parts that still holds its typed amount gets its payers back as typed too.
  for (const TTypedPayDown& k : ReadTyped(Child))
    if ((Year == -1 || k.Year == Year) && std::find(given.begin(), given.end(), k.Year) == given.end() &&
        std::none_of(parts.begin(), parts.end(), [&](const TAutoPart& p) { return p.Year == k.Year; }))
      GiveTypedForm(Child, k.Year, kept);
  KeepTypedForms(Child, Year, kept);
}

double CutAutoPayDownParts(TFinItem* Child, std::int32_t Year, double Cut) {
  if (!Child || !(Cut > 0)) return Cut;
  std::vector<TAutoPart> parts = ReadAutoParts(Child);
  double total = 0;
  for (const TAutoPart& p : parts)
    if (p.Year == Year && p.Amount > 0) total += p.Amount;
  TPay* pay = Child->PayByYear(Year);
  if (!(total > 0) || !pay) return Cut;
  const double taken = std::min(Cut, total);
  // Cut by all its parts, a typed pay is the typed pay again, to the last bit.
  if (taken >= total && GiveTypedForm(Child, Year, parts)) {
    std::erase_if(parts, [&](const TAutoPart& p) { return p.Year == Year; });
    WriteAutoParts(Child, parts);
    return Cut - total;
  }
  std::vector<TAutoPart> kept;
  for (TAutoPart& p : parts) {
    if (p.Year == Year && p.Amount > 0) {
      const double x = taken >= total ? p.Amount : p.Amount * taken / total;
      if (TParty* party = Child->md ? Child->md->GetParticipantByID(p.PartyID) : nullptr)
        pay->AddAbsNomVal(party, -x);
      p.Amount -= x;
      if (taken >= total) continue;
    }
    kept.push_back(p);
  }
  NoteHeld(Child, kept, Year);
  WriteAutoParts(Child, kept);
  return taken >= total ? Cut - total : 0;
}

void DropAutoPayDownParts(TFinItem* Child, std::int32_t Year) {
  if (!Child) return;
  std::vector<TAutoPart> parts = ReadAutoParts(Child);
  const auto n = std::erase_if(parts, [&](const TAutoPart& p) { return p.Year == Year; });
  if (n > 0) WriteAutoParts(Child, parts);
  DropTyped(Child, [&](std::int32_t y) { return y == Year; });
}

void NoteAutoPayDownParts(TFinItem* Child) {
  if (!Child) return;
  std::vector<TAutoPart> parts = ReadAutoParts(Child);
  for (TAutoPart& p : parts) p.Held = HeldText(Child->PayByYear(p.Year));
  if (!parts.empty()) WriteAutoParts(Child, parts);
  // The typed pays the run added nothing onto need their forms no longer: one that holds its
  // typed amount gets its payers back as typed (a pass that paid down nothing may have left a
  // payer of nothing on it), unless the record of its cut holds what the run left.
  const auto noPart = [&](std::int32_t y) {
    return std::none_of(parts.begin(), parts.end(), [&](const TAutoPart& p) { return p.Year == y; });
  };
  for (const TTypedPayDown& k : ReadTyped(Child))
    if (noPart(k.Year) && !typedwd::Kept(Child, k.Year, typedwd::kCutLine)) GiveTypedForm(Child, k.Year, parts);
  DropTyped(Child, noPart);
  std::vector<TTypedPayDown> typed = ReadTyped(Child);
  bool left = false;
  for (TTypedPayDown& k : typed)
    if (std::string t = PayersText(Child->PayByYear(k.Year)); t != k.Left) {
      k.Left = std::move(t);
      left = true;
    }
  if (left) WriteTyped(Child, typed);
  std::vector<TPayOffPart> offs = ReadPayOffs(Child);
  for (TPayOffPart& off : offs) {
    const TPay* pay = Child->PayByYear(off.Year);
    const std::string held = HeldText(pay);
    // A step of the run changed the pay after the projection: the part is still in it.
    if (held != off.Held && pay && !off.Before.empty()) off.Before = FloatToStrExact(pay->NomVal() - off.Amount);
    off.Held = held;
  }
  if (!offs.empty()) WritePayOffs(Child, offs);
}

void DropEditedAutoPayDownParts(TFinItem* Child) {
  if (!Child) return;
  std::vector<TAutoPart> parts = ReadAutoParts(Child);
  // A part recorded by a program that did not note the pay is taken off as before.
  // A pay whose payers alone the planner changed is the planner's too.
  std::vector<std::int32_t> edited;
  for (const TTypedPayDown& k : ReadTyped(Child))
    if (!k.Left.empty() && k.Left != PayersText(Child->PayByYear(k.Year))) edited.push_back(k.Year);
  const auto n = std::erase_if(parts, [&](const TAutoPart& p) {
    const bool changed = (!p.Held.empty() && p.Held != HeldText(Child->PayByYear(p.Year))) ||
                         std::find(edited.begin(), edited.end(), p.Year) != edited.end();
    if (changed) edited.push_back(p.Year);
    return changed;
  });
  if (n > 0) WriteAutoParts(Child, parts);
  // The planner's pay is typed anew: its form of before goes with the parts, and so does a form
  // kept outside a run for a pay without parts.
  DropTyped(Child, [&](std::int32_t y) {
    return std::find(edited.begin(), edited.end(), y) != edited.end() ||
           std::none_of(parts.begin(), parts.end(), [&](const TAutoPart& p) { return p.Year == y; });
  });
  std::vector<TPayOffPart> offs = ReadPayOffs(Child);
  const auto m = std::erase_if(offs, [&](const TPayOffPart& p) { return p.Held != HeldText(Child->PayByYear(p.Year)); });
  if (m > 0) WritePayOffs(Child, offs);
}

double PayOffPart(const TFinItem* Child, std::int32_t Year) {
  for (const TPayOffPart& p : ReadPayOffs(Child))
    if (p.Year == Year) return p.Amount;
  return 0;
}

bool HasPayOffPart(const TFinItem* Child, std::int32_t Year) {
  const std::vector<TPayOffPart> offs = ReadPayOffs(Child);
  return std::any_of(offs.begin(), offs.end(), [&](const TPayOffPart& p) { return p.Year == Year; });
}

void AddPayOffPart(TFinItem* Child, std::int32_t Year, double Amount) {
  TPay* pay = Child ? Child->PayByYear(Year) : nullptr;
  if (!pay) return;
  std::vector<TPayOffPart> offs = ReadPayOffs(Child);
  auto it = std::find_if(offs.begin(), offs.end(), [&](const TPayOffPart& p) { return p.Year == Year; });
  if (it == offs.end()) {
    const auto at = std::find_if(offs.begin(), offs.end(), [&](const TPayOffPart& p) { return p.Year > Year; });
    it = offs.insert(at, TPayOffPart{Year, 0, "", HeldText(pay)});
  }
  pay->SetNomVal(pay->NomVal() + Amount);
  it->Amount += Amount;
  it->Held = HeldText(pay);
  WritePayOffs(Child, offs);
}

double CutPayOffPart(TFinItem* Child, std::int32_t Year, double Cut) {
  if (!Child || !(Cut > 0)) return Cut;
  std::vector<TPayOffPart> offs = ReadPayOffs(Child);
  auto it = std::find_if(offs.begin(), offs.end(), [&](const TPayOffPart& p) { return p.Year == Year; });
  TPay* pay = Child->PayByYear(Year);
  if (it == offs.end() || !pay || !(it->Amount > 0)) return Cut;
  const double taken = std::min(Cut, it->Amount);
  if (taken >= it->Amount && !it->Before.empty()) pay->SetNomVal(StrToFloatExact(it->Before));
  else pay->SetNomVal(pay->NomVal() - taken);
  it->Amount = taken >= it->Amount ? 0 : it->Amount - taken;
  it->Held = HeldText(pay);
  WritePayOffs(Child, offs);
  return Cut - taken;
}

void NotePayOffPart(TFinItem* Child, std::int32_t Year) {
  if (!Child) return;
  std::vector<TPayOffPart> offs = ReadPayOffs(Child);
  for (TPayOffPart& p : offs)
    if (p.Year == Year) {
      p.Held = HeldText(Child->PayByYear(Year));
      // Nothing of the part left: what the pay holds is what it goes back to.
      if (p.Amount == 0 && p.Held != "-") p.Before = p.Held;
      WritePayOffs(Child, offs);
      return;
    }
}

void TakeOffPayOffPart(TFinItem* Child, bool InRun) {
  if (!Child) return;
  for (const TPayOffPart& p : ReadPayOffs(Child)) {
    TPay* pay = Child->PayByYear(p.Year);
    if (!pay) continue;
    // A pay as the projection left it goes back to what it held before; within a run a pay another
    // step has changed since loses the part; outside a run it is the planner's and stands.
    if (p.Held == HeldText(pay)) pay->SetNomVal(p.Before.empty() ? pay->NomVal() - p.Amount : StrToFloatExact(p.Before));
    else if (InRun) pay->SetNomVal(pay->NomVal() - p.Amount);
  }
  WritePayOffs(Child, {});
}

void DropPayOffPart(TFinItem* Child, std::int32_t Year) {
  if (!Child) return;
  std::vector<TPayOffPart> offs = ReadPayOffs(Child);
  const auto n = std::erase_if(offs, [&](const TPayOffPart& p) { return Year == -1 || p.Year == Year; });
  if (n > 0) WritePayOffs(Child, offs);
}

void TFinItem::ClearAutoPayDown() {
  TFinItem* e = AutoPayDownEntry();
  if (!e || !e->Pays()) return;
  // A pay-down the planner typed stays, with what the passes added onto it taken off; with a
  // party paying down automatically every other pay is the run's.
  TakeOffAutoPayDownParts(e, -1);
  const bool automatic = GetPartyAutoPayDown(-1);
  for (int i = e->Pays()->Count() - 1; i >= 0; --i) {
    const std::string& props = e->Pays()->Get(i)->Props();
    if (props == "AUTOPD" || (automatic && props == "ASSET")) e->DeletePay(i);
  }
}

void TFinItem::ClearAutoPayDownForYear(std::int32_t Year) {
  TFinItem* e = AutoPayDownEntry();
  if (!e || !e->Pays()) return;
  TakeOffAutoPayDownParts(e, Year);
  for (int i = e->Pays()->Count() - 1; i >= 0; --i) {
    const TPay* p = e->Pays()->Get(i);
    if (p->Year() == Year && p->Props() == "AUTOPD") e->DeletePay(i);
  }
}

// ---------------------------------------------------------------------------------------------
// Finding and creating a financing loan

TFinItem* TFinItem::FindFinancing() {
  for (TFinItem* c : Children)
    if (FinIsLoan(c) && !c->isExclude()) return c;
  return nullptr;
}

bool TFinItem::HasChildOfClass(TItemClass aClass) const {
  if (!oEntry || !aClass) return false;
  for (const auto& ce : oEntry->Children)
    if (ItemClassForEntry(ce.get())->InheritsFrom(aClass)) return true;
  return false;
}

TLoanTypeSet TFinItem::FindFinancingTypes(TLoanTypeSet TypesToCheck) {
  TLoanTypeSet result;
  auto add = [&](TLoanType t) {
    if (!TypesToCheck.Contains(t)) return;
    result.Include(t);
    TypesToCheck.Exclude(t);
  };
  if (!oEntry) return result;
  for (const auto& ce : oEntry->Children) {
    const TItemClassInfo* cls = ItemClassForEntry(ce.get());
    if (FinIsA(cls, icl::TMortgage)) {
      add(LN_ANY);
      int panel = ce->Panel;
      if (panel == 0)
        for (const auto& gc : ce->Children)
          if (gc->EntryType && gc->EntryType->ID == 5) {
            panel = gc->Panel;
            break;
          }
      if (panel == 72) {
        add(LN_PERS);
        add(LN_SEC);
        add(LN_TERM);
      } else if (panel == 70) {
        add(LN_MRG);
      }
    }
    if (FinIsA(cls, icl::TLineOfCredit)) add(LN_LOC);
    if (FinIsA(cls, icl::TRevMortgage)) add(LN_REVMRG);
  }
  return result;
}

TFinItem* TFinItem::CreateFinancing(TLoanType LoanType) {
  // Candidate child entries, by the exact class of their items.
  std::vector<TEntry*> candidates;
  if (oEntry)
    for (const auto& ce : oEntry->Children) {
      const TItemClassInfo* cls = ItemClassForEntry(ce.get());
      if ((cls == ItemClassOf(icl::TMortgage) && LoanType >= LN_ANY && LoanType <= LN_MRG) ||
          (cls == ItemClassOf(icl::TLineOfCredit) && (LoanType == LN_ANY || LoanType == LN_LOC)) ||
          (cls == ItemClassOf(icl::TRevMortgage) && (LoanType == LN_ANY || LoanType == LN_REVMRG)))
        candidates.push_back(ce.get());
    }
  TEntry* entry = nullptr;
  bool secured = false;
  if (!candidates.empty()) {
    if (LoanType < LN_PERS || LoanType > LN_MRG || candidates.size() == 1) {
      entry = candidates.front();
    } else {
      for (TEntry* c : candidates) {
        const TLoanTypeSet types = TMortgage::DecodeLoanTypeSet(c->SpecProps, TLoanTypeSet{});
        if (!types.Contains(LoanType)) continue;
        entry = c;
        secured = types.Contains(LN_SEC);
        break;
      }
    }
  }
  // The loan is owned as the item is (or its parent, for an item without an ownership child).
  TFinItem* own = Ownership ? Ownership : (FParent ? FParent->Ownership : nullptr);
  const TPay* ownersPay = FinFirstPay(own);
  if (!entry || !ownersPay) return nullptr;
  TSharesList owners;
  owners.Assign(ownersPay);

  TFinItem* loan = md ? md->CreateFinItem(entry, "", this, &owners) : nullptr;
  if (!loan) return nullptr;
  for (const char* key : {"FinAsset", "FinAdds", "FinAddsHashes"})
    loan->SpecProps().SetValue(key, lSpecProps->Values(key));
  if (md) md->AddLog(MDL_INEW, loan->UID(), true);

  if (TMortgage* m = secured ? ItemAs<TMortgage>(loan) : nullptr) {
    // A secured loan repays in equal or blended payments only (a personal one may also pay
    // interest only).
    if (LoanType != LN_PERS) m->RepayTypes.Exclude(RepayINT);
    m->RepayTypes.Exclude(RepayEQU);
    m->RepayTypes.Exclude(RepayBLND);
    const TRepayType repay = LoanType == LN_SEC ? RepayEQU : RepayBLND;
    m->RepayTypes.Include(repay);
    for (int i = 0; i < m->Loans.Count(); ++i) m->Loans.Get(i)->RepayType = repay;
  }

  loan->AfterNewCreated(&owners);
  if (Ownership) Ownership->NotifyEdit();
  md->CallItemAfterEdit(loan);
  return loan;
}

// ---------------------------------------------------------------------------------------------
// The expenses a loan finances

TFinExpAr TFinItem::ListFinancedExpenses(bool, bool, bool FinAsset, bool FinAdds,
                                         const std::string& FinAddsHashes) {
  TFinExpAr result;
  const double curVal = StrToFloatDefDot(lSpecProps->Values("CurVal"), 0);
  if (curVal > 0 && FinAsset) {
    TFinExpRec r;
    r.Hash = lSpecProps->Values("HASH");
    r.IsPrimary = true;
    r.Date = fdtStart;
    r.NomVal = r.Value = curVal;
    r.RuleNo = -1;
    r.RuleVal = -1;
    result.push_back(r);
  }
  if (FinAdds && lPays)
    for (const TPay* p : *lPays) {
      std::string hash;
      if (!FinIsListedAddition(p, FinAddsHashes, hash)) continue;
      if (!FinKeepsAddition(p->Enabled(), p->NomVal())) continue;
      TFinExpRec r;
      r.Hash = hash;
      r.Date = FinFirstOfYear(p->Year());
      r.NomVal = p->NomVal();
      r.Value = p->Val();
      r.RuleNo = p->RuleNo();
      r.RuleVal = p->RuleVal();
      result.push_back(r);
    }
  return result;
}

TFinExpAr TFinanced::ListFinancedExpenses(bool isLOF, bool ReduceBySell, bool FinAsset,
                                          bool FinAdds, const std::string& FinAddsHashes) {
  TFinExpAr result;
  const TDateTime finToday = ToFinDate(CurDate);
  const std::int32_t todayYear = YearOf(finToday);
  TFinItem* buySell = BuySell ? BuySell : this;
  TFinItem* additions = Additions && Additions != this ? Additions : nullptr;
  const double curVal = StrToFloatDefDot(lSpecProps->Values("CurVal"), 0);
  const double buy = StrToFloatDefDot(buySell->SpecProps().Values("BUY"), 0);

  const bool primary = (curVal > 0 || buy > 0) && (!additions || FinAsset);
  const bool homeForLOF = md && md->Product() == PROD_KX && isLOF && oEntry &&
                          oEntry->Groups.Contains(EGRP_HOME);
  if (primary && !homeForLOF) {
    TFinExpRec r;
    r.Hash = lSpecProps->Values("HASH");
    r.IsPrimary = true;
    r.Date = GetStartDate();
    if (!(finToday < buySell->dtStart())) {
      r.NomVal = r.Value = std::max(buy, curVal);
    } else {
      r.NomVal = buy;
      r.Value = buySell->Value();
    }
    if (r.NomVal == 0) {
      r.NomVal = oEntry ? oEntry->Val : 0;
      if (r.NomVal < 1 && additions && additions->Entry()) r.NomVal = additions->Entry()->Val;
      if (r.NomVal < 1) r.NomVal = curVal;
      r.Value = r.NomVal;
    }
    result.push_back(r);
  }

  if (!FinAdds || !additions || !additions->Pays()) return result;
  // A vehicle is financed by the amount of its replacement: the sale pays (reduced by the
  // trade-in) or the additions of that year, a future one in today's dollars.
  const bool vehicle = FinIsA(ItemClass(), icl::TAsset) && oEntry &&
                       (oEntry->Groups.Contains(EGRP_VEHICLE) || oEntry->Groups.Contains(EGRP_GCVEHICLE));
  for (const TPay* p : *additions->Pays()) {
    std::string hash;
    if (!FinIsListedAddition(p, FinAddsHashes, hash)) continue;
    const std::int32_t y = p->Year();
    double nomVal = p->NomVal();
    double value = p->Val();
    if (vehicle && y >= todayYear) {
      TFinItem* src = ReduceBySell ? buySell : additions;
      if (const TPay* q = src->PayByYear(y)) {
        nomVal = q->NomVal();
        value = q->Val();
        if (q->RuleNo() == 0 && md)
          for (std::int32_t yy = todayYear + 1; yy <= y; ++yy)
            nomVal /= 1 + md->InflRate().GetItemV(yy - 1);
      }
    }
    if (!FinKeepsAddition(p->Enabled(), nomVal)) continue;
    TFinExpRec r;
    r.Hash = hash;
    r.Date = FinFirstOfYear(y);
    r.NomVal = nomVal;
    r.Value = value;
    result.push_back(r);
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// A financing loan's terms and owners

void TFinItem::SetMortgageProps(TMortgage* Mortgage) {
  if (!Mortgage) return;
  const TFinLoanChoice choice = FinLoanChoice(Mortgage);
  const TFinExpAr expenses =
      ListFinancedExpenses(false, choice.RedByTradeIn, choice.FinAsset, choice.FinAdds,
                           choice.FinAddsHashes);
  if (expenses.empty()) return;
  const TDateTime finToday = ToFinDate(CurDate);

  std::vector<std::unique_ptr<TLoanProps>> terms;
  const TLoanProps* prev = nullptr;
  for (const TFinExpRec& rec : expenses) {
    auto np = std::make_unique<TLoanProps>();
    np->Hash = rec.Hash;
    const TLoanProps* old = Mortgage->LoanPropsByHash(rec.Hash);
    FinExpenseTerms(old, rec, fdtEnd, *np);
    np->ExpInflKoef = rec.NomVal != 0 ? rec.Value / rec.NomVal : 1;
    if (old) {
      if (finToday > rec.Date) {
        np->LoanValue = old->LoanValue;
        np->LoanStart = old->LoanStart;
      } else {
        // A previous amount of 0 gives no ratio to scale by (and no division by zero).
        const double ratio = old->ExpValue != 0 ? old->LoanValue / old->ExpValue : 0;
        np->LoanValue = FinRound(rec.NomVal * ratio);
        np->LoanStart = AddDateDiff(old->ExpDate, np->ExpDate, old->LoanStart);
      }
      FinClampLoanStart(this, rec, finToday, *np);
      FinKeepRepayTerms(*old, *np);
    } else {
      np->LoanStart = rec.Date;
      np->LoanValue = FinRound(rec.NomVal);
      if (prev)
        FinTermsFromPrevious(*prev, *np);
      else
        FinDefaultTerms(Mortgage, *np, false);
    }
    prev = np.get();
    terms.push_back(std::move(np));
  }
  FinPutTerms(this, Mortgage, terms);
  Mortgage->SetCurrentIndex(0);

  FinGiveLoanOwners(Mortgage->Ownership, FinFirstPay(this), lSpecProps->Values("Benef"), nullptr);
}

void TFinanced::SetMortgageProps(TMortgage* Mortgage) {
  if (!Mortgage) return;
  const TFinLoanChoice choice = FinLoanChoice(Mortgage);
  const TFinExpAr expenses =
      ListFinancedExpenses(false, choice.RedByTradeIn, choice.FinAsset, choice.FinAdds,
                           choice.FinAddsHashes);
  if (expenses.empty()) return;
  const TDateTime finToday = ToFinDate(CurDate);
  const bool changingToday = md && md->DoingChangeDTNOW.Act;

  std::vector<std::unique_ptr<TLoanProps>> terms;
  const TLoanProps* prev = nullptr;
  for (const TFinExpRec& rec : expenses) {
    auto np = std::make_unique<TLoanProps>();
    np->Hash = rec.Hash;
    const TLoanProps* old = Mortgage->LoanPropsByHash(rec.Hash);
    bool defaults = false;
    if (MORTASSET) {
      FinExpenseTerms(old, rec, fdtEnd, *np);
      np->ExpInflKoef = rec.Value != 0 && rec.NomVal != 0 ? rec.Value / rec.NomVal : 1;
      if (old) {
        if (finToday > old->LoanStart || changingToday) {
          np->LoanValue = old->LoanValue;
          np->LoanStart = old->LoanStart;
        } else {
          double ratio = old->ExpValue != 0 ? old->LoanValue / old->ExpValue : 0;
          if (ratio <= 0 || ratio > 1) ratio = MORTPERCENT;
          np->LoanValue = choice.RedByTradeIn ? FinRound(rec.NomVal) : FinRound(rec.NomVal * ratio);
          np->LoanStart = AddDateDiff(old->ExpDate, np->ExpDate, old->LoanStart);
        }
        FinClampLoanStart(this, rec, finToday, *np);
        FinKeepRepayTerms(*old, *np);
      } else {
        np->LoanStart = rec.Date;
        np->LoanValue = FinRound(rec.NomVal * MORTPERCENT);
        if (prev)
          FinTermsFromPrevious(*prev, *np);
        else
          defaults = true;
      }
    } else if (old) {
      np->Assign(*old);
    } else {
      np->ExpDate = 0;
      np->LoanStartMax = 0;
      np->ExpValue = 0;
      np->ExpInflKoef = 1;
      np->LoanStart = rec.Date;
      np->LoanValue = FinRound(rec.NomVal * MORTPERCENT);
      defaults = true;
    }
    if (defaults) FinDefaultTerms(Mortgage, *np, true);
    prev = np.get();
    terms.push_back(std::move(np));
  }
  FinPutTerms(this, Mortgage, terms);

  // The loan is owned and passes on as the item does; a gift of the item takes the loan along.
  if (!Ownership) return;
  TBenef disp;
  DecodeDisp(&disp, -1);
  FinGiveLoanOwners(Mortgage->Ownership, FinFirstPay(Ownership),
                    Ownership->SpecProps().Values("Benef"), disp.DspType == DSPGIVE ? &disp : nullptr);
}

void TFinanced::SetMortgagePays(TMortgage* Mortgage) {
  if (!Mortgage || !Ownership || !Ownership->Pays()) return;
  const TPaysList& owners = *Ownership->Pays();
  if (TFinItem* income = Mortgage->Income)
    CopyPayersFromPays(income, owners);
  if (Mortgage->Ownership) CopyPayersFromPays(Mortgage->Ownership, owners);
  TFinItem* expense = Mortgage->Expense;
  if (!expense || !expense->Pays()) return;
  for (TPay* p : *expense->Pays()) {
    p->Validate(-1, 6);
    if (p->Count() == 0) FinCopyPayers(p, Ownership->PayByYear(p->Year()));
  }
}

}  // namespace zq
