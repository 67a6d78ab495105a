// The plan settings kept in typed fields of the model: loading them from the settings lines
// (SpecProps) with their defaults, writing them back, and the rates over time.
#include <cmath>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "items/core/ZQFnBalance.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnMdMsg.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

// Moves the plan settings between the text lines of SpecProps and the typed fields of the model.
// ReadSpecPropsSettings fills the fields, with a default where a line is missing, and ends in
// LoadOverTimeLists; WriteSpecPropsSettings turns the fields back into lines. The compound
// settings have their own encoders and decoders, and each pair must agree on separators and field
// order. fInflRateOld has to hold its value before the reading starts, because the government rate
// and the inflation list fall back to it.
constexpr double kDefaultPrescribedRate = 0.05;

double NumberOr(const TStringList& sp, std::string_view key, double def) {
  return StrToFloatDefDot(sp.Values(key), def);
}

}  // namespace

std::string TOptimizeWDCombinedIncome::Encode() const {
  return std::string(Optimize ? "1" : "0") + "|" + std::to_string(YearFrom) + "|" +
         std::to_string(YearTo) + "|" + FloatToStrDot(Amount) + "|" + (Inflate ? "1" : "0");
}

// Fields are taken off the front in the order Encode writes them, so an empty text gives the
// defaults: off, CurYear to 2100, amount 0, inflated. "1|2030|2040|5000|0" reads as on, 2030 to
// 2040, 5000, not inflated.
void TOptimizeWDCombinedIncome::Decode(const std::string& Text) {
  std::string s = Text;
  Optimize = StrToIntDef(ExtractToken(s, "|"), 0) != 0;
  YearFrom = StrToIntDef(ExtractToken(s, "|"), CurYear);
  YearTo = StrToIntDef(ExtractToken(s, "|"), 2100);
  Amount = StrToFloatDefDot(ExtractToken(s, "|"), 0);
  Inflate = StrToIntDef(ExtractToken(s, "|"), 1) != 0;
}

std::string TModelData::InsHdrsAsString() const {
  // The count goes first, in base 62, so 62 headers write "10". A null header still adds its empty
  // text, which keeps the count and the texts in step.
  std::string s = IntToRadixStr(std::int32_t(InsHdrs.size()), 62);
  // A false -Wstringop-overflow of GCC 12 at -O3: it takes the short string copy below for one past the largest object size.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
  for (const auto& h : InsHdrs) s += ";" + (h ? h->Encode(',') : std::string());
#pragma GCC diagnostic pop
  return s;
}

void TModelData::SetInsHdrsAsString(const std::string& Text) {
  InsHdrs.clear();
  std::string s = Text;
  int count = 0;
  try {
    count = RadixStrToInt(ExtractToken(s, ";"), 62, true);
  } catch (const Exception&) {
    // An unreadable count is taken as 0, which leaves the list empty instead of failing the whole
    // load.
    count = 0;
  }
  // Each header needs at least its own text; a count beyond the texts present is cut to them.
  for (int i = 0; i < count && !s.empty(); ++i) {
    const std::string t = ExtractToken(s, ";");
    std::unique_ptr<TInsNeedHdr> h;
    try {
      h = TInsNeedHdr::DecodeNew(t);
    } catch (const Exception&) {
      h.reset();
    }
    // A text that names no header kind, or does not read, is left out.
    if (h) InsHdrs.push_back(std::move(h));
  }
}

std::string TModelData::RptCommentsAsString() const {
  std::string s;
  // The last comment is closed by ";" too. The reader cuts at that sign until the text is used up,
  // so an encoded comment must not contain a bare one.
  for (const auto& c : lRptComments) s += c->Encode() + ";";
  return s;
}

void TModelData::SetRptCommentsAsString(const std::string& Text) {
  ClearRptComments();
  std::string s = Text;
  while (!s.empty()) {
    auto c = std::make_unique<TRptComment>();
    c->Decode(ExtractToken(s, ";"));
    lRptComments.push_back(std::move(c));
  }
}

