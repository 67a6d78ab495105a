// The defined-contribution plan's members: its pre-conversion withdrawal child, the employer's
// formula on entered incomes, the last contribution year, the meltdown over both withdrawal
// children and the saved withdrawals.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/plans/ZQFnRRIF.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

bool DcpIs(const TFinItem* Item, icl::TItemClassId Id) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(Id));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The typed withdrawals a run keeps apart

namespace typedwd {

namespace {

// The rule number of a kept year whose pay the run made, which the next run starts without.
constexpr std::int32_t kMadeByTheRun = -999;

// One kept year: "year|amount|rule|rule value|graph type|flags|payers|what the run left|text", the
// payers "ID:share,...", what the run left "amount#payers" ("-" when it left no pay) and the pay's
// text in hexadecimal.
struct TKept {
  std::int32_t Year = 0;
  double NomVal = 0;
  std::int32_t RuleNo = 0;
  double RuleVal = 0;
  std::int32_t GraphType = 0;
  std::uint16_t Flags = 0;
  std::string Payers;
  std::string Left;
  std::string Props;
};

// A pay's text as letters only ("a" to "p" a half byte): the settings reader takes a field of
// digits for a number and refuses one beyond the range of amounts, so the text holds no digit.
std::string Hex(const std::string& t) {
  static const char* d = "abcdefghijklmnop";
  std::string r;
  for (unsigned char c : t) {
    r += d[c >> 4];
    r += d[c & 15];
  }
  return r;
}

std::string Unhex(std::string_view t) {
  auto v = [](char c) { return (c - 'a') & 15; };
  std::string r;
  for (std::size_t i = 0; i + 1 < t.size(); i += 2) r += char(v(t[i]) * 16 + v(t[i + 1]));
  return r;
}

std::int64_t WholeValue(std::string_view t) {
  std::int64_t v = 0;
  std::from_chars(t.data(), t.data() + t.size(), v);
  return v;
}

std::string PayersText(const TPay* Pay) {
  std::string r;
  for (int i = 0; i < Pay->Count(); ++i) {
    const TPayer* p = Pay->Get(i);
    if (!p->Party) continue;
    if (!r.empty()) r += ",";
    r += std::to_string(p->Party->ID) + ":" + FloatToStrExact(p->Share);
  }
  return r;
}

std::string LeftText(const TPay* Pay) { return Pay ? FloatToStrExact(Pay->NomVal()) + "#" + PayersText(Pay) : "-"; }

std::vector<TKept> Read(const TFinItem* Child, const char* Line) {
  std::vector<TKept> out;
  const std::string text = Child->SpecProps().Values(Line);
  if (text.empty()) return out;
  for (const std::string& e : SplitFields(text, ';')) {
    const std::vector<std::string> f = SplitFields(e, '|');
    if (f.size() != 9) continue;
    TKept k;
    k.Year = std::int32_t(WholeValue(f[0]));
    k.NomVal = StrToFloatExact(f[1]);
    k.RuleNo = std::int32_t(WholeValue(f[2]));
    k.RuleVal = StrToFloatExact(f[3]);
    k.GraphType = std::int32_t(WholeValue(f[4]));
    k.Flags = std::uint16_t(WholeValue(f[5]));
    k.Payers = std::string(f[6]);
    k.Left = std::string(f[7]);
    k.Props = Unhex(f[8]);
    if (k.Year != 0) out.push_back(std::move(k));
  }
  return out;
}

// The form a pay holds, as its record keeps it.
TKept KeptForm(const TPay* Pay) {
  TKept k;
  k.Year = Pay->Year();
  k.NomVal = Pay->NomVal();
  k.RuleNo = Pay->RuleNo();
  k.RuleVal = Pay->RuleVal();
  k.GraphType = Pay->GraphType;
  k.Flags = Pay->Flags.ToBits();
  k.Payers = PayersText(Pay);
  k.Left = LeftText(Pay);
  k.Props = Pay->Props();
  return k;
}

// Gives a pay the form a record keeps (its payers apart).
void PutForm(TPay* Pay, const TKept& K) {
  Pay->SetProps(K.Props);
  Pay->SetNomVal(K.NomVal);
  Pay->SetRuleNo(K.RuleNo);
  Pay->SetRuleVal(K.RuleVal);
  Pay->GraphType = K.GraphType;
  Pay->Flags = TPayFlagSet::FromBits(K.Flags);
}

void Write(TFinItem* Child, std::vector<TKept> Kept, const char* Line) {
  std::sort(Kept.begin(), Kept.end(), [](const TKept& a, const TKept& b) { return a.Year < b.Year; });
  std::string text;
  for (const TKept& k : Kept) {
    if (!text.empty()) text += ";";
    text += std::to_string(k.Year) + "|" + FloatToStrExact(k.NomVal) + "|" + std::to_string(k.RuleNo) + "|" +
            FloatToStrExact(k.RuleVal) + "|" + std::to_string(k.GraphType) + "|" + std::to_string(k.Flags) + "|" +
            k.Payers + "|" + k.Left + "|" + Hex(k.Props);
  }
  Child->SpecProps().SetValue(Line, text);
}

// The payers of the kept text, each found among the plan's participants; a payer no longer in
// the plan is left out.
void SetPayers(TPay* Pay, const std::string& Text, TModelData* md) {
  std::vector<std::pair<TParty*, double>> shares;
  for (const std::string& e : SplitFields(Text, ',')) {
    if (e.empty()) continue;
    const std::vector<std::string> f = SplitFields(e, ':');
    if (f.size() != 2) continue;
    TParty* party = md ? md->GetParticipantByID(std::int32_t(WholeValue(f[0]))) : nullptr;
    if (party) shares.emplace_back(party, StrToFloatExact(f[1]));
  }
  // In the typed order; a payer the pay still holds keeps its own mark and text.
  struct TOld {
    const TParty* Party;
    TSparseStr Props;
    bool Enabled;
  };
  std::vector<TOld> old;
  for (int i = 0; i < Pay->Count(); ++i) old.push_back({Pay->Get(i)->Party, Pay->Get(i)->Props, Pay->Get(i)->Enabled});
  Pay->TSharesList::Clear();
  for (const auto& [party, share] : shares) {
    TPayer* p = Pay->AddShare(party, share);
    for (const TOld& o : old)
      if (o.Party == party) {
        p->Props = o.Props;
        p->Enabled = o.Enabled;
        break;
      }
  }
}

}  // namespace

bool Kept(const TFinItem* Child, std::int32_t Year, const char* Line) {
  if (!Child) return false;
  for (const TKept& k : Read(Child, Line))
    if (k.Year == Year) return true;
  return false;
}

namespace {

// The models under recalculation on this thread, outermost first.
thread_local std::vector<const TModelData*> tRunning;

}  // namespace

// Whether the plan is being recalculated: what changes a pay then is the run; at any other time
// a pay that differs from what the last run left is the planner's.
bool InRun(const TFinItem* Child) {
  return Child && Child->md && (Child->md->DoingBalanceCalc.Act || Running(Child->md));
}

TRunScope::TRunScope(const TModelData* Model)
    : fModel(Model), fOutermost(Model && !Running(Model)) {
  if (fOutermost) tRunning.push_back(Model);
}

TRunScope::~TRunScope() {
  if (!fOutermost) return;
  const auto it = std::find(tRunning.begin(), tRunning.end(), fModel);
  if (it != tRunning.end()) tRunning.erase(it);
}

bool Running(const TModelData* Model) {
  return Model && std::find(tRunning.begin(), tRunning.end(), Model) != tRunning.end();
}

void Keep(TFinItem* Child, const TPay* Pay, const char* Line) {
  if (!Child || !Pay || Pay->Props() == "AUTO") return;
  std::vector<TKept> kept = Read(Child, Line);
  const bool inRun = InRun(Child);
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    if (it->Year != Pay->Year()) continue;
    // Within a run the first form kept is the typed one; outside a run a pay the planner has
    // changed since the run is typed anew.
    if (inRun || it->Left == LeftText(Pay)) return;
    kept.erase(it);
    break;
  }
  kept.push_back(KeptForm(Pay));
  Write(Child, kept, Line);
}

