// The bank account and the credit card.
#include "items/loans/ZQFnBankAccount.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/loans/ZQFnLoans.h"
#include "items/plans/ZQFnRRIF.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq {

TItemClass TBankAccount::ClassInfo() { return ItemClassOf(icl::TBankAccount); }
TItemClass TCreditCard::ClassInfo() { return ItemClassOf(icl::TCreditCard); }

namespace {

double BkNum(const std::string& s, double Def) {
  if (s.empty()) return Def;
  const double v = StrToFloatDefDot(s, Def);
  return std::isfinite(v) ? v : Def;
}
std::vector<std::string> BkSplit(const std::string& s, char d) {
  std::vector<std::string> r;
  std::size_t pos = 0;
  while (true) {
    const std::size_t e = s.find(d, pos);
    r.push_back(s.substr(pos, e == std::string::npos ? std::string::npos : e - pos));
    if (e == std::string::npos) break;
    pos = e + 1;
  }
  return r;
}
// The pay of Year, made as a clone of the item's own pay of that year with NomVal 0 (or as a
// plain new pay when the item has none) when missing; nil without a pays list.
TPay* PayOrClone(TFinItem* Child, const TFinItem* From, std::int32_t Year) {
  if (!Child || !Child->Pays()) return nullptr;
  if (TPay* p = Child->PayByYear(Year)) return p;
  if (const TPay* src = From ? From->PayByYear(Year) : nullptr) {
    auto c = src->Clone();
    c->SetNomVal(0);
    c->SetProps("");
    Child->AddPay(std::move(c));
    return Child->PayByYear(Year);
  }
  return Child->CreatePay(Year, 0, 0, "");
}
bool Personal(const TModelData* md) { return md && (md->Product() == PROD_KX || md->Product() == PROD_KXUS); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Bank account

TBankAccount::TBankAccount(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TFinItem(Key, Entry, ItemID, md), SPBankAccount(std::make_unique<TSPBankAccount>(&SpecProps())) {}

TBankAccount::~TBankAccount() = default;

void TBankAccount::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  SPBankAccount->DecodeSpecProps();
  const TFinItemSplecProps& ss = SpecProps();
  ItemASSETAUTOWD = BkNum(ss.Values("ASSETAUTOWD"), 0) != 0;
  ItemRETAUTOWD = BkNum(ss.Values("RETAUTOWD"), 0) != 0;
  const double wd = BkNum(ss.Values("WDSTART"), 0);
  WDSTART = std::abs(wd) < 1e9 ? std::int32_t(wd) : 0;
}

void TBankAccount::EncodeSpecProps() {
  TFinItem::EncodeSpecProps();
  SPBankAccount->EncodeSpecProps(md && md->ClearPersonalDataZOLT());
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("ASSETAUTOWD", ItemASSETAUTOWD ? "1" : "0");
  ss.SetValue("RETAUTOWD", ItemRETAUTOWD ? "1" : "0");
  ss.SetValue("WDSTART", std::to_string(WDSTART));
}

void TBankAccount::AfterLoaded() {
  TFinItem::AfterLoaded();
  Income = PaidValues = Withdrawals = TransferInto = nullptr;
  for (TFinItem* c : Children) {
    const std::int32_t cls = c->Entry() ? c->Entry()->ItemClassNo : 0;
    if (cls == -1) Income = c;
    else if (cls == -2) PaidValues = c;
    else if (cls == -23) Withdrawals = c;
    else if (cls == -68) TransferInto = c;
  }
  Ownership = this;
  if (!Income && Entry() && md) {
    for (int i = 0; i < Entry()->Children.Count(); ++i) {
      TEntry* ce = Entry()->Children.Get(i);
      if (ce->ItemClassNo != -1) continue;
      ++md->LastItemID;
      Income = AdoptChild(ItemClassForEntry(ce)->Create(ce, -md->LastItemID, md));
      Income->FName = ce->fHint;
      Income->DecodeSpecProps();
      Income->SetdtStart(dtStart());
      Income->SetdtEnd(dtEnd());
      // Owned by the model's first participant; its pays follow the account's years.
      const std::int32_t owner = md->Participants.Count() > 0 ? md->Participants.Get(0)->ID : 0;
      if (Pays() && Income->Pays())
        for (const TPay* p : *Pays()) Income->CreatePay(p->Year(), 0, owner, "");
      CalcAll();
      break;
    }
  }
}

void TBankAccount::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("INT", Entry() && Entry()->fHint == "Chequing"
                         ? "999,0,2999,0,4999,0,9999,0,24999,0,999999999,0"
                         : "4999,0.5,9999,0.5,24999,0.5,59999,0.5,74999,0.5,99999,0.5,999999999,0.5");
  ss.SetValue("BAL", "5000");
  for (TFinItem* c : {Withdrawals, PaidValues, TransferInto})
    if (c) c->ClearPays();
  MarkAutoContrib();
  WDSTART = CalcWDStartDefValue(slOwners, 65);
  ss.SetValue("AUTOWDSTART", std::to_string(WDSTART));
  CalcAll();
}

double TBankAccount::ContribInYear(std::int32_t, double) { return 0; }
double TBankAccount::BalanceCapInYear(std::int32_t, double Balance) { return Balance; }

void TBankAccount::GetIntRates() {
  IntRates.clear();
  const std::string text = SpecProps().Values("INT");
  if (text.empty()) return;
  const auto f = BkSplit(text, ',');
  for (std::size_t i = 0; i + 1 < f.size() + 1; i += 2) {
    TIntRateTier t;
    t.Threshold = std::trunc(BkNum(f[i], 0));
    t.Rate = i + 1 < f.size() ? BkNum(f[i + 1], 0) : 0;
    IntRates.push_back(t);
  }
}

void TBankAccount::SetIntRates() {
  std::vector<TIntRateTier> kept;
  for (std::size_t i = 0; i < IntRates.size(); ++i)
    if (IntRates[i].Threshold != 0 || i + 1 == IntRates.size()) kept.push_back(IntRates[i]);
  std::stable_sort(kept.begin(), kept.end(),
                   [](const TIntRateTier& a, const TIntRateTier& b) { return a.Threshold < b.Threshold; });
  std::string text;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0 && kept[i].Threshold == kept[i - 1].Threshold) continue;
    if (!text.empty()) text += ",";
    text += FloatToStrDot(kept[i].Threshold) + "," + FloatToStrDot(kept[i].Rate);
  }
  IntRates = kept;
  SpecProps().SetValue("INT", text);
}

