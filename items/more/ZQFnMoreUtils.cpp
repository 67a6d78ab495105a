/*
 * Turns setting texts into checked numbers, splits and joins delimited texts, and finds or adds
 * participants, children and pays for the item classes. The number readers are layered: SpecInt
 * calls SpecNum, which calls TextNum, so a missing or non-finite text ends as the caller's
 * default. The pay helpers hand each new pay over to its target through AddPay and return a plain
 * pointer to it for further changes.
 */
#include "items/more/ZQFnMoreUtils.h"

#include <limits>

#include "foundation/QvUtils.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq::more {

double TextNum(const std::string& Text, double Def) {
  if (Text.empty()) return Def;
  const double v = StrToFloatDefDot(Text, Def);
  return std::isfinite(v) ? v : Def;
}

double SpecNum(const TFinItem* Item, const std::string& Key, double Def) {
  return Item ? TextNum(Item->SpecProps().Values(Key), Def) : Def;
}

std::int32_t SpecInt(const TFinItem* Item, const std::string& Key, std::int32_t Def) {
  // NaN stands for a missing or unreadable setting, so the test below turns it into Def. A text of
  // "12" gives 12, while "12.5" fails the whole-number test and gives Def.
  const double v = SpecNum(Item, Key, std::numeric_limits<double>::quiet_NaN());
  if (!std::isfinite(v) || v != std::trunc(v) || v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max())
    return Def;
  return static_cast<std::int32_t>(v);
}

std::vector<std::string> Split(const std::string& Text, char Delim) {
  std::vector<std::string> r;
  std::size_t pos = 0;
  while (true) {
    const std::size_t e = Text.find(Delim, pos);
    // For "a,,b" split at ',' the pieces are "a", "" and "b". Empty pieces are kept, so Join with
    // the same delimiter restores the text.
    r.push_back(Text.substr(pos, e == std::string::npos ? std::string::npos : e - pos));
    if (e == std::string::npos) break;
    pos = e + 1;
  }
  return r;
}

std::string Join(const std::vector<std::string>& Parts, char Delim) {
  std::string s;
  for (std::size_t i = 0; i < Parts.size(); ++i) {
    if (i) s += Delim;
    s += Parts[i];
  }
  return s;
}

TParticipant* ParticipantOf(const TFinItem* Item, std::int32_t ID) {
  if (!Item || !Item->md || ID == 0) return nullptr;
  return Item->md->GetParticipantByID(ID);
}

std::int32_t FirstOwnerID(const TFinItem* Item) {
  const TSharesList* owners = TFinItem::FindItemOwners(Item);
  if (!owners) return 0;
  for (int i = 0; i < owners->Count(); ++i)
    if (const TPayer* p = owners->Get(i); p && p->Party) return p->Party->ID;
  return 0;
}

TFinItem* ChildByClass(const TFinItem* Item, std::int32_t ClassNo) {
  if (!Item) return nullptr;
  for (TFinItem* c : Item->Children)
    if (c->Entry() && c->Entry()->ItemClassNo == ClassNo) return c;
  return nullptr;
}

TFinItem* ChildByHint(const TFinItem* Item, const std::string& Hint) {
  if (!Item) return nullptr;
  for (TFinItem* c : Item->Children)
    if (c->Entry() && c->Entry()->fHint == Hint) return c;
  return nullptr;
}

TPay* CopyPayInto(TFinItem* Target, const TPay* Pay) {
  if (!Target || !Target->Pays() || !Pay) return nullptr;
  auto p = Pay->Clone();
  TPay* raw = p.get();
  Target->AddPay(std::move(p));
  return raw;
}

TPay* PayOfYear(TFinItem* Target, std::int32_t Year) {
  if (!Target || !Target->Pays()) return nullptr;
  if (TPay* p = Target->PayByYear(Year)) return p;
  auto p = std::make_unique<TPay>(Year);
  TPay* raw = p.get();
  Target->AddPay(std::move(p));
  return raw;
}

void SetSolePayer(TPay* Pay, TParty* Party) {
  if (!Pay) return;
  // Cleared first, so that former shares cannot add to the 100 percent.
  Pay->Clear();
  if (Party) Pay->AddShare(Party, 100);
}

bool EducationLeftToAuto(const TParticipant* P) {
  // P is used without a test, so callers must pass a participant.
  return P->GetTaxVal(TAX_EDUCATIONAUTOPD) != 0 && P->RelStatus() == 4 && P->TaxStatus() == 5;
}

}  // namespace zq::more