namespace {

// Whether two shares write the same text (every value its own; NaNs of one sign alike).
bool SameShare(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether two pays have the same payers text (PayersText), without writing it.
bool SamePayers(const TPay* a, const TPay* b) {
  int i = 0, j = 0;
  for (;;) {
    while (i < a->Count() && !a->Get(i)->Party) ++i;
    while (j < b->Count() && !b->Get(j)->Party) ++j;
    if (i == a->Count() || j == b->Count()) return i == a->Count() && j == b->Count();
    const TPayer* x = a->Get(i++);
    const TPayer* y = b->Get(j++);
    if (x->Party->ID != y->Party->ID || !SameShare(x->Share, y->Share)) return false;
  }
}

// Whether a projection left the pay as it was (its amount, growth rule and payers).
bool SameProjected(const TPay* a, const TPay* b) {
  if (!a || !b) return a == b;
  return a->NomVal() == b->NomVal() && a->RuleNo() == b->RuleNo() && a->RuleVal() == b->RuleVal() &&
         SamePayers(a, b);
}

}  // namespace

void Projected(TFinItem* Child, const std::vector<const TPay*>& Before, const char* Line) {
  if (!Child || !Child->Pays()) return;
  // The record is read once a year is found that the projection changed.
  std::vector<TKept> kept;
  bool read = false;
  const bool inRun = InRun(Child);
  bool changed = false;
  const auto same = SameProjected;
  // Whether the record of the year changed.
  auto visit = [&](std::int32_t Year, const TPay* Was) {
    const TPay* now = Child->PayByYear(Year);
    if (same(Was, now)) return false;
    if (!read) {
      kept = Read(Child, Line);
      read = true;
    }
    const std::string left = LeftText(now);
    const auto it = std::find_if(kept.begin(), kept.end(), [&](const TKept& k) { return k.Year == Year; });
    if (it != kept.end()) {
      // The record stands as long as the pay was what the record says was left in it (within a
      // run the first form kept is the typed one); else the planner changed the pay since, and
      // the form the projection started from is the planner's.
      if (inRun || it->Left == LeftText(Was)) {
        if (it->Left == left) return false;
        it->Left = left;
      } else if (Was && Was->Props() != "AUTO") {
        *it = KeptForm(Was);
        it->Left = left;
      } else {
        kept.erase(it);
      }
      return true;
    }
    if (Was && Was->Props() != "AUTO") {
      kept.push_back(KeptForm(Was));
      kept.back().Left = left;
      return true;
    }
    if (!Was && inRun && now->Props() != "AUTO") {
      TKept k;
      k.Year = Year;
      k.RuleNo = kMadeByTheRun;
      k.Left = left;
      kept.push_back(std::move(k));
      return true;
    }
    return false;
  };
  for (const TPay* b : Before)
    if (b && visit(b->Year(), b)) changed = true;
  for (const TPay* p : *Child->Pays())
    if (std::none_of(Before.begin(), Before.end(), [&](const TPay* b) { return b && b->Year() == p->Year(); }) &&
        visit(p->Year(), nullptr))
      changed = true;
  if (changed) Write(Child, std::move(kept), Line);
}

void ProjectedInRun(TFinItem* Child, const std::vector<const TPay*>& Before) {
  if (!Child || !Child->Pays()) return;
  // A year of two pays is told apart by neither record: what the projection left in it stands.
  std::vector<std::int32_t> years, twice;
  for (const TPay* p : *Child->Pays()) years.push_back(p->Year());
  std::sort(years.begin(), years.end());
  for (std::size_t i = 1; i < years.size(); ++i)
    if (years[i] == years[i - 1] && (twice.empty() || twice.back() != years[i])) twice.push_back(years[i]);
  const auto once = [&](std::int32_t Year) { return !std::binary_search(twice.begin(), twice.end(), Year); };
  std::vector<TKept> changes;
  for (const TPay* b : Before) {
    if (!b || !once(b->Year())) continue;
    const TPay* now = Child->PayByYear(b->Year());
    if (SameProjected(b, now)) continue;
    changes.push_back(KeptForm(b));
    changes.back().Left = LeftText(now);
  }
  for (const TPay* p : *Child->Pays())
    if (once(p->Year()) &&
        std::none_of(Before.begin(), Before.end(), [&](const TPay* b) { return b && b->Year() == p->Year(); })) {
      TKept k;
      k.Year = p->Year();
      k.RuleNo = kMadeByTheRun;
      k.Left = LeftText(p);
      changes.push_back(std::move(k));
    }
  if (!changes.empty() || !Child->SpecProps().Values(kRunCutLine).empty())
    Write(Child, std::move(changes), kRunCutLine);
}

bool UndoLastProjection(TFinItem* Child) {
  if (!Child || !Child->Pays() || Child->SpecProps().Values(kRunCutLine).empty()) return false;
  const std::vector<TKept> changes = Read(Child, kRunCutLine);
  Child->SpecProps().SetValue(kRunCutLine, "");
  bool changed = false;
  for (const TKept& k : changes) {
    TPay* pay = Child->PayByYear(k.Year);
    // Another step changed the pay since (a draw of the solver, the meltdown): it goes on from there.
    if (LeftText(pay) != k.Left) continue;
    if (k.RuleNo == kMadeByTheRun) {
      // The pay stays the same object (a projection's handler of the current year stays on it),
      // as the projection made it: nothing, with its payers.
      if (!pay) continue;
      const TPay made(k.Year);
      PutForm(pay, KeptForm(&made));
      changed = true;
      continue;
    }
    if (!pay) {
      auto p = std::make_unique<TPay>(k.Year);
      pay = p.get();
      Child->AddPay(std::move(p));
      SetPayers(pay, k.Payers, Child->md);
    }
    // The payers the projection gave stay: it gives them again.
    PutForm(pay, k);
    changed = true;
  }
  return changed;
}

void Left(TFinItem* Child, std::int32_t Year, const char* Line) {
  if (!Child) return;
  std::vector<TKept> kept = Read(Child, Line);
  for (TKept& k : kept)
    if (k.Year == Year) {
      std::string left = LeftText(Child->PayByYear(Year));
      if (left == k.Left) return;
      k.Left = std::move(left);
      Write(Child, kept, Line);
      return;
    }
}

void Note(TFinItem* Child, bool EndOfRun, bool MarkMade, const char* Line) {
  if (!Child) return;
  std::vector<TKept> kept = Read(Child, Line);
  if (MarkMade && Child->Pays()) {
    // Every typed pay was kept as the run started: a pay of a year not kept is the run's own.
    bool added = false;
    for (const TPay* p : *Child->Pays())
      if (std::none_of(kept.begin(), kept.end(), [&](const TKept& k) { return k.Year == p->Year(); })) {
        TKept k;
        k.Year = p->Year();
        k.RuleNo = kMadeByTheRun;
        k.Left = LeftText(p);
        kept.push_back(std::move(k));
        added = true;
      }
    if (added) Write(Child, kept, Line);
  }
  if (kept.empty()) return;
  const bool inRun = EndOfRun || InRun(Child);
  bool changed = false;
  for (auto it = kept.begin(); it != kept.end();) {
    const TPay* pay = Child->PayByYear(it->Year);
    // At the end of a run a pay the run left as typed needs no record.
    if (EndOfRun && pay && it->RuleNo != kMadeByTheRun && pay->NomVal() == it->NomVal &&
        pay->RuleNo() == it->RuleNo && pay->RuleVal() == it->RuleVal && pay->GraphType == it->GraphType &&
        pay->Flags.ToBits() == it->Flags && PayersText(pay) == it->Payers && pay->Props() == it->Props) {
      it = kept.erase(it);
      changed = true;
      continue;
    }
    std::string left = LeftText(pay);
    if (left == it->Left) {
      ++it;
    } else if (inRun) {
      it->Left = std::move(left);
      changed = true;
      ++it;
    } else {
      // Changed outside a run: the planner's, no longer the run's.
      it = kept.erase(it);
      changed = true;
    }
  }
  if (changed) Write(Child, kept, Line);
}

bool Restore(TFinItem* Child, const char* Line) {
  if (!Child || !Child->Pays()) return false;
  const std::vector<TKept> kept = Read(Child, Line);
  if (kept.empty()) {
    if (!Child->SpecProps().Values(Line).empty()) Child->SpecProps().SetValue(Line, "");
    return false;
  }
  bool changed = false;
  for (const TKept& k : kept) {
    TPay* pay = Child->PayByYear(k.Year);
    // What the planner changed since the run is the planner's.
    if (LeftText(pay) != k.Left) continue;
    if (k.RuleNo == kMadeByTheRun) {
      if (pay) Child->DeletePayByYear(k.Year);
      changed = true;
      continue;
    }
    if (!pay) {
      auto p = std::make_unique<TPay>(k.Year);
      pay = p.get();
      Child->AddPay(std::move(p));
    }
    PutForm(pay, k);
    SetPayers(pay, k.Payers, Child->md);
    changed = true;
  }
  Child->SpecProps().SetValue(Line, "");
  return changed;
}

bool PutBack(TFinItem* Child, const char* Line) {
  if (!Child || !Child->Pays()) return false;
  std::vector<TKept> kept = Read(Child, Line);
  bool changed = false, rewrite = false;
  for (auto it = kept.begin(); it != kept.end();) {
    TPay* pay = Child->PayByYear(it->Year);
    if (LeftText(pay) != it->Left) {
      // The planner's since the run: typed anew; a pay the planner took out is kept no longer.
      if (pay && pay->Props() != "AUTO") {
        *it++ = KeptForm(pay);
      } else {
        it = kept.erase(it);
      }
      rewrite = true;
      continue;
    }
    if (it->RuleNo == kMadeByTheRun) {
      if (pay) {
        Child->DeletePayByYear(it->Year);
        changed = true;
      }
      it = kept.erase(it);
      rewrite = true;
      continue;
    }
    if (!pay) {
      auto p = std::make_unique<TPay>(it->Year);
      pay = p.get();
      Child->AddPay(std::move(p));
      SetPayers(pay, it->Payers, Child->md);
      changed = true;
    }
    if (pay->NomVal() != it->NomVal || pay->RuleNo() != it->RuleNo || pay->RuleVal() != it->RuleVal ||
        pay->GraphType != it->GraphType || pay->Flags.ToBits() != it->Flags || pay->Props() != it->Props) {
      pay->SetProps(it->Props);
      pay->SetNomVal(it->NomVal);
      pay->SetRuleNo(it->RuleNo);
      pay->SetRuleVal(it->RuleVal);
      pay->GraphType = it->GraphType;
      pay->Flags = TPayFlagSet::FromBits(it->Flags);
      changed = true;
    }
    if (std::string left = LeftText(pay); left != it->Left) {
      it->Left = std::move(left);
      rewrite = true;
    }
    ++it;
  }
  // A pay not kept is the planner's as it stands.
  for (const TPay* p : *Child->Pays())
    if (p->Props() != "AUTO" &&
        std::none_of(kept.begin(), kept.end(), [&](const TKept& k) { return k.Year == p->Year(); })) {
      kept.push_back(KeptForm(p));
      rewrite = true;
    }
  if (rewrite) Write(Child, std::move(kept), Line);
  return changed;
}

namespace {

// Records the pay of the year as one the run made, which the next start of the draws drops.
void NoteMade(TFinItem* Child, const TPay* Pay) {
  std::vector<TKept> kept = Read(Child, kLine);
  std::erase_if(kept, [&](const TKept& k) { return k.Year == Pay->Year(); });
  TKept k;
  k.Year = Pay->Year();
  k.RuleNo = kMadeByTheRun;
  k.Left = LeftText(Pay);
  kept.push_back(std::move(k));
  Write(Child, kept, kLine);
}

}  // namespace

TPay* PayForDraw(TFinItem* Child, std::int32_t Year) {
  if (!Child || !Child->Pays()) return nullptr;
  if (TPay* p = Child->PayByYear(Year)) {
    std::vector<TKept> cuts = Read(Child, kCutLine);
    const auto cut = std::find_if(cuts.begin(), cuts.end(), [&](const TKept& k) { return k.Year == Year; });
    if (cut == cuts.end()) {
      Keep(Child, p);
      return p;
    }
    // The projection cut the pay before this draw: the typed form is the one it kept (unless the
    // draws keep one already); the draw goes on the cut value, and the next cut keeps the value
    // the draws left.
    if (!Kept(Child, Year)) {
      std::vector<TKept> kept = Read(Child, kLine);
      TKept k = *cut;
      k.Left = LeftText(p);
      kept.push_back(std::move(k));
      Write(Child, kept, kLine);
    }
    cuts.erase(cut);
    Write(Child, cuts, kCutLine);
    return p;
  }
  TPay* p = Child->PayByYearEx(Year);
  if (p) NoteMade(Child, p);
  return p;
}

void DrawLeft(TFinItem* Child, std::int32_t Year) { Left(Child, Year); }

void MarkDraws(TFinItem* Child) {
  if (Child) Child->SpecProps().SetValue(kDrawsMarkedLine, "1");
}

void StartDraws(TFinItem* Child, std::int32_t From, std::int32_t To, bool Zero) {
  if (!Child || !Child->Pays()) return;
  const bool marked = Child->SpecProps().Values(kDrawsMarkedLine) == "1";
  // The projection's cuts were made after the draws: they are undone first. Putting the draws'
  // record back drops the pays the last run made.
  Restore(Child, kCutLine);
  if (marked) {
    Restore(Child);
  } else {
    Child->SpecProps().SetValue(kLine, "");
    // An older plan's pays of the years are the solver's.
    for (int i = Child->Pays()->Count() - 1; i >= 0; --i) {
      const TPay* p = Child->Pays()->Get(i);
      if (p->Year() >= From && p->Year() <= To && !Zero) Child->DeletePay(i);
    }
  }
  if (Zero)
    // Every year of the span the planner left without a pay holds one of 0, as the owner's.
    for (std::int32_t y = From; y <= To && y - From < 1000; ++y) {
      if (marked && Child->PayByYear(y)) continue;
      Child->SetNomValByYear(y, 0);
      if (const TPay* p = Child->PayByYear(y)) NoteMade(Child, p);
    }
  Child->SpecProps().SetValue(kDrawsMarkedLine, "1");
}

}  // namespace typedwd

