/*
 * Moves the item's settings between its text properties and typed fields, and clears its pays when
 * an edit finishes.
 */
#include "items/corporate/ZQFnCrdUse.h"

#include <cmath>
#include <string>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "platform/ZQFormat.h"

namespace zq {

TItemClass TCrdUse::ClassInfo() { return ItemClassOf(icl::TCrdUse); }

namespace {
// Blank, non-finite or out-of-range text gives Def, which keeps the enum casts below within their
// bounds. The range test precedes the cut to a whole number: with Max 1, "0.9" gives 0 but "1.9"
// gives Def.
int CuInt(const std::string& s, int Def, int Max) {
  const double v = s.empty() ? Def : StrToFloatDefDot(s, Def);
  return std::isfinite(v) && v >= 0 && v <= Max ? static_cast<int>(v) : Def;
}
}  // namespace

void TCrdUse::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  const TFinItemSplecProps& ss = SpecProps();
  CrdUseType = static_cast<TCrdUseType>(CuInt(ss.Values("CrdUseType"), 0, kCrdUseTypeCount - 1));
  InpType = static_cast<TCrdUseInpType>(CuInt(ss.Values("InpType"), 0, CrdUseINP_ALL));
  Values.SetAsString(ss.Values("Values"));
}

void TCrdUse::EncodeSpecProps() {
  TFinItem::EncodeSpecProps();
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("CrdUseType", IntToStr(CrdUseType));
  ss.SetValue("InpType", IntToStr(InpType));
  TIndDblList typed;
  // An entry of -1 stays in Values but is left out of the stored text.
  for (int i = 0; i < Values.Count(); ++i)
    if (Values.Items(i)->Val != -1) typed.PutVal(Values.Items(i)->Ind, Values.Items(i)->Val);
  ss.SetValue("Values", typed.GetAsString());
}

bool TCrdUse::FinishEdit() {
  ClearPays();
  return TFinItem::FinishEdit();
}

}  // namespace zq
