/*
 * Keeps the terms of a corporate debt as delimited text and projects the debt year by year into
 * pays on its child items. Calculate does the projection and needs the child pointers that
 * AfterLoaded binds. Creation, a date shift and PrepareForAutoRedeem each end in Calculate, which
 * clears the earlier results and builds them again from the terms. The Redeem child is an input to
 * that run, while the other four children hold results. Redemption operations exist both as
 * records in aRedeem and as text in aRedeemCode, and EncodeOps brings the text into step after the
 * records change.
 */
#include "items/corporate/ZQFnCorpDebt.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "model/ZQFnModelData.h"

namespace zq {

TItemClass TCorpDebt::ClassInfo() { return ItemClassOf(icl::TCorpDebt); }

namespace {

std::string Flag(bool v) { return v ? "1" : "0"; }

// A pay of the year with that value, held 100 % by the owner; nil when the child keeps no pays.
TPay* AddOwnedPay(TFinItem* Child, std::int32_t Year, double Value, TParty* Owner) {
  if (!Child || !Child->Pays()) return nullptr;
  auto p = std::make_unique<TPay>(Year);
  if (Owner) p->AddShare(Owner, 100);
  p->SetNomVal(Value);
  // The plain pointer is taken before the move, because p gives up the pay to the child.
  TPay* raw = p.get();
  Child->AddPay(std::move(p));
  return raw;
}

// A list's text, or an empty list when it does not read.
void ReadList(const std::string& Text, TIndDblList& List) {
  // Text that throws costs only this list; Decode goes on to read the remaining terms.
  try {
    List.SetAsString(Text);
  } catch (const std::exception&) {
    List.Clear();
  }
  // A value that is no number reads as 0, so that the text writes back as it reads.
  for (int i = 0; i < List.Count(); ++i)
    if (!std::isfinite(List.GetVal(List.Items(i)->Ind))) List.PutVal(List.Items(i)->Ind, 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The terms

void TCrpDbt::Assign(const TCrpDbt* dbt) {
  if (!dbt) return;
  Term = dbt->Term;
  MatDate = dbt->MatDate;
  FaceAmount = dbt->FaceAmount;
  IntRate = dbt->IntRate;
  Accrue = dbt->Accrue;
  Capitalize = dbt->Capitalize;
  ForgiveInWill = dbt->ForgiveInWill;
}

// The copy starts from a new object and Assign leaves the lists alone, so Redeem and AmntRedeem
// are empty in the clone.
std::unique_ptr<TCrpDbt> TCrpDbt::Clone() const {
  auto r = std::make_unique<TCrpDbt>();
  r->Assign(this);
  return r;
}

// The delimiter is written twice at the start: Decode takes the first as the delimiter and drops
// the empty field that the second makes. With ';' and a term of 5 the text begins ";;5;".
std::string TCrpDbt::Encode(char Dlmtr) const {
  const std::string d(1, Dlmtr);
  return d + d + FloatToStrDot(Term) + d + FloatToStrDot(MatDate) + d + FloatToStrDot(FaceAmount) + d +
         FloatToStrDot(IntRate) + d + Redeem.GetAsString() + d + AmntRedeem.GetAsString() + d + Flag(Accrue) +
         d + Flag(ForgiveInWill) + d + Flag(Capitalize);
}

void TCrpDbt::Decode(const std::string& Str) {
  const char delim = Str.empty() ? ',' : Str[0];
  std::vector<std::string> f = SplitFields(Str.empty() ? Str : Str.substr(1), delim);
  // Text with a single leading delimiter reads too, since its first field is then the term itself
  // and is kept.
  if (!f.empty() && f[0].empty()) f.erase(f.begin());
  // Pads short text to nine fields so that the fixed indexes below stay in range.
  f.resize(std::max<std::size_t>(f.size(), 9));
  auto D = [&](int i) {
    const double v = StrToFloatDefDot(f[i], 0);
    return std::isfinite(v) ? v : 0.0;
  };
  Term = D(0);
  MatDate = D(1);
  FaceAmount = D(2);
  IntRate = D(3);
  ReadList(f[4], Redeem);
  ReadList(f[5], AmntRedeem);
  Accrue = StrToIntDef(f[6], 0) != 0;
  ForgiveInWill = StrToIntDef(f[7], 0) != 0;
  Capitalize = StrToIntDef(f[8], 0) != 0;
}

// ---------------------------------------------------------------------------------------------
// The issued debt

void TCorpDebt::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  const std::string dbt = lSpecProps->Values("Dbt");
  if (dbt.empty()) {
    CrpDbt.reset();
  } else {
    // Existing terms are decoded in place, so a pointer got through TCCDebt::FindCrpDbt survives a
    // reload; only empty text destroys the object.
    if (!CrpDbt) CrpDbt = std::make_unique<TCrpDbt>();
    CrpDbt->Decode(dbt);
  }
  Future = lSpecProps->Values("Future") == "1";
  aRedeemCode = GetLongStrValue(*lSpecProps, "REDEEM");
  DecodeOps();
}

void TCorpDebt::EncodeSpecProps() {
  lSpecProps->SetValue("Dbt", CrpDbt ? CrpDbt->Encode(';') : std::string());
  lSpecProps->SetValue("Future", Flag(Future));
  TFinItem::EncodeSpecProps();
  // Rebuilds aRedeemCode from aRedeem, so it has to come before that text is stored.
  EncodeOps();
  SetLongStrValue(*lSpecProps, "REDEEM", aRedeemCode);
}

// The operation type is not among the fields, and Props keeps at most 255 characters.
std::string TCorpDebt::EncodeRedeemOp(const TPCSharesOpRec& Op) {
  const std::string f[] = {IntToStr62(Op.UID), FloatToStrDot(Op.Date), FloatToStrDot(Op.Num),
                           FloatToStrDot(Op.Cost), FloatToStrDot(Op.Price), FloatToStrDot(Op.Com),
                           FloatToStrDot(Op.Total), std::to_string(Op.DspType), std::to_string(Op.DspPartyID),
                           Flag(Op.PriceAuto), IntToStr62(Op.TransFiUid), IntToStr62(Op.TransOpUid),
                           Flag(Op.AutoSell), std::to_string(Op.DspFromPartyID), Op.Props.substr(0, 255),
                           FloatToStrDot(Op.MarketValue)};
  std::string s;
  for (const std::string& x : f) {
    if (&x != f) s += ',';
    s += x;
  }
  return s;
}

void TCorpDebt::DecodeRedeemOp(const std::string& s, TPCSharesOpRec& Op) {
  // The same first fields as a share-class operation; what follows them is not read.
  Op = TPCSharesOpRec{};
  std::vector<std::string> f = SplitFields(s, ',');
  if (f.size() > 16) f.resize(16);
  std::string head;
  for (std::size_t i = 0; i < f.size(); ++i) head += (i ? "," : "") + f[i];
  TCorpShare::DecodeOp(head, Op);
  // The stored text carries no type, so the record gets a fixed one whatever DecodeOp left there.
  Op.OpType = PCSOP_BUY;
  Op.ShareholdersList.clear();
  Op.ParticipantsList.clear();
}

void TCorpDebt::DecodeOps() {
  aRedeem.clear();
  if (aRedeemCode.empty()) return;
  for (const std::string& one : SplitFields(aRedeemCode, ';')) {
    if (one.empty()) continue;
    TPCSharesOpRec op;
    DecodeRedeemOp(one, op);
    aRedeem.push_back(op);
  }
}

void TCorpDebt::EncodeOps() {
  std::string s;
  for (const TPCSharesOpRec& op : aRedeem) s += (s.empty() ? "" : ";") + EncodeRedeemOp(op);
  aRedeemCode = s;
}

void TCorpDebt::AfterLoaded() {
  TFinItem::AfterLoaded();
  // The pointers are borrowed from Children. Resetting them first leaves null for a child that is
  // not there; if two children share a class number, the later one wins.
  Liability = Income = IntPays = PrincPays = Redeem = nullptr;
  for (TFinItem* c : Children) {
    const TEntry* e = c->Entry();
    if (!e) continue;
    switch (e->ItemClassNo) {
      case -1: Liability = c; break;
      case -2: Income = c; break;
      case -3: IntPays = c; break;
      case -4: PrincPays = c; break;
      case -5: Redeem = c; break;
      default: break;
    }
  }
}

void TCorpDebt::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  if (Redeem) Redeem->ClearPays();
  Calculate();
}

TItemClassAr TCorpDebt::UsedByClasses() { return TItemClassAr{ItemClassOf(icl::TCCDebt)}; }

void TCorpDebt::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) {
  TFinItem::ShiftDate(AStart, AEnd, CausedBy, SoftMode);
  Calculate();
}

// Calculate writes no liability in the last projected year, so the value is 0 from that year on.
double TCorpDebt::GetNowValue(bool) {
  const TPay* p = Liability ? Liability->PayByYear(YearOf(ToFinDate(CurDate))) : nullptr;
  return p ? p->NomVal() : 0;
}

// A face amount of 1000 with operations of 200 and 300 gives 500. The result has no floor at zero.
double TCorpDebt::FaceAmountWithRedeem() const {
  double v = CrpDbt ? CrpDbt->FaceAmount : 0;
  for (const TPCSharesOpRec& op : aRedeem) v -= op.Num;
  return v;
}

void TCorpDebt::PrepareForAutoRedeem(std::int32_t FromYear, std::int32_t ToYear) {
  if (Redeem) Redeem->ClearPaysFromYearToYear(FromYear, ToYear);
  // Going backward keeps the indexes still to be visited right after an erase. Both end years are
  // included.
  for (int i = static_cast<int>(aRedeem.size()) - 1; i >= 0; --i) {
    const int y = YearOf(aRedeem[i].Date);
    if (y >= FromYear && y <= ToYear) aRedeem.erase(aRedeem.begin() + i);
  }
  // Without this the next DecodeOps would bring the removed operations back from the old text.
  EncodeOps();
  Calculate();
}

void TCorpDebt::Calculate() {
  // Redeem is left out because its pays are read below. Without terms the four children stay
  // empty.
  for (TFinItem* c : {Liability, Income, IntPays, PrincPays})
    if (c) c->ClearPays();
  if (!CrpDbt) return;
  const TCrpDbt& t = *CrpDbt;
  const TSharesList* owners = FindItemOwners(this);
  TParty* owner = owners && owners->Count() > 0 ? owners->Get(0)->Party : nullptr;
  auto* ownerP = dynamic_cast<TParticipant*>(owner);
  const std::int32_t Yc = ownerP ? ownerP->GetCurrentYear() : CurYear;

  // The term runs back from the maturity date in whole years (an even half rounds down).
  const int years = static_cast<int>(std::nearbyint(t.Term));
  const TDateTime start = IncMonth(t.MatDate, -12 * years);
  TDateTime end = t.MatDate;
  if (auto* corp = dynamic_cast<TCorporation*>(owner); corp && corp->WindUp) {
    // A wind-up in a year before maturity ends the debt on 31 December of that year.
    // TCCDebt::ApplyRate picks this up through dtEnd.
    const int wy = corp->WindUpYear();
    if (wy > 0 && wy < YearOf(t.MatDate)) end = EncodeDate(wy, 12, 31);
  }
  SetdtStart(start);
  SetdtEnd(end);
  if (Redeem) Redeem->ShiftDate(Redeem->dtStart(), end, this, false);

  // However old the debt is, the projection starts no earlier than the year before CurYear.
  const std::int32_t F = std::max<std::int32_t>(YearOf(start), CurYear - 1);
  std::int32_t E = YearOf(end);
  bool forgiven = false;
  if (t.ForgiveInWill && md) {
    const std::string uid = lSpecProps->Values("SettlorUID");
    TParticipant* settlor = uid.empty() ? nullptr : md->GetParticipantByUID(StrToInt62(uid));
    // When the settlor's life expectancy ends first, the projection stops there and no principal
    // is repaid.
    if (settlor && settlor->LifeExpYear() < E) {
      E = settlor->LifeExpYear();
      forgiven = true;
    }
  }

  double B = t.FaceAmount, A = 0;
  for (std::int32_t Y = F; Y <= E; ++Y) {
    if (TPay* r = Redeem ? Redeem->PayByYear(Y) : nullptr; r && Y >= Yc) {
      // A redemption never takes more than the balance left.
      const double v = std::min(r->NomVal(), B);
      // The cap is written back to the child: with 100 left, a pay of 300 becomes 100.
      r->SetNomVal(v);
      B = std::max(0.0, B - v);
    }
    double I = B * t.IntRate / 100;
    if (Y == F) {
      if (Y == YearOf(start)) I = ProrateFromMonth(start, I);
    } else if (Y == E) {
      I = ProrateToMonth(end, I);
    }
    // Capitalized interest raises the balance and is not paid: 1000 at 5 % becomes 1050 after a
    // full year, and the next full year earns 52.50.
    if (t.Capitalize) {
      B += I;
      I = 0;
    }
    if (Y == F)
      AddOwnedPay(Income, Y, t.FaceAmount, owner);
    else if (Y == E && !forgiven)
      AddOwnedPay(PrincPays, Y, B, owner);
    if (Y != E) AddOwnedPay(Liability, Y, B, owner);
    A += I;
    // With Accrue the earlier years get a pay of 0 and the last one gets the sum: three full years
    // of 60 pay 0, 0 and 180.
    AddOwnedPay(IntPays, Y, t.Accrue ? (Y == E ? A : 0) : I, owner);
  }
}

}  // namespace zq