void TDCP::RestoreManualWDPays() {}

void TDCP::AfterLoaded() {
  TLRIF::AfterLoaded();
  DCPWD = nullptr;
  for (TFinItem* c : Children)
    if (c->Entry() && c->Entry()->ItemClassNo == -30) DCPWD = c;
}

void TDCP::AfterNewCreated(TSharesList* slOwners) {
  TLRIF::AfterNewCreated(slOwners);
  ItemRETAUTOWD = true;
}

void TDCP::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) {
  // As the registered plan does, except that the learning-plan children keep their dates.
  fStatus.Include(isDirty);
  SetdtStart(AStart);
  SetdtEnd(AEnd);
  std::int32_t empY = 0, ownPY = 0, ownDMax = 0, ownDDef = 0;
  CalcLastConYears(empY, ownPY, ownDMax, ownDDef);
  for (TFinItem* c : Children) {
    if (c == CausedBy || DcpIs(c, icl::TLLP)) continue;
    std::int32_t last = 0;
    const bool con = c == EmpCon || c == EmpConD || c == YourCon || c == YourConD;
    if (c == EmpCon || c == EmpConD) last = empY;
    else if (c == YourCon) last = ownPY;
    else if (c == YourConD) last = ownDDef;
    if (DcpIs(c, icl::TAnnuity)) {
      if (c->dtStart() < AStart) c->ShiftDate(AStart, c->dtEnd(), CausedBy, SoftMode);
    } else if (con) {
      if (c->dtStart() < AStart) c->ShiftDate(AStart, c->dtEnd(), CausedBy, SoftMode);
      if (YearOf(c->dtEnd()) > last) c->ShiftDate(c->dtStart(), EncodeDate(last, 1, 1), CausedBy, SoftMode);
    } else {
      c->ShiftDate(AStart, AEnd, CausedBy, SoftMode);
    }
  }
  CalcRates(true);
}