double TBankAccount::GetIntRate(double Balance) const {
  if (IntRates.empty()) return 0;
  for (const TIntRateTier& t : IntRates)
    if (!(t.Threshold < Balance)) return t.Rate / 100;
  return IntRates.back().Rate / 100;
}

void TBankAccount::CalcAll() {
  TFinItemSplecProps& ss = SpecProps();
  // 1.
  ss.SetValue("CV", ss.Values("BAL"));
  GetIntRates();
  double B = BkNum(ss.Values("BAL"), 0);
  if (BkNum(ss.Values("US"), 0) != 0 && md && md->USRate > 0) {
    B /= md->USRate;
    ss.SetValue("CV", FloatToStrDot(B));
  }
  // 2.
  if (Income && Income != this) {
    Income->SetdtStart(dtStart());
    Income->SetdtEnd(dtEnd());
  }
  // 3.
  // Within a run the withdrawals are cut anew by each projection, from what they held before the
  // last one cut them (typedwd::kRunCutLine); the record of the cuts is the run's alone.
  const bool inRun = typedwd::InRun(Withdrawals);
  if (Withdrawals && !Withdrawals->SpecProps().Values(typedwd::kRunCutLine).empty()) {
    if (!inRun) Withdrawals->SpecProps().SetValue(typedwd::kRunCutLine, "");
    // What the run left in a typed pay is what it holds now.
    else if (typedwd::Restore(Withdrawals, typedwd::kRunCutLine)) typedwd::Note(Withdrawals);
  }
  double D = 0;
  if (Pays())
    for (TPay* p : *Pays()) {
      const std::int32_t y = p->Year();
      B -= D;
      B += ContribInYear(y, B);
      const double rate = GetIntRate(B);
      if (Income && Income != this) {
        if (TPay* ip = Income->PayByYear(y)) ip->SetNomVal(B * rate);
      } else {
        B += B * rate;
      }
      if (TPay* w = Withdrawals ? Withdrawals->PayByYear(y) : nullptr) {
        if (w->NomVal() > B) {
          // What the account cannot pay is cut for this run only: the planner's amount is kept
          // and the next run starts from it again.
          typedwd::Keep(Withdrawals, w);
          if (inRun) typedwd::Keep(Withdrawals, w, typedwd::kRunCutLine);
          w->SetNomVal(B);
          typedwd::Left(Withdrawals, y);
          if (inRun) typedwd::Left(Withdrawals, y, typedwd::kRunCutLine);
        }
        B = std::max(0.0, B - w->NomVal());
      }
      B = std::min(B, BalanceCapInYear(y, B));
      B -= PaidValues ? PaidValues->NomValByYear(y) : 0;
      B += TransferInto ? TransferInto->NomValByYear(y) : 0;
      D = 0;
      if (p->Count() > 1)
        for (int k = 0; k < p->Count(); ++k) {
          const TPayer* s = p->Get(k);
          if (s->Party && YearOf(s->Party->LifeExp) == y) D += B * s->Share / 100;
        }
      p->SetNomVal(B);
    }
  // 4.
  SetAccounts();
}

