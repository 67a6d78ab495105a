// The defined-contribution plan's members: its pre-conversion withdrawal child, the employer's
// formula on entered incomes, the last contribution year, the meltdown over both withdrawal
// children and the saved withdrawals.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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


// A pay's text as letters only ("a" to "p" a half byte): the settings reader takes a field of
// digits for a number and refuses one beyond the range of amounts, so the text holds no digit.
void AppendHex(std::string& r, const std::string& t) {
  static const char* d = "abcdefghijklmnop";
  for (unsigned char c : t) {
    r += d[c >> 4];
    r += d[c & 15];
  }
}

std::string Unhex(std::string_view t) {
  auto v = [](char c) { return (c - 'a') & 15; };
  std::string r;
  r.reserve(t.size() / 2);
  for (std::size_t i = 0; i + 1 < t.size(); i += 2) r += char(v(t[i]) * 16 + v(t[i + 1]));
  return r;
}

std::int64_t WholeValue(std::string_view t) {
  std::int64_t v = 0;
  std::from_chars(t.data(), t.data() + t.size(), v);
  return v;
}

// A number as the records write it: a whole number in decimals, an amount in the shortest form
// that reads back as the same value (FloatToStrExact).
void AppendNumber(std::string& s, std::int64_t V) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, V);
  s.append(buf, r.ptr);
}
void AppendNumber(std::string& s, double V) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, V);
  s.append(buf, r.ptr);
}