double TDCP::CalcEmpContribVal(const TIndDblList& Incomes, std::int32_t Year, bool, double Rate1, double Rate2,
                               double SalaryFactor) {
  TParticipant* c = FindContributor();
  if (!c) return 0;
  // Past years take the income the contributor entered for them.
  const double base = Year < CurYear ? c->IncomeVals.GetVal(Year) : Incomes.GetVal(Year) * SalaryFactor;
  if (base <= 0) return 0;
  return CalcTwoTierValue(Year, md ? &md->GovInflRate() : nullptr, base, Rate1, Rate2);
}

std::int32_t TDCP::CalcLastDCPConYear() {
  std::int32_t y = CalcLastRetPlanConYear();
  if (ylEmpIncome->Empty()) FindEmpIncome({601, 604, 602}, false, *ylEmpIncome);
  if (!ylEmpIncome->Empty()) y = std::min(y, ylEmpIncome->Items(ylEmpIncome->Count() - 1)->Ind);
  return y;
}

void TDCP::CalcLastConYears(std::int32_t& EmpYear, std::int32_t& OwnPcntYear, std::int32_t& OwnDMaxYear,
                            std::int32_t& OwnDDefYear) {
  EmpYear = OwnPcntYear = OwnDMaxYear = OwnDDefYear = CalcLastDCPConYear();
}