void TBankAccount::SetAccounts() {
  if (!Personal(md) || !Entry()) return;
  std::int32_t n = Entry()->EntryID;
  if (n != 922 && n != 945) n = Parent() && Parent()->Entry() ? Parent()->Entry()->EntryID : n;
  const std::string N = std::to_string(n);
  std::string acc = "A,A1_BA,A1_BA_" + N + ",FA,FA1_BA";
  if (GetPartyId() > 0) acc += ",APROB";
  TFinItem::SetAccounts(acc);
  if (Income && Income != this) Income->SetAccounts("I,I1_BA,I1_BA_" + N + ",TI_XX,TI_BA,BAINC");
  if (Withdrawals) Withdrawals->SetAccounts("AUTOWD,BAINCWD,I,I1_BA,I1_BA_" + N);
  // What is put into the account, typed or by the run, is its payer's cash: it counts in the
  // year's non-registered portion ("NR_PT"), which the projection takes out of the cash once and
  // a later pass of the same year no longer offers.
  if (TransferInto) TransferInto->SetAccounts("NR_PT");
}

namespace {

constexpr const char* kAutoContribPartLine = "AUTOCONTRIBPART";
constexpr const char* kAutoContribTypedLine = "AUTOCONTRIBTYPED";
constexpr const char* kAutoContribMarkedLine = "AUTOCONTRIBMARKED";
// Written in letters: the line is the program's, never a number a planner sets.
constexpr const char* kAutoContribMarked = "yes";
constexpr const char* kAutoContribPay = "AUTOCONTRIB";

struct TContribPart {
  std::int32_t Year = 0, PartyID = 0;
  double Amount = 0;
};

std::vector<TContribPart> ReadContribParts(const TFinItem* Child) {
  std::vector<TContribPart> r;
  for (const std::string& e : SplitFields(Child->SpecProps().Values(kAutoContribPartLine), ';')) {
    const std::vector<std::string> f = SplitFields(e, ':');
    if (f.size() != 3) continue;
    r.push_back({StrToIntDef(f[0], 0), StrToIntDef(f[1], 0), StrToFloatExact(f[2])});
  }
  return r;
}

void WriteContribParts(TFinItem* Child, const std::vector<TContribPart>& Parts) {
  std::string t;
  for (const TContribPart& p : Parts)
    if (p.Amount != 0)
      t += std::to_string(p.Year) + ":" + std::to_string(p.PartyID) + ":" + FloatToStrExact(p.Amount) + ";";
  Child->SpecProps().SetValue(kAutoContribPartLine, t);
}

void AddContribPart(TFinItem* Child, std::int32_t Year, std::int32_t PartyID, double Amount) {
  std::vector<TContribPart> parts = ReadContribParts(Child);
  auto it = std::find_if(parts.begin(), parts.end(),
                         [&](const TContribPart& p) { return p.Year == Year && p.PartyID == PartyID; });
  if (it == parts.end()) parts.push_back({Year, PartyID, Amount});
  else it->Amount += Amount;
  WriteContribParts(Child, parts);
}

// The typed form of a year whose typed pay holds a part of the run: its amount and its payers
// in their order ("year:amount:id,share,id,share;..."). A record that names no payers
// ("year:amount", as the program wrote it while the run's part went on the typed payers) leaves
// the pay's payers as they are: they are still the typed ones.
struct TTypedContrib {
  std::int32_t Year = 0;
  double Amount = 0;
  bool HasPayers = false;
  std::vector<std::pair<std::int32_t, double>> Payers;  // party ID (0: none), share
};

std::vector<TTypedContrib> ReadTypedContribs(const TFinItem* Child) {
  std::vector<TTypedContrib> r;
  for (const std::string& e : SplitFields(Child->SpecProps().Values(kAutoContribTypedLine), ';')) {
    const std::vector<std::string> f = SplitFields(e, ':');
    if (f.size() != 2 && f.size() != 3) continue;
    TTypedContrib t{StrToIntDef(f[0], 0), StrToFloatExact(f[1]), f.size() == 3, {}};
    if (t.HasPayers) {
      const std::vector<std::string> ps = f[2].empty() ? std::vector<std::string>() : SplitFields(f[2], ',');
      for (std::size_t i = 0; i + 1 < ps.size(); i += 2)
        t.Payers.emplace_back(StrToIntDef(ps[i], 0), StrToFloatExact(ps[i + 1]));
    }
    r.push_back(std::move(t));
  }
  return r;
}

void WriteTypedContribs(TFinItem* Child, const std::vector<TTypedContrib>& Typed) {
  std::string t;
  for (const TTypedContrib& c : Typed) {
    t += std::to_string(c.Year) + ":" + FloatToStrExact(c.Amount);
    if (c.HasPayers) {
      t += ":";
      for (std::size_t i = 0; i < c.Payers.size(); ++i) {
        if (i) t += ",";
        t += std::to_string(c.Payers[i].first);
        t += ",";
        t += FloatToStrExact(c.Payers[i].second);
      }
    }
    t += ";";
  }
  Child->SpecProps().SetValue(kAutoContribTypedLine, t);
}

std::vector<std::pair<std::int32_t, double>> PayersOf(const TPay* Pay) {
  std::vector<std::pair<std::int32_t, double>> r;
  for (int i = 0; i < Pay->Count(); ++i)
    r.emplace_back(Pay->Get(i)->Party ? Pay->Get(i)->Party->ID : 0, Pay->Get(i)->Share);
  return r;
}

// Keeps the typed form of the pay before the run first adds onto it.
void KeepTypedContrib(TFinItem* Child, const TPay* Pay) {
  std::vector<TTypedContrib> typed = ReadTypedContribs(Child);
  for (TTypedContrib& c : typed)
    if (c.Year == Pay->Year()) {
      if (c.HasPayers) return;
      c.HasPayers = true;
      c.Payers = PayersOf(Pay);
      WriteTypedContribs(Child, typed);
      return;
    }
  typed.push_back({Pay->Year(), Pay->NomVal(), true, PayersOf(Pay)});
  WriteTypedContribs(Child, typed);
}

// Gives the typed pay its typed form again. The run only adds payers after the typed ones: they
// go and the typed ones get their shares back, their marks untouched. A pay whose first payers are
// no longer the typed ones gets the typed payers anew.
void RestoreTypedContrib(TFinItem* Child, TPay* Pay, const TTypedContrib& Typed) {
  Pay->SetNomVal(Typed.Amount);
  if (!Typed.HasPayers) return;
  const std::size_t n = Typed.Payers.size();
  bool same = std::size_t(Pay->Count()) >= n;
  for (std::size_t i = 0; same && i < n; ++i) {
    const TParty* party = Pay->Get(int(i))->Party;
    same = (party ? party->ID : 0) == Typed.Payers[i].first;
  }
  if (same) {
    while (std::size_t(Pay->Count()) > n) Pay->Delete(Pay->Count() - 1);
    for (std::size_t i = 0; i < n; ++i) Pay->Get(int(i))->Share = Typed.Payers[i].second;
    return;
  }
  Pay->TSharesList::Clear();
  for (const auto& [id, share] : Typed.Payers)
    if (TParty* party = Child->md ? Child->md->GetParticipantByID(id) : nullptr) Pay->AddShare(party, share);
}

}  // namespace