// Whether two shares write the same text (every value its own; NaNs of one sign alike).
bool SameShare(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// A number of a record's text read back: the whole text, nothing before or after it.
template <class T>
bool ReadNumber(std::string_view Text, T& V) {
  const auto r = std::from_chars(Text.data(), Text.data() + Text.size(), V);
  return r.ec == std::errc() && r.ptr == Text.data() + Text.size();
}

// A pay's payers as a record keeps them, "ID:share,..." in its text: the party's ID and the share
// of each payer that has a party, in the pay's order. A text these values would not write again
// (not this program's) is kept as it was read; it matches no pay's payers, as its text equals no
// pay's.
class TPayersForm {
public:
  struct TShare {
    std::int32_t ID = 0;
    double Share = 0;
  };

  static TPayersForm Of(const TPay* Pay) {
    TPayersForm f;
    for (int i = 0; i < Pay->Count(); ++i)
      if (const TPayer* p = Pay->Get(i); p->Party) f.Add({p->Party->ID, p->Share});
    return f;
  }
  static TPayersForm Read(std::string_view Text) {
    TPayersForm f;
    bool read = true;
    for (std::string_view rest = Text; read && !rest.empty();) {
      const std::size_t comma = rest.find(',');
      const std::string_view e = rest.substr(0, comma);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      const std::size_t colon = e.find(':');
      std::int64_t id = 0;
      TShare s;
      read = colon != std::string_view::npos && ReadNumber(e.substr(0, colon), id) &&
             ReadNumber(e.substr(colon + 1), s.Share) && id == std::int32_t(id) &&
             (comma == std::string_view::npos || !rest.empty());
      s.ID = std::int32_t(id);
      if (read) f.Add(s);
    }
    if (read) {
      std::string again;
      f.Append(again);
      read = again == Text;
    }
    if (!read) {
      f = TPayersForm();
      f.fRaw = true;
      f.fText.assign(Text);
    }
    return f;
  }

  // Whether the pay's payers write this text.
  bool Matches(const TPay* Pay) const {
    if (fRaw) return false;
    const TShare* s = begin();
    const TShare* e = end();
    for (int i = 0; i < Pay->Count(); ++i) {
      const TPayer* p = Pay->Get(i);
      if (!p->Party) continue;
      if (s == e || s->ID != p->Party->ID || !SameShare(s->Share, p->Share)) return false;
      ++s;
    }
    return s == e;
  }
  void Append(std::string& Out) const {
    if (fRaw) {
      Out += fText;
      return;
    }
    for (const TShare* s = begin(); s != end(); ++s) {
      if (s != begin()) Out += ',';
      AppendNumber(Out, std::int64_t(s->ID));
      Out += ':';
      AppendNumber(Out, s->Share);
    }
  }
  bool Raw() const { return fRaw; }
  const std::string& RawText() const { return fText; }
  const TShare* begin() const { return fMore.empty() ? fIn.data() : fMore.data(); }
  const TShare* end() const { return fMore.empty() ? fIn.data() + fN : fMore.data() + fMore.size(); }

private:
  void Add(TShare s) {
    if (fMore.empty() && fN < fIn.size()) {
      fIn[fN++] = s;
      return;
    }
    if (fMore.empty()) fMore.assign(fIn.begin(), fIn.begin() + fN);
    fMore.push_back(s);
  }

  std::uint8_t fN = 0;
  bool fRaw = false;
  std::array<TShare, 2> fIn{};
  std::vector<TShare> fMore;  // all the shares, where there are more than fIn holds
  std::string fText;          // raw: the text read
};

// What a run left in a pay as a record keeps it, "amount#payers" in its text, "-" for no pay. A
// text these values would not write again is kept as it was read and matches no pay.
class TLeftForm {
public:
  static TLeftForm Of(const TPay* Pay) {
    TLeftForm f;
    if (!Pay) {
      f.fKind = kNoPay;
      return f;
    }
    f.fKind = kPay;
    f.fNomVal = Pay->NomVal();
    f.fPayers = TPayersForm::Of(Pay);
    return f;
  }
  static TLeftForm Read(std::string_view Text) {
    TLeftForm f;
    if (Text == "-") {
      f.fKind = kNoPay;
      return f;
    }
    const std::size_t hash = Text.find('#');
    if (hash != std::string_view::npos && ReadNumber(Text.substr(0, hash), f.fNomVal)) {
      f.fPayers = TPayersForm::Read(Text.substr(hash + 1));
      f.fKind = kPay;
      std::string again;
      f.Append(again);
      if (!f.fPayers.Raw() && again == Text) return f;
    }
    f = TLeftForm();
    f.fText.assign(Text);
    return f;
  }

  // Whether what the run left writes this text: no pay, or the pay's amount and payers.
  bool Matches(const TPay* Pay) const {
    if (fKind != kPay) return fKind == kNoPay && !Pay;
    return Pay && SameShare(fNomVal, Pay->NomVal()) && fPayers.Matches(Pay);
  }
  void Append(std::string& Out) const {
    if (fKind == kNoPay) {
      Out += '-';
    } else if (fKind == kPay) {
      AppendNumber(Out, fNomVal);
      Out += '#';
      fPayers.Append(Out);
    } else {
      Out += fText;
    }
  }

private:
  enum : std::uint8_t { kNoPay, kPay, kRaw } fKind = kRaw;  // a form never given is the text ""
  double fNomVal = 0;
  TPayersForm fPayers;
  std::string fText;  // raw: the text read
};

// One kept year: "year|amount|rule|rule value|graph type|flags|payers|what the run left|text", the
// pay's text in hexadecimal.
struct TKept {
  std::int32_t Year = 0;
  double NomVal = 0;
  std::int32_t RuleNo = 0;
  double RuleVal = 0;
  std::int32_t GraphType = 0;
  std::uint16_t Flags = 0;
  TPayersForm Payers;
  TLeftForm Left;
  std::string Props;
};

// The record a line's text holds: its years apart at ";", each year's nine fields apart at "|";
// a year of other fields, or year 0, is no part of it.
std::vector<TKept> Parse(std::string_view text) {
  std::vector<TKept> out;
  if (text.empty()) return out;
  std::string_view f[9];
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(';', start);
    std::string_view e = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    std::size_t n = 0;
    for (;;) {
      const std::size_t bar = e.find('|');
      if (n < 9) f[n] = e.substr(0, bar);
      ++n;
      if (bar == std::string_view::npos) break;
      e.remove_prefix(bar + 1);
    }
    if (n == 9) {
      TKept k;
      k.Year = std::int32_t(WholeValue(f[0]));
      if (k.Year != 0) {
        k.NomVal = StrToFloatExact(f[1]);
        k.RuleNo = std::int32_t(WholeValue(f[2]));
        k.RuleVal = StrToFloatExact(f[3]);
        k.GraphType = std::int32_t(WholeValue(f[4]));
        k.Flags = std::uint16_t(WholeValue(f[5]));
        k.Payers = TPayersForm::Read(f[6]);
        k.Left = TLeftForm::Read(f[7]);
        k.Props = Unhex(f[8]);
        out.push_back(std::move(k));
      }
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

// The text of a record whose years are in order.
std::string Format(const std::vector<TKept>& Kept) {
  std::string text;
  std::size_t size = 0;
  for (const TKept& k : Kept) size += 128 + 2 * k.Props.size();
  text.reserve(size);
  for (const TKept& k : Kept) {
    if (!text.empty()) text += ';';
    AppendNumber(text, std::int64_t(k.Year));
    text += '|';
    AppendNumber(text, k.NomVal);
    text += '|';
    AppendNumber(text, std::int64_t(k.RuleNo));
    text += '|';
    AppendNumber(text, k.RuleVal);
    text += '|';
    AppendNumber(text, std::int64_t(k.GraphType));
    text += '|';
    AppendNumber(text, std::int64_t(k.Flags));
    text += '|';
    k.Payers.Append(text);
    text += '|';
    k.Left.Append(text);
    text += '|';
    AppendHex(text, k.Props);
  }
  return text;
}

// In the order of the years. A record whose years already rise one after another stays as it
// is, as the sort leaves it.
void SortByYear(std::vector<TKept>& Kept) {
  const auto before = [](const TKept& a, const TKept& b) { return a.Year < b.Year; };
  if (std::adjacent_find(Kept.begin(), Kept.end(), [](const TKept& a, const TKept& b) { return a.Year >= b.Year; }) ==
      Kept.end())
    return;
  std::sort(Kept.begin(), Kept.end(), before);
}

// Whether the record of the year, written and read again, holds other values: a year 0, which
// the reading leaves out, or an amount or rule value that is not a number, which it reads as 0.
bool ChangedByText(const TKept& k) { return k.Year == 0 || !std::isfinite(k.NomVal) || !std::isfinite(k.RuleVal); }

// ---- The records a run keeps as values
//
// From the first step of a model's outermost run to its last, the records of its registered
// plans' withdrawal children (the children the plans' own projections record into at every
// projection) are kept as values: each line is read from the child's settings text the first
// time the run reads it and written back as text once, as the run ends (TRunScope, on every path)
// or before the run saves the plan (WriteBack). While the run keeps a record, the child's line
// holds nothing when the record is empty and the run's mark otherwise, so that the line is
// there or not, and in its place among the child's lines, as the record's text would be. A line
// whose text is no longer what the run left in it (written by another step) is read again: the
// text is the newer record. The record of a child freed during the run is not written.
// The records written as the last run ended stay, so that the next run of the model reads a line
// whose text is still the one written from them without reading the text again (the record is
// what the text reads as).

const char* const kRunLines[] = {kLine, kCutLine, kRunCutLine};

int LineIndex(const char* Line) {
  for (int i = 0; i < 3; ++i)
    if (Line == kRunLines[i] || (Line && std::strcmp(Line, kRunLines[i]) == 0)) return i;
  return -1;
}

struct TRunRecord {
  const TModelData* Model = nullptr;
  TFinItem* Child = nullptr;
  std::uint32_t Uid = 0;
  std::int32_t ItemID = 0;
  const char* Line = nullptr;
  std::uint64_t Run = 0;  // the run that read it last
  std::string Base;       // what the child's line holds now
  bool Written = true;    // whether Base is the record's text; else the record is in Kept alone
  // Not written: the record's text where it is not that of Kept (a year Kept no longer holds,
  // an amount that was not a number).
  std::optional<std::string> Text;
  std::vector<TKept> Kept;  // written: what Base reads as
};

struct TRun {
  const TModelData* Model = nullptr;
  std::uint64_t Serial = 0;
  std::string Mark;  // what a line holds while the run keeps a record that is not empty
  std::vector<TRunRecord*> Records;  // those it read, in the order it first read them
};

// The runs of the models under recalculation on this thread, outermost first.
thread_local std::vector<std::unique_ptr<TRun>> tRuns;
thread_local std::uint64_t tRunSerial = 0;
// The records of the runs under way and of the last run that ended, by child and line.
thread_local std::unordered_map<const TFinItem*, std::array<std::unique_ptr<TRunRecord>, 3>> tRecords;

TRun* RunOf(const TModelData* Model) {
  for (const auto& r : tRuns)
    if (r->Model == Model) return r.get();
  return nullptr;
}

// Whether a run keeps the child's records as values: the withdrawals child of a registered plan
// whose projection records into it (ProjectedWithdrawals) or a defined-contribution plan's
// withdrawals before conversion.
bool KeptByRun(const TFinItem* Child) {
  TFinItem* plan = Child->Parent();
  if (!plan || !Child->Pays()) return false;
  if (ProjectedWithdrawals(plan) == Child) return true;
  const auto* dcp = ItemAs<TDCP>(plan);
  return dcp && dcp->DCPWD == Child;
}

// Those children of the model.
std::unordered_set<const TFinItem*> RunChildren(TModelData& md) {
  std::unordered_set<const TFinItem*> out;
  for (TFinItem* wd : ProjectedWithdrawals(md)) out.insert(wd);
  TFinItemList plans;
  md.FindByClassInherits(&plans, {ItemClassOf(icl::TDCP)}, true);
  for (TFinItem* fi : plans)
    if (const auto* dcp = ItemAs<TDCP>(fi); dcp && dcp->DCPWD && dcp->DCPWD->Pays()) out.insert(dcp->DCPWD);
  return out;
}

// The child's line as its settings text holds it.
std::string_view LineText(const TFinItem* Child, const char* Line) {
  const TFinItemSplecProps& s = Child->SpecProps();
  const int i = s.IndexOfName(Line);
  return i < 0 ? std::string_view() : std::string_view(s.Strings(i)).substr(std::strlen(Line) + 1);
}

// The run's record of the child's line; nil where the text is the record.
TRunRecord* RunRecord(const TFinItem* Child, const char* Line) {
  if (tRuns.empty() || !Child || !Child->md) return nullptr;
  TRun* run = RunOf(Child->md);
  const int line = LineIndex(Line);
  if (!run || line < 0 || !KeptByRun(Child)) return nullptr;
  std::unique_ptr<TRunRecord>& slot = tRecords[Child][std::size_t(line)];
  const std::string_view text = LineText(Child, kRunLines[line]);
  if (!slot) slot = std::make_unique<TRunRecord>();
  TRunRecord& r = *slot;
  // A record written is what its text reads as, whichever child's line holds it; one the run
  // keeps is the child's while its line holds what the run left in it.
  const bool same = text == r.Base && (r.Written || (r.Run == run->Serial && r.Model == Child->md &&
                                                      r.Uid == Child->UID() && r.ItemID == Child->ItemID()));
  if (!same) {
    // First read, or the line was written since: the text is the record.
    r.Base.assign(text);
    r.Written = true;
    r.Text.reset();
    r.Kept = Parse(r.Base);
  }
  if (r.Run != run->Serial) {
    r.Run = run->Serial;
    run->Records.push_back(&r);
  }
  r.Model = Child->md;
  r.Child = const_cast<TFinItem*>(Child);
  r.Uid = Child->UID();
  r.ItemID = Child->ItemID();
  r.Line = kRunLines[line];
  return &r;
}

// Gives the child's line the text.
void SetBase(TRunRecord& r, const std::string& Text) {
  if (r.Base == Text) return;
  r.Child->SpecProps().SetValue(r.Line, Text);
  r.Base = Text;
}

// The record's text.
std::string RecordText(const TRunRecord& r) {
  if (r.Written) return r.Base;
  return r.Text ? *r.Text : Format(r.Kept);
}

// Writes each record of the run not written yet into its child's line, where the child is still
// one of the model's and its line holds what the run left in it.
void WriteRecords(TRun& run) {
  bool any = false;
  for (const TRunRecord* p : run.Records) any = any || !p->Written;
  if (!any) return;
  const std::unordered_set<const TFinItem*> live = RunChildren(*const_cast<TModelData*>(run.Model));
  for (TRunRecord* p : run.Records) {
    TRunRecord& r = *p;
    if (r.Written || !live.count(r.Child) || r.Child->UID() != r.Uid || r.Child->ItemID() != r.ItemID ||
        LineText(r.Child, r.Line) != r.Base)
      continue;
    SetBase(r, RecordText(r));
    r.Written = true;
    r.Text.reset();
  }
}

// The record of one line of a child: the run's values where the run keeps the child's records,
// else read from the text as it is first asked for. Store records what Kept holds then.
class TRecord {
public:
  TRecord(const TFinItem* Child, const char* Line)
      : fChild(const_cast<TFinItem*>(Child)), fLine(Line), fRun(RunRecord(Child, Line)) {}

  std::vector<TKept>& Kept() {
    if (fRun) return fRun->Kept;
    if (!fRead) {
      fOwn = Parse(fChild->SpecProps().Values(fLine));
      fRead = true;
    }
    return fOwn;
  }
  // Whether the line holds anything (a record that may read as empty included).
  bool Holds() const { return fRun ? !fRun->Base.empty() : !fChild->SpecProps().Values(fLine).empty(); }

  // The record as Kept holds it, its years in order.
  void Store() {
    std::vector<TKept>& kept = Kept();
    SortByYear(kept);
    if (!fRun) {
      fChild->SpecProps().SetValue(fLine, Format(kept));
      return;
    }
    TRunRecord& r = *fRun;
    r.Text.reset();
    if (std::any_of(kept.begin(), kept.end(), ChangedByText)) {
      // What the text holds, and what reading it gives.
      r.Text = Format(kept);
      std::erase_if(kept, [](const TKept& k) { return k.Year == 0; });
      for (TKept& k : kept) {
        if (!std::isfinite(k.NomVal)) k.NomVal = 0;
        if (!std::isfinite(k.RuleVal)) k.RuleVal = 0;
      }
    }
    r.Written = false;
    const bool holds = r.Text ? !r.Text->empty() : !kept.empty();
    SetBase(r, holds ? RunOf(fChild->md)->Mark : std::string());
  }
  // Kept holds K, without reading the line first.
  void Assign(std::vector<TKept> K) {
    if (fRun) {
      fRun->Kept = std::move(K);
    } else {
      fOwn = std::move(K);
      fRead = true;
    }
  }
  // Empties the line.
  void Drop() {
    if (fRun) {
      fRun->Kept.clear();
    } else {
      fOwn.clear();
      fRead = true;
    }
    Store();
  }
  void SetText(const std::string& Text) {
    if (!fRun) {
      fChild->SpecProps().SetValue(fLine, Text);
      return;
    }
    TRunRecord& r = *fRun;
    r.Kept = Parse(Text);
    r.Text = Text;
    r.Written = false;
    SetBase(r, Text.empty() ? std::string() : RunOf(fChild->md)->Mark);
  }
  std::string Text() const { return fRun ? RecordText(*fRun) : fChild->SpecProps().Values(fLine); }

private:
  TFinItem* fChild;
  const char* fLine;
  TRunRecord* fRun;
  bool fRead = false;
  std::vector<TKept> fOwn;
};

// The form a pay holds, as its record keeps it.
TKept KeptForm(const TPay* Pay) {
  TKept k;
  k.Year = Pay->Year();
  k.NomVal = Pay->NomVal();
  k.RuleNo = Pay->RuleNo();
  k.RuleVal = Pay->RuleVal();
  k.GraphType = Pay->GraphType;
  k.Flags = Pay->Flags.ToBits();
  k.Payers = TPayersForm::Of(Pay);
  k.Left = TLeftForm::Of(Pay);
  k.Props = Pay->Props();
  return k;
}

// Whether a pay counts in a year is no part of what the planner typed but of the item's dates,
// which give each pay its flag as they move (its years from start to end; a corporation's or a
// trust's years before this one as well).
constexpr std::uint16_t kEnabledBit = TPayFlagSet{PAY_ENABLED}.ToBits();

bool EnabledByDates(const TFinItem* Child, std::int32_t Year) {
  const bool body = Child->md && (Child->md->Product() == PROD_RJ || Child->md->Product() == PROD_GQ);
  return (YearOf(Child->dtStart()) <= Year && Year <= YearOf(Child->dtEnd())) || (body && Year < CurYear);
}

bool KeptEnabled(const TKept& K) { return (K.Flags & kEnabledBit) != 0; }

// The flag a pay put back from its record takes: the one it holds where the record kept that
// one; where the flag changed since (the dates moved, or a step of the run switched the pay on
// or off), the one the dates give its year. A pay made again where the run left none (Made)
// takes the flag kept with it.
bool EnabledPutBack(const TFinItem* Child, const TPay* Pay, const TKept& K, bool Made = false) {
  const bool kept = KeptEnabled(K);
  return Made || Pay->Enabled() == kept ? kept : EnabledByDates(Child, Pay->Year());
}

// A pay of the year made again where the run left none.
TPay* MadeAgain(TFinItem* Child, std::int32_t Year) {
  auto p = std::make_unique<TPay>(Year);
  TPay* pay = p.get();
  Child->AddPay(std::move(p));
  return pay;
}

// Gives a pay the form a record keeps (its payers apart), the flag Enabled.
void PutForm(TPay* Pay, const TKept& K, bool Enabled) {
  const bool was = Pay->Enabled();
  Pay->SetProps(K.Props);
  Pay->SetNomVal(K.NomVal);
  Pay->SetRuleNo(K.RuleNo);
  Pay->SetRuleVal(K.RuleVal);
  Pay->GraphType = K.GraphType;
  Pay->Flags = TPayFlagSet::FromBits(std::uint16_t((K.Flags & ~kEnabledBit) | (was ? kEnabledBit : 0)));
  if (Enabled != was) Pay->SetEnabled(Enabled);
}

// Whether the pay holds the form a record keeps (its payers apart) with the flag Enabled.
bool HoldsFormOf(const TPay* Pay, const TKept& K, bool Enabled) {
  return Pay->NomVal() == K.NomVal && Pay->RuleNo() == K.RuleNo && Pay->RuleVal() == K.RuleVal &&
         Pay->GraphType == K.GraphType && (Pay->Flags.ToBits() & ~kEnabledBit) == (K.Flags & ~kEnabledBit) &&
         Pay->Enabled() == Enabled && Pay->Props() == K.Props;
}

// Whether the pay holds the form a record keeps, its payers included, and the flag it would be
// put back with.
bool HoldsForm(const TFinItem* Child, const TPay* Pay, const TKept& K) {
  return HoldsFormOf(Pay, K, EnabledPutBack(Child, Pay, K)) && K.Payers.Matches(Pay);
}

// The payers of the kept text, each found among the plan's participants; a payer no longer in
// the plan is left out.
void SetPayers(TPay* Pay, const TPayersForm& Payers, TModelData* md) {
  std::vector<std::pair<TParty*, double>> shares;
  if (Payers.Raw()) {
    for (const std::string& e : SplitFields(Payers.RawText(), ',')) {
      if (e.empty()) continue;
      const std::vector<std::string> f = SplitFields(e, ':');
      if (f.size() != 2) continue;
      TParty* party = md ? md->GetParticipantByID(std::int32_t(WholeValue(f[0]))) : nullptr;
      if (party) shares.emplace_back(party, StrToFloatExact(f[1]));
    }
  } else {
    // As the text reads: a share that is not a number reads as 0.
    for (const TPayersForm::TShare& s : Payers)
      if (TParty* party = md ? md->GetParticipantByID(s.ID) : nullptr)
        shares.emplace_back(party, std::isfinite(s.Share) ? s.Share : 0.0);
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

TKept* KeptOf(std::vector<TKept>& Kept, std::int32_t Year) {
  const auto it = std::find_if(Kept.begin(), Kept.end(), [&](const TKept& k) { return k.Year == Year; });
  return it == Kept.end() ? nullptr : &*it;
}

}  // namespace

bool Kept(const TFinItem* Child, std::int32_t Year, const char* Line) {
  if (!Child) return false;
  TRecord r(Child, Line);
  return KeptOf(r.Kept(), Year) != nullptr;
}

bool Holds(const TFinItem* Child, const char* Line) { return Child && TRecord(Child, Line).Holds(); }

void Drop(TFinItem* Child, const char* Line) {
  if (!Child) return;
  TRecord r(Child, Line);
  if (r.Holds()) r.Drop();
}

std::string Text(const TFinItem* Child, const char* Line) { return Child ? TRecord(Child, Line).Text() : std::string(); }

void SetText(TFinItem* Child, const char* Line, const std::string& Text) {
  if (Child) TRecord(Child, Line).SetText(Text);
}

// Whether the plan is being recalculated: what changes a pay then is the run; at any other time
// a pay that differs from what the last run left is the planner's.
bool InRun(const TFinItem* Child) {
  return Child && Child->md && (Child->md->DoingBalanceCalc.Act || Running(Child->md));
}

TRunScope::TRunScope(const TModelData* Model) : fModel(Model), fOutermost(Model && !Running(Model)) {
  if (!fOutermost) return;
  auto run = std::make_unique<TRun>();
  run->Model = Model;
  run->Serial = ++tRunSerial;
  run->Mark = "~" + std::to_string(run->Serial);
  tRuns.push_back(std::move(run));
}

TRunScope::~TRunScope() {
  if (!fOutermost) return;
  const auto it = std::find_if(tRuns.begin(), tRuns.end(), [&](const auto& r) { return r->Model == fModel; });
  if (it == tRuns.end()) return;
  const std::unique_ptr<TRun> run = std::move(*it);
  tRuns.erase(it);
  try {
    WriteRecords(*run);
  } catch (...) {
    // Only the allocator throws here: a record not written leaves the run's mark in its line,
    // which reads as no record, as a plan saved before the typed pays were kept apart holds.
  }
  // What stays for the next run: the records this run wrote, and those of the runs still under way.
  for (auto at = tRecords.begin(); at != tRecords.end();) {
    bool any = false;
    for (std::unique_ptr<TRunRecord>& r : at->second) {
      if (r && (r->Run == run->Serial ? !r->Written : !Running(r->Model))) r.reset();
      any = any || r;
    }
    at = any ? std::next(at) : tRecords.erase(at);
  }
}

void WriteBack(const TModelData* Model) {
  if (TRun* run = RunOf(Model)) WriteRecords(*run);
}

bool Running(const TModelData* Model) { return Model && RunOf(Model) != nullptr; }

void Keep(TFinItem* Child, const TPay* Pay, const char* Line) {
  if (!Child || !Pay || Pay->Props() == "AUTO") return;
  TRecord r(Child, Line);
  std::vector<TKept>& kept = r.Kept();
  const bool inRun = InRun(Child);
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    if (it->Year != Pay->Year()) continue;
    // Within a run the first form kept is the typed one; outside a run a pay the planner has
    // changed since the run is typed anew.
    if (inRun || it->Left.Matches(Pay)) return;
    kept.erase(it);
    break;
  }
  kept.push_back(KeptForm(Pay));
  r.Store();
}

namespace {

// Whether two pays have the same payers in a record (TPayersForm).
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

// The years of the pays in Before, in order, for looking one up.
std::vector<std::int32_t> YearsOf(const std::vector<const TPay*>& Before) {
  std::vector<std::int32_t> years;
  years.reserve(Before.size());
  for (const TPay* b : Before)
    if (b) years.push_back(b->Year());
  std::sort(years.begin(), years.end());
  return years;
}

}  // namespace

void Projected(TFinItem* Child, const std::vector<const TPay*>& Before, const char* Line) {
  if (!Child || !Child->Pays()) return;
  // The record is read once a year is found that the projection changed.
  std::optional<TRecord> record;
  const bool inRun = InRun(Child);
  bool changed = false;
  const auto same = SameProjected;
  // Whether the record of the year changed.
  auto visit = [&](std::int32_t Year, const TPay* Was) {
    const TPay* now = Child->PayByYear(Year);
    if (same(Was, now)) return false;
    if (!record) record.emplace(Child, Line);
    std::vector<TKept>& kept = record->Kept();
    const auto it = std::find_if(kept.begin(), kept.end(), [&](const TKept& k) { return k.Year == Year; });
    if (it != kept.end()) {
      // The record stands as long as the pay was what the record says was left in it (within a
      // run the first form kept is the typed one); else the planner changed the pay since, and
      // the form the projection started from is the planner's.
      if (inRun || it->Left.Matches(Was)) {
        if (it->Left.Matches(now)) return false;
        it->Left = TLeftForm::Of(now);
      } else if (Was && Was->Props() != "AUTO") {
        *it = KeptForm(Was);
        it->Left = TLeftForm::Of(now);
      } else {
        kept.erase(it);
      }
      return true;
    }
    if (Was && Was->Props() != "AUTO") {
      kept.push_back(KeptForm(Was));
      kept.back().Left = TLeftForm::Of(now);
      return true;
    }
    if (!Was && inRun && now->Props() != "AUTO") {
      TKept k;
      k.Year = Year;
      k.RuleNo = kMadeByTheRun;
      k.Left = TLeftForm::Of(now);
      kept.push_back(std::move(k));
      return true;
    }
    return false;
  };
  for (const TPay* b : Before)
    if (b && visit(b->Year(), b)) changed = true;
  const std::vector<std::int32_t> before = YearsOf(Before);
  for (const TPay* p : *Child->Pays())
    if (!std::binary_search(before.begin(), before.end(), p->Year()) && visit(p->Year(), nullptr)) changed = true;
  if (changed) record->Store();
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
    changes.back().Left = TLeftForm::Of(now);
  }
  const std::vector<std::int32_t> before = YearsOf(Before);
  for (const TPay* p : *Child->Pays())
    if (once(p->Year()) && !std::binary_search(before.begin(), before.end(), p->Year())) {
      TKept k;
      k.Year = p->Year();
      k.RuleNo = kMadeByTheRun;
      k.Left = TLeftForm::Of(p);
      changes.push_back(std::move(k));
    }
  TRecord r(Child, kRunCutLine);
  if (changes.empty() && !r.Holds()) return;
  r.Assign(std::move(changes));
  r.Store();
}

bool UndoLastProjection(TFinItem* Child) {
  if (!Child || !Child->Pays()) return false;
  TRecord r(Child, kRunCutLine);
  if (!r.Holds()) return false;
  const std::vector<TKept> changes = std::move(r.Kept());
  r.Drop();
  bool changed = false;
  for (const TKept& k : changes) {
    TPay* pay = Child->PayByYear(k.Year);
    // Another step changed the pay since (a draw of the solver, the meltdown): it goes on from there.
    if (!k.Left.Matches(pay)) continue;
    if (k.RuleNo == kMadeByTheRun) {
      // The pay stays the same object (a projection's handler of the current year stays on it),
      // as the projection made it: nothing, with its payers.
      if (!pay) continue;
      const TPay made(k.Year);
      const TKept form = KeptForm(&made);
      PutForm(pay, form, EnabledPutBack(Child, pay, form));
      changed = true;
      continue;
    }
    const bool made = !pay;
    if (made) {
      pay = MadeAgain(Child, k.Year);
      SetPayers(pay, k.Payers, Child->md);
    }
    // The payers the projection gave stay: it gives them again.
    PutForm(pay, k, EnabledPutBack(Child, pay, k, made));
    changed = true;
  }
  return changed;
}

void Left(TFinItem* Child, std::int32_t Year, const char* Line) {
  if (!Child) return;
  TRecord r(Child, Line);
  TKept* k = KeptOf(r.Kept(), Year);
  if (!k) return;
  const TPay* pay = Child->PayByYear(Year);
  if (k->Left.Matches(pay)) return;
  k->Left = TLeftForm::Of(pay);
  r.Store();
}

void Note(TFinItem* Child, bool EndOfRun, bool MarkMade, const char* Line) {
  if (!Child) return;
  TRecord r(Child, Line);
  std::vector<TKept>& kept = r.Kept();
  bool added = false;
  if (MarkMade && Child->Pays()) {
    // Every typed pay was kept as the run started: a pay of a year not kept is the run's own.
    std::vector<std::int32_t> years;
    years.reserve(kept.size());
    for (const TKept& k : kept) years.push_back(k.Year);
    std::sort(years.begin(), years.end());
    for (const TPay* p : *Child->Pays())
      if (!std::binary_search(years.begin(), years.end(), p->Year())) {
        TKept k;
        k.Year = p->Year();
        k.RuleNo = kMadeByTheRun;
        k.Left = TLeftForm::Of(p);
        kept.push_back(std::move(k));
        years.insert(std::upper_bound(years.begin(), years.end(), p->Year()), p->Year());
        added = true;
      }
  }
  if (kept.empty()) return;
  const bool inRun = EndOfRun || InRun(Child);
  bool changed = false;
  // The years that stay move up, in their order, over those that go.
  std::size_t stay = 0;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    TKept& k = kept[i];
    const TPay* pay = Child->PayByYear(k.Year);
    bool goes = false;
    if (EndOfRun && pay && k.RuleNo != kMadeByTheRun && HoldsForm(Child, pay, k)) {
      // At the end of a run a pay the run left as typed needs no record.
      goes = true;
    } else if (k.Left.Matches(pay)) {
    } else if (inRun) {
      k.Left = TLeftForm::Of(pay);
      changed = true;
    } else {
      // Changed outside a run: the planner's, no longer the run's.
      goes = true;
    }
    if (goes) {
      changed = true;
      continue;
    }
    if (stay != i) kept[stay] = std::move(k);
    ++stay;
  }
  kept.erase(kept.begin() + std::ptrdiff_t(stay), kept.end());
  if (added || changed) r.Store();
}

bool Restore(TFinItem* Child, const char* Line) {
  if (!Child || !Child->Pays()) return false;
  TRecord r(Child, Line);
  if (r.Kept().empty()) {
    if (r.Holds()) r.Drop();
    return false;
  }
  const std::vector<TKept> kept = std::move(r.Kept());
  bool changed = false;
  for (const TKept& k : kept) {
    TPay* pay = Child->PayByYear(k.Year);
    // What the planner changed since the run is the planner's.
    if (!k.Left.Matches(pay)) continue;
    if (k.RuleNo == kMadeByTheRun) {
      if (pay) Child->DeletePayByYear(k.Year);
      changed = true;
      continue;
    }
    const bool made = !pay;
    if (made) pay = MadeAgain(Child, k.Year);
    PutForm(pay, k, EnabledPutBack(Child, pay, k, made));
    SetPayers(pay, k.Payers, Child->md);
    changed = true;
  }
  r.Drop();
  return changed;
}

bool PutBack(TFinItem* Child, const char* Line) {
  if (!Child || !Child->Pays()) return false;
  TRecord r(Child, Line);
  std::vector<TKept>& kept = r.Kept();
  bool changed = false, rewrite = false;
  // The years that stay move up, in their order, over those that go.
  std::size_t stay = 0;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    TKept& k = kept[i];
    TPay* pay = Child->PayByYear(k.Year);
    bool goes = false;
    if (!k.Left.Matches(pay)) {
      // The planner's since the run: typed anew; a pay the planner took out is kept no longer.
      if (pay && pay->Props() != "AUTO") {
        k = KeptForm(pay);
      } else {
        goes = true;
      }
      rewrite = true;
    } else if (k.RuleNo == kMadeByTheRun) {
      if (pay) {
        Child->DeletePayByYear(k.Year);
        changed = true;
      }
      goes = true;
      rewrite = true;
    } else {
      const bool made = !pay;
      if (made) {
        pay = MadeAgain(Child, k.Year);
        SetPayers(pay, k.Payers, Child->md);
        changed = true;
      }
      const bool enabled = EnabledPutBack(Child, pay, k, made);
      if (!HoldsFormOf(pay, k, enabled)) {
        PutForm(pay, k, enabled);
        changed = true;
      }
      if (!k.Left.Matches(pay)) {
        k.Left = TLeftForm::Of(pay);
        rewrite = true;
      }
    }
    if (goes) continue;
    if (stay != i) kept[stay] = std::move(k);
    ++stay;
  }
  kept.erase(kept.begin() + std::ptrdiff_t(stay), kept.end());
  // A pay not kept is the planner's as it stands.
  std::vector<std::int32_t> years;
  years.reserve(kept.size());
  for (const TKept& k : kept) years.push_back(k.Year);
  std::sort(years.begin(), years.end());
  for (const TPay* p : *Child->Pays())
    if (p->Props() != "AUTO" && !std::binary_search(years.begin(), years.end(), p->Year())) {
      kept.push_back(KeptForm(p));
      years.insert(std::upper_bound(years.begin(), years.end(), p->Year()), p->Year());
      rewrite = true;
    }
  if (rewrite) r.Store();
  return changed;
}