double TDCP::GetCurrentYearWithdrawals() {
  return TRetPlan::GetCurrentYearWithdrawals() + (DCPWD ? DCPWD->NomValByYear(CurYear) : 0);
}

// ---------------------------------------------------------------------------------------------
// Meltdown over both withdrawal children

TPay* TDCP::DCPWDPay(std::int32_t Year) {
  if (!DCPWD || !DCPWD->Pays()) return nullptr;
  if (TPay* p = DCPWD->PayByYear(Year)) return p;
  TPay* p = DCPWD->PayByYearEx(Year);
  p->SetNomVal(0);
  p->SetRuleNo(1);
  p->SetRuleVal(0);
  return p;
}

std::int32_t TDCP::GetFirstMeltdownYear() {
  std::int32_t y = std::max<std::int32_t>(CurYear, SubjectToMeltdownFirstYear);
  if (TFinItem* wd = DCPWD ? DCPWD : RetWD) y = std::max(y, YearOf(wd->dtStart()));
  return y;
}

std::int32_t TDCP::GetMeltdownFreq(std::int32_t& Month) {
  if (RetWD && YearOf(RetWD->dtStart()) <= CurYear) return TRetPlan::GetMeltdownFreq(Month);
  Month = 12;
  return 0;
}

TPay* TDCP::GetMeltdownWDPay(std::int32_t Year) {
  if (DCPWD && Year >= YearOf(DCPWD->dtStart()) && Year < YearOf(DCPWD->dtEnd())) {
    TPay* p = DCPWDPay(Year);
    if (p) p->SetProps("");
    return p;
  }
  return RetWD ? RetWD->PayByYear(Year) : nullptr;
}