void TBankAccount::MarkAutoContrib() {
  if (TransferInto) TransferInto->SpecProps().SetValue(kAutoContribMarkedLine, kAutoContribMarked);
}

double TBankAccount::SetAutoContrib(std::int32_t Year, double Value, TParty* Party) {
  if (!TransferInto) return 0;
  TPay* p = TransferInto->PayByYear(Year);
  const bool typed = p && p->Props() != kAutoContribPay &&
                     TransferInto->SpecProps().Values(kAutoContribMarkedLine) == kAutoContribMarked;
  if (!p) {
    p = PayOrClone(TransferInto, this, Year);
    if (!p) return 0;
    p->SetProps(kAutoContribPay);
    // A pay of the run's own is the cash of whoever contributes it, its sole payer.
    if (Party) p->Clear();
  }
  if (typed) KeepTypedContrib(TransferInto, p);
  // The run's part is its party's cash, on a pay of its own as on the typed one: it goes to the
  // party's amount, and the typed payers keep theirs.
  if (Party) p->AddAbsNomVal(Party, Value);
  else p->SetNomVal(p->NomVal() + Value);
  AddContribPart(TransferInto, Year, Party ? Party->ID : 0, Value);
  CalcAll();
  return Value;
}

void TBankAccount::ClearAutoContrib() {
  if (!TransferInto) return;
  TFinItemSplecProps& ss = TransferInto->SpecProps();
  if (ss.Values(kAutoContribMarkedLine) != kAutoContribMarked) {
    // Saved before the run's pays were told apart: every pay is the run's.
    TransferInto->ClearPays();
    MarkAutoContrib();
  } else if (TransferInto->Pays()) {
    for (const TTypedContrib& c : ReadTypedContribs(TransferInto))
      if (TPay* p = TransferInto->PayByYear(c.Year); p && p->Props() != kAutoContribPay)
        RestoreTypedContrib(TransferInto, p, c);
    for (int i = TransferInto->Pays()->Count() - 1; i >= 0; --i)
      if (TransferInto->Pays()->Get(i)->Props() == kAutoContribPay) TransferInto->DeletePay(i);
  }
  ss.SetValue(kAutoContribPartLine, "");
  ss.SetValue(kAutoContribTypedLine, "");
  CalcAll();
}