namespace {

// Records the pay of the year as one the run made, which the next start of the draws drops.
void NoteMade(TFinItem* Child, const TPay* Pay) {
  TRecord r(Child, kLine);
  std::vector<TKept>& kept = r.Kept();
  std::erase_if(kept, [&](const TKept& k) { return k.Year == Pay->Year(); });
  TKept k;
  k.Year = Pay->Year();
  k.RuleNo = kMadeByTheRun;
  k.Left = TLeftForm::Of(Pay);
  kept.push_back(std::move(k));
  r.Store();
}

}  // namespace

TPay* PayForDraw(TFinItem* Child, std::int32_t Year) {
  if (!Child || !Child->Pays()) return nullptr;
  if (TPay* p = Child->PayByYear(Year)) {
    TRecord cuts(Child, kCutLine);
    std::vector<TKept>& cut = cuts.Kept();
    const auto at = std::find_if(cut.begin(), cut.end(), [&](const TKept& k) { return k.Year == Year; });
    if (at == cut.end()) {
      Keep(Child, p);
      return p;
    }
    // The projection cut the pay before this draw: the typed form is the one it kept (unless the
    // draws keep one already); the draw goes on the cut value, and the next cut keeps the value
    // the draws left.
    TRecord typed(Child, kLine);
    if (!KeptOf(typed.Kept(), Year)) {
      TKept k = *at;
      k.Left = TLeftForm::Of(p);
      typed.Kept().push_back(std::move(k));
      typed.Store();
    }
    cut.erase(at);
    cuts.Store();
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
    TRecord(Child, kLine).Drop();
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