void TDCP::ClearMeltdown() {
  if (!SubjectToMeltdown) return;
  bool any = false;
  for (TFinItem* wd : {RetWD, DCPWD})
    if (wd && wd->Pays())
      for (TPay* p : *wd->Pays())
        if (p->Year() >= SubjectToMeltdownFirstYear && p->Year() <= SubjectToMeltdownLastYear) {
          any = any || p->NomVal() > 0;
          p->SetNomVal(0);
        }
  if (any) ApplyRate();
}

void TDCP::SaveWDValues() {
  TRetPlan::SaveWDValues();
  if (!DCPWD || !DCPWD->Pays()) return;
  const std::int32_t start = RetWD ? YearOf(RetWD->dtStart()) : YearOf(DCPWD->dtEnd()) + 1;
  for (TPay* p : *DCPWD->Pays())
    if (p->Year() < start) lSavedWDValues->PutVal(p->Year(), p->NomVal());
}

void TDCP::RestoreWDValues() {
  TRetPlan::RestoreWDValues();
  if (!DCPWD) return;
  const std::int32_t end = YearOf(DCPWD->dtEnd());
  for (int i = 0; i < lSavedWDValues->Count(); ++i) {
    const auto* r = lSavedWDValues->Items(i);
    if (r->Ind >= end) break;
    if (TPay* p = DCPWDPay(r->Ind)) p->SetNomVal(r->Val);
  }
}

void TDCP::GetTransItemsEntryIDs(bool AllPossible, std::string& Text) {
  TLRIF::GetTransItemsEntryIDs(AllPossible, Text);
  if (!AllPossible && PlanTYPE == 0 && ApplyPBSARule) Text = "5098";
}

}  // namespace zq