void TModelData::ReadSpecPropsSettings() {
  const TStringList& sp = SpecProps;
  FTXNB = NumberOr(sp, "FTXNB", 0);
  FTXB = NumberOr(sp, "FTXB", 0);
  PortGrowCoefs = sp.Values("PortGrowCoefs");
  isQuickPlan = std::uint8_t(StrToIntDef(sp.Values("QuickPlan"), 0)) != 0;
  QuickPlanMode = isQuickPlan;
  // The government rate starts as the general one and is replaced when it has a line of its own.
  // LoadOverTimeLists may seed a list with the result, so this must stay ahead of that call.
  fGovInflRateOld = fInflRateOld;
  if (sp.IndexOfName("GovInflRate") >= 0) fGovInflRateOld = NumberOr(sp, "GovInflRate", fInflRateOld);
  SBDLIMIT = SBDLimitDefault;
  if (sp.IndexOfName("SBDLIMIT") >= 0) SBDLIMIT = NumberOr(sp, "SBDLIMIT", SBDLimitDefault);
  fCGRATE = kDefaultCGRate;
  if (sp.IndexOfName("CGRate") >= 0) fCGRATE = NumberOr(sp, "CGRate", kDefaultCGRate);
  fPrescribedRate = NumberOr(sp, "PrescribedRate", kDefaultPrescribedRate);
  JointPrimaryAccountPlan = std::uint8_t(StrToIntDef(sp.Values("JointPA"), 0)) != 0;
  // Without a linked plan nothing can be linked to one.
  if (sp.Values("FROMRJ").empty() && sp.Values("FROMGQ").empty()) {
    ModelHasRJLinkedItems = ModelHasGQLinkedItems = false;
  } else {
    CheckLinkedItems(nullptr);
  }
  SetInsHdrsAsString(sp.Values("InsHdrs"));
  SetRptCommentsAsString(sp.Values("RptComments"));
  OptimizeWDCombinedIncome.Decode(sp.Values("OptimizeWDCombinedIncome"));
  LoadOverTimeLists();
}

void TModelData::LoadOverTimeLists() {
  fCGRATEOverTime.SetAsString(SpecProps.Values("CGRateOverTime"));
  const std::string infl = SpecProps.Values("InflRateOverTime");
  // Without a saved list the single old rate becomes the one entry, at CurYear.
  if (infl.empty()) {
    fInflRateOverTime.Clear();
    fInflRateOverTime.SetValueByYear(CurYear, fInflRateOld);
  } else {
    fInflRateOverTime.SetAsString(infl);
  }
  const std::string gov = SpecProps.Values("GovInflRateOverTime");
  if (gov.empty()) {
    fGovInflRateOverTime.Clear();
    fGovInflRateOverTime.SetValueByYear(CurYear, fGovInflRateOld);
  } else {
    fGovInflRateOverTime.SetAsString(gov);
  }
}

void TModelData::WriteSpecPropsSettings() {
  TStringList& sp = SpecProps;
  sp.SetValue("FTXNB", FloatToStrDot(FTXNB));
  sp.SetValue("FTXB", FloatToStrDot(FTXB));
  // ReadSpecPropsSettings does not read these two flags back; it clears them or leaves them to
  // CheckLinkedItems.
  sp.SetValue("ModelHasRJLinkedItems", ModelHasRJLinkedItems ? "1" : "0");
  sp.SetValue("ModelHasGQLinkedItems", ModelHasGQLinkedItems ? "1" : "0");
  sp.SetValue("PortGrowCoefs", PortGrowCoefs);
  sp.SetValue("QuickPlan", isQuickPlan ? "1" : "0");
  sp.SetValue("GovInflRate", FloatToStrDot(fGovInflRateOld));
  sp.SetValue("CGRate", FloatToStrDot(fCGRATE));
  sp.SetValue("JointPA", JointPrimaryAccountPlan ? "1" : "0");
  sp.SetValue("CGRateOverTime", fCGRATEOverTime.AsString());
  sp.SetValue("SBDLIMIT", FloatToStrDot(SBDLIMIT));
  sp.SetValue("InsHdrs", InsHdrsAsString());
  sp.SetValue("RptComments", RptCommentsAsString());
  sp.SetValue("OptimizeWDCombinedIncome", OptimizeWDCombinedIncome.Encode());
  sp.SetValue("InflRateOverTime", fInflRateOverTime.AsString());
  sp.SetValue("GovInflRateOverTime", fGovInflRateOverTime.AsString());
  sp.SetValue("PrescribedRate", FloatToStrDot(fPrescribedRate));
}

double TModelData::GetCGRATE(std::int32_t Year) const {
  // The single rate answers for an empty list, for years before the first entry and for an entry
  // of 0. With entries 2026: 0.5 and 2030: 0, both 2025 and 2030 give fCGRATE.
  if (fCGRATEOverTime.Count() == 0 || fCGRATEOverTime.FirstInd() > Year) return fCGRATE;
  const double r = fCGRATEOverTime.GetVal(fCGRATEOverTime.IndOfNearest(Year));
  return r == 0 ? fCGRATE : r;
}

void TModelData::SetCGRATE(std::int32_t Year, double Value) {
  // The single rate follows the current year's value because GetCGRATE falls back to it.
  if (Year == CurYear) fCGRATE = Value;
  fCGRATEOverTime.PutVal(Year, Value);
}

}  // namespace zq