double TBankAccount::AutoContribPart(std::int32_t Year, const TParty* Party) const {
  if (!TransferInto) return 0;
  double x = 0;
  for (const TContribPart& p : ReadContribParts(TransferInto))
    if (p.Year == Year && (!Party || p.PartyID == Party->ID)) x += p.Amount;
  // Never more than the pay holds of the party.
  const TPay* q = TransferInto->PayByYear(Year);
  return q ? std::max(0.0, std::min(x, Party ? q->PartyNomVal(Party->ID) : q->NomVal())) : 0.0;
}

double TBankAccount::TakeBackAutoContrib(std::int32_t Year, TParty* Party, double Amount) {
  TPay* q = TransferInto ? TransferInto->PayByYear(Year) : nullptr;
  const double x = std::min(Amount, AutoContribPart(Year, Party));
  if (!q || !(x > 0)) return 0;
  // Taken back as it was put in: off its party's amount.
  if (Party) q->AddAbsNomVal(Party, -x);
  else q->SetNomVal(q->NomVal() - x);
  AddContribPart(TransferInto, Year, Party ? Party->ID : 0, -x);
  if (q->Props() == kAutoContribPay) {
    if (std::abs(q->NomVal()) < 0.005) TransferInto->DeletePayByYear(Year);
  } else {
    // A typed pay the run's parts have all left is the typed pay again, to the last bit.
    std::vector<TContribPart> parts = ReadContribParts(TransferInto);
    double left = 0;
    for (const TContribPart& p : parts)
      if (p.Year == Year) left += p.Amount;
    if (std::abs(left) < 0.005) {
      std::vector<TTypedContrib> typed = ReadTypedContribs(TransferInto);
      for (const TTypedContrib& c : typed)
        if (c.Year == Year) RestoreTypedContrib(TransferInto, q, c);
      std::erase_if(typed, [&](const TTypedContrib& c) { return c.Year == Year; });
      WriteTypedContribs(TransferInto, typed);
      std::erase_if(parts, [&](const TContribPart& p) { return p.Year == Year; });
      WriteContribParts(TransferInto, parts);
    }
  }
  CalcAll();
  return x;
}

double TBankAccount::TypedContrib(std::int32_t Year, const TParty* Party) const {
  const TPay* p = TransferInto ? TransferInto->PayByYear(Year) : nullptr;
  if (!p || !Party || p->Props() == kAutoContribPay || p->NomVal() == 0 ||
      TransferInto->SpecProps().Values(kAutoContribMarkedLine) != kAutoContribMarked)
    return 0;
  for (const TTypedContrib& c : ReadTypedContribs(TransferInto)) {
    if (c.Year != Year) continue;
    if (!c.HasPayers) return p->PartyNomVal(Party->ID) * c.Amount / p->NomVal();
    double share = 0;
    for (const auto& [id, s] : c.Payers)
      if (id == Party->ID) share += s;
    return c.Amount * share / 100;
  }
  return p->PartyNomVal(Party->ID);
}

void TBankAccount::SetPaidVal(std::int32_t Year, bool AddVal, double PayVal) {
  if (!PaidValues || !PaidValues->Pays()) return;
  if (TPay* p = PaidValues->PayByYear(Year)) {
    p->SetNomVal(AddVal ? p->NomVal() + PayVal : PayVal);
    return;
  }
  if (TPay* p = PayOrClone(PaidValues, this, Year)) p->SetNomVal(PayVal);
}

// ---------------------------------------------------------------------------------------------
// Credit card

namespace {

// Whether the pay-down is the run's own (an automatic pay-down's, an asset sale's), which a cut
// simply cuts.
bool CcRunsPayDown(const TPay* Pay) { return Pay->Props() == "AUTOPD" || Pay->Props() == "ASSET"; }

// The card's cut of a pay-down to what it owes (To, 0 or more): what the automatic pay-down added
// onto a pay the planner typed gives first; what is left of the cut falls on the typed amount, as
// the run's value of the year, with the typed form kept ("TYPEDCUT") for the next recalculation,
// which starts from it again.
void CcCutPayDown(TFinItem* PayDowns, TPay* Pay, double To) {
  if (CcRunsPayDown(Pay)) {
    Pay->SetNomVal(To);
    return;
  }
  const std::int32_t y = Pay->Year();
  if (HasAutoPayDownPart(PayDowns, y) && !(CutAutoPayDownParts(PayDowns, y, Pay->NomVal() - To) > 0.005)) return;
  const bool inRun = typedwd::InRun(PayDowns);
  typedwd::Keep(PayDowns, Pay, typedwd::kCutLine);
  if (inRun) typedwd::Keep(PayDowns, Pay, typedwd::kRunCutLine);
  Pay->SetNomVal(To);
  typedwd::Left(PayDowns, y, typedwd::kCutLine);
  if (inRun) typedwd::Left(PayDowns, y, typedwd::kRunCutLine);
}

// The pay-down of a year the card takes none in (paid off before it, a balance carried unchanged,
// a product that does not project the card) goes: a pay the planner typed is kept as typed
// ("TYPEDCUT"), without what the automatic pay-down added onto it, and the next recalculation
// starts from it again. A pay of nothing (the empty pay a new card's child is made with) simply
// goes.
void CcDropPayDown(TFinItem* PayDowns, int Index) {
  TPay* pay = PayDowns->Pays()->Get(Index);
  if (CcRunsPayDown(pay) || pay->NomVal() == 0) {
    PayDowns->DeletePay(Index);
    return;
  }
  const std::int32_t y = pay->Year();
  CutAutoPayDownParts(PayDowns, y, pay->NomVal());
  DropAutoPayDownParts(PayDowns, y);
  const bool inRun = typedwd::InRun(PayDowns);
  typedwd::Keep(PayDowns, pay, typedwd::kCutLine);
  if (inRun) typedwd::Keep(PayDowns, pay, typedwd::kRunCutLine);
  PayDowns->DeletePay(Index);
  typedwd::Left(PayDowns, y, typedwd::kCutLine);
  if (inRun) typedwd::Left(PayDowns, y, typedwd::kRunCutLine);
}

}  // namespace

TCreditCard::TCreditCard(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TFinItem(Key, Entry, ItemID, md), SPBankAccount(std::make_unique<TSPBankAccount>(&SpecProps())) {}

TCreditCard::~TCreditCard() = default;

TFinItem* TCreditCard::GetAutoPayDownEntry() const { return PayDowns; }

void TCreditCard::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  SPBankAccount->DecodeSpecProps();
  const TFinItemSplecProps& ss = SpecProps();
  DeferMortgagePayments = BkNum(ss.Values("DeferMortgagePayments"), 0) != 0;
  const double d = BkNum(ss.Values("DeferralStartDate"), 0);
  DeferralStartDate = d >= 0 && d <= EncodeDate(9999, 12, 31) ? TDateTime(std::trunc(d)) : 0;
  const double per = BkNum(ss.Values("DeferralPeriod"), 6);
  DeferralPeriod = per >= 0 && per <= 12000 ? std::uint32_t(per) : 6;
}

void TCreditCard::EncodeSpecProps() {
  TFinItem::EncodeSpecProps();
  SPBankAccount->EncodeSpecProps(md && md->ClearPersonalDataZOLT());
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("DeferMortgagePayments", DeferMortgagePayments ? "1" : "0");
  ss.SetValue("DeferralStartDate", FloatToStrDot(double(DeferralStartDate)));
  ss.SetValue("DeferralPeriod", std::to_string(DeferralPeriod));
}

void TCreditCard::AfterChildEdit(TFinItem* FinItem) {
  TFinItem::AfterChildEdit(FinItem);
  CalcAll();
}

void TCreditCard::AfterLoaded() {
  TFinItem::AfterLoaded();
  Payments = PayDowns = nullptr;
  for (TFinItem* c : Children) {
    const std::int32_t cls = c->Entry() ? c->Entry()->ItemClassNo : 0;
    if (cls == -1) Payments = c;
    else if (cls == -2) PayDowns = c;
  }
}

void TCreditCard::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("INT", "15");
  ss.SetValue("BAL", "1000");
  ss.SetValue("PAID", "0");
  CalcAll();
}

double TCreditCard::GetNowValue(bool) {
  const std::int32_t y = YearOf(ToFinDate(CurDate));
  const TPay* last = PayByYear(y - 1);
  const double lastVal = last ? last->Val() : 0;
  if (!(lastVal > 0)) return BkNum(SpecProps().Values("NOWVAL"), 0);
  const TPay* now = PayByYear(y);
  const double nowVal = now ? now->Val() : 0;
  return lastVal + (nowVal - lastVal) * ItemCurrentYearFraction(*this, ToFinDate(CurDate));
}

void TCreditCard::ClearAutoPayDown() {
  TFinItem::ClearAutoPayDown();
  CalcAll();
}

void TCreditCard::ClearAutoPayDownForYear(std::int32_t Year) {
  TFinItem::ClearAutoPayDownForYear(Year);
  CalcAll();
}

double TCreditCard::SetAutoPayDown(double Value, std::int32_t Year, TParty* Party, double& UsedValue) {
  UsedValue = 0;
  const TPay* bal = PayByYear(Year);
  if (!bal || !(bal->Val() > 1) || !PayDowns || !PayDowns->Pays()) return Value;
  TPay* p = PayDowns->PayByYear(Year);
  if (p && p->Props() != "AUTOPD" && Party) {
    // A pay-down the planner typed keeps its form and payers; the party's automatic part goes on
    // top of it, recorded apart, and takes the place of the part an earlier pass put there.
    const double old = AutoPayDownPart(PayDowns, Year, Party->ID);
    const double part = std::max(0.0, std::min(bal->Val() + old, Value));
    p->AddAbsNomVal(Party, part - old);
    AddAutoPayDownPart(PayDowns, Year, Party->ID, part - old);
    CalcAll();
    UsedValue = part;
    return Value - part;
  }
  if (!p) {
    p = PayDowns->CreatePay(Year, 0, 0, "");
    if (!p) return Value;
    p->SetNode(true);
  }
  p->SetProps("AUTOPD");
  p->SetNomVal(std::min(bal->Val() + p->NomVal(), Value));
  p->Clear();
  if (Party) p->AddShare(Party, 100);
  const double used = p->NomVal();
  CalcAll();
  UsedValue = used;
  return Value - used;
}

bool TCreditCard::PaidMonthly() const {
  return Personal(md) && BkNum(SpecProps().Values("PAYOPT"), 0) != 0;
}

void TCreditCard::CalcAll() {
  TFinItemSplecProps& ss = SpecProps();
  // 1.
  const TDateTime today = ToFinDate(CurDate);
  int ty, tm, td;
  DecodeDate(today, ty, tm, td);
  const bool personal = Personal(md);
  if (Pays())
    for (TPay* p : *Pays()) p->SetNomVal(0);
  // Within a run every projection cuts the typed pay-downs anew, from what they held before the
  // last one cut them (typedwd::kRunCutLine); the record of the cuts is the run's alone.
  if (PayDowns && !PayDowns->SpecProps().Values(typedwd::kRunCutLine).empty()) {
    if (!typedwd::InRun(PayDowns)) PayDowns->SpecProps().SetValue(typedwd::kRunCutLine, "");
    // What the run left in a typed pay is what it holds now.
    else if (typedwd::Restore(PayDowns, typedwd::kRunCutLine))
      typedwd::Note(PayDowns, false, false, typedwd::kCutLine);
  }
  double AA = 0, PS = 0, S = 0, IS = 0;
  std::int32_t lastYear = 0;
  bool ran = false;
  if (personal) {
    if (Payments) Payments->ClearPays();
    TFinItem::SetAccounts("");
    if (BkNum(ss.Values("PAYOPT"), 0) != 0) {
      // 2. Paid month by month.
      ran = true;
      double B = BkNum(ss.Values("CURBAL"), 0);
      ss.SetValue("NOWVAL", FloatToStrDot(B));
      ss.SetValue("CV", FloatToStrDot(B));
      const double r = BkNum(ss.Values("INT"), 0) / 100;
      TFinItem::SetAccounts("L,L_XX,ESTL");
      double q = BkNum(ss.Values("MONTHPAY"), 0);
      std::int32_t y = ty;
      int m = tm;
      double yearPayments = 0;
      const std::int32_t endYear = dtEnd() > 0 ? YearOf(dtEnd()) : 9999;
      while (B > 0 && y <= 9999) {
        const double i = B * r / 12;
        IS += i;
        B += i;
        q = std::min(q, B);
        const TDateTime monthEnd = EncodeDate(y, m, DaysInAMonth(y, m));
        const bool deferred = DeferMortgagePayments && !(monthEnd < DeferralStartDate) &&
                              monthEnd < AddLoanMonths(DeferralStartDate, double(DeferralPeriod));
        if (!deferred) {
          yearPayments += q;
          B -= q;
        }
        if (m == 12 || !(B > 0)) {
          if (TPay* pd = PayDowns ? PayDowns->PayByYear(y) : nullptr) {
            if (pd->NomVal() > B) CcCutPayDown(PayDowns, pd, std::max(0.0, B));
            B -= pd->NomVal();
            PS += pd->NomVal();
          }
          lastYear = y;
          if (TPay* own = PayByYear(y)) {
            own->SetNomVal(B);
            if (Payments) {
              auto c = own->Clone();
              c->SetNomVal(yearPayments);
              c->SetProps("");
              Payments->AddPay(std::move(c));
            }
            S += yearPayments;
          } else if (endYear < y) {
            break;
          }
          yearPayments = 0;
          ++y;
          m = 1;
          AA += 1;
        } else {
          ++m;
        }
      }
    } else {
      // 3. Carried unchanged.
      const double B = BkNum(ss.Values("BAL"), 0);
      ss.SetValue("CV", "");
      if (BkNum(ss.Values("PAID"), 0) == 0) {
        const std::string r = FloatToStrDot(BkNum(ss.Values("INT"), 0) / 100);
        TFinItem::SetAccounts("L,L_XX,ESTL,*E:" + r + ",*E1_DB:" + r + ",*E1_DB_XX:" + r);
        ss.SetValue("CV", FloatToStrDot(B));
        ss.SetValue("NOWVAL", FloatToStrDot(B));
      }
      if (Pays())
        for (TPay* p : *Pays()) p->SetNomVal(B);
    }
  }
  // 3 and 4: a card carried unchanged takes no pay-down, and a card paid off none after.
  if (PayDowns && PayDowns->Pays())
    for (int i = PayDowns->Pays()->Count() - 1; i >= 0; --i)
      if (!ran || PayDowns->Pays()->Get(i)->Year() > lastYear) CcDropPayDown(PayDowns, i);
  ss.SetValue("RPT_R", "AA:" + FloatToStrDot(AA) + ",PS:" + FloatToStrDot(PS) + ",P:" +
                           FloatToStrDot(BkNum(ss.Values("MONTHPAY"), 0)) + ",S:" + FloatToStrDot(S) +
                           ",IS:" + FloatToStrDot(IS) + ",");
}

}  // namespace zq
