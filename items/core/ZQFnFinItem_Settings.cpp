// The settings text of an item: the entry defaults, the keys the item base reads and writes, and
// the French variants.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnSettingNumbers.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

// The number a settings value reads as. Most values are a few plain digits: those are taken at
// once (exactly the value the full number reader gives them); any other text goes to it.
double SettingNumber(const TStringList& s, const char* key, double def) {
  const std::string text = s.Values(key);
  const std::size_t sign = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  const std::size_t digits = text.size() - sign;
  if (digits == 0 || digits > 15) return StrToFloatDefDot(text, def);
  std::uint64_t v = 0;
  for (std::size_t i = sign; i < text.size(); ++i) {
    const unsigned d = unsigned(static_cast<unsigned char>(text[i])) - unsigned('0');
    if (d > 9) return StrToFloatDefDot(text, def);
    v = v * 10 + d;
  }
  const double r = double(v);
  return text[0] == '-' ? -r : r;
}

int ReadInt(const TStringList& s, const char* key, int def) {
  double v = SettingNumber(s, key, def);
  if (!std::isfinite(v) || v < -2147483648.0 || v > 2147483647.0) return def;
  return int(v);
}

}  // namespace

bool SettingNumberOutOfRange(std::string_view Field) {
  // Only a field with a digit is a number here: a name is never damage, whatever it spells.
  if (Field.find_first_of("0123456789") == std::string_view::npos) return false;
  double v = 0;
  if (!TryStrToFloat(Field, v, DotFormatSettings)) return false;
  return !std::isfinite(v) || std::fabs(v) > kSettingNumberLimit;
}

std::vector<std::string> DamagedSettings(const TStringList& Settings) {
  std::vector<std::string> names;
  std::string text = Settings.Values(kDamagedNumbersKey);
  while (!text.empty()) {
    std::string name = ExtractToken(text, ",");
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

bool IdentifierSetting(std::string_view Name) {
  // The identifiers are base-62 texts, which can spell what reads as a number ("047e22"); taken
  // for damage they would be drawn again and every link to the item lost.
  constexpr std::string_view kUid = "UID";
  if (Name.size() >= kUid.size() && Name.substr(Name.size() - kUid.size()) == kUid) return true;
  return Name == "UIL" || Name == "HASH" || Name == "BenInt" || Name == "CorpFlags";
}

bool TakeOutDamagedNumbers(TStringList& Settings) {
  static constexpr std::string_view kSeparators = ",|:;= \t";
  std::vector<std::string> report = DamagedSettings(Settings);
  const std::size_t reported = report.size();
  bool found = false;
  for (int k = 0; k < Settings.Count(); ++k) {
    if (IdentifierSetting(Settings.Names(k))) continue;
    const std::string value = Settings.ValueFromIndex(k);
    // A number beyond the range has thirteen digits before its point or an exponent: a value
    // with neither (nearly every one) is passed over at once.
    bool suspect = false;
    for (std::size_t i = 0, run = 0; i < value.size() && !suspect; ++i) {
      const char c = value[i];
      run = c >= '0' && c <= '9' ? run + 1 : 0;
      suspect = run > 12 || c == 'e' || c == 'E';
    }
    if (!suspect) continue;
    std::string kept;
    bool damaged = false;
    std::size_t from = 0;
    while (from <= value.size()) {
      std::size_t to = value.find_first_of(kSeparators, from);
      if (to == std::string::npos) to = value.size();
      const std::string_view field = std::string_view(value).substr(from, to - from);
      if (SettingNumberOutOfRange(field)) damaged = true;
      else kept += field;
      if (to < value.size()) kept += value[to];
      from = to + 1;
    }
    if (!damaged) continue;
    found = true;
    const std::string name = Settings.Names(k);
    if (std::find(report.begin(), report.end(), name) == report.end()) report.push_back(name);
    // A setting of nothing but the damaged number goes, as an emptied setting does.
    Settings.SetValueFromIndex(k, kept);
    if (kept.empty()) --k;
  }
  if (report.size() != reported) {
    std::string text;
    for (const std::string& n : report) text += (text.empty() ? "" : ",") + n;
    Settings.SetValue(kDamagedNumbersKey, text);
  }
  return found;
}

void TFinItem::InitSpecProps() {
  lSpecProps->Clear();
  if (!oEntry) return;
  for (int i = 0; i < oEntry->SpecProps.Count(); ++i) {
    const std::string& line = oEntry->SpecProps[i];
    lSpecProps->Add(!line.empty() && line[0] == '_' ? line.substr(1) : line);
  }
}

bool TFinItem::SpecPropReadOnly(const std::string& s) const {
  if (!oEntry) return false;
  const std::string pat = "_" + s + "=";
  for (int i = 0; i < oEntry->SpecProps.Count(); ++i)
    if (oEntry->SpecProps[i].find(pat) != std::string::npos) return true;
  return false;
}

std::string TFinItem::GetSpecProp(const std::string& SpecPropName) const {
  if (FrenchLanguage) {
    std::string fr = lSpecProps->Values("FR_" + SpecPropName);
    if (!fr.empty()) return fr;
  }
  return lSpecProps->Values(SpecPropName);
}

void TFinItem::LoadFrenchSpecProps() {
  if (!oEntry || !FrenchSpecProps) return;
  for (int i = 0; i < FrenchSpecProps->Count(); ++i) {
    const std::string& line = (*FrenchSpecProps)[i];
    if (int(StrToFloatDefDot(GetNthToken(line, "|", 1), 0)) != oEntry->EntryID) continue;
    lSpecProps->SetValue("FR_" + GetNthToken(line, "|", 2), GetNthToken(line, "|", 3));
  }
}

void TFinItem::DecodeSpecProps() {
  TFinItemSplecProps& s = *lSpecProps;
  // Every kind reads its settings after this step (and its projection reads them as this step
  // left them): a number no planner enters is damage, reported and not read.
  TakeOutDamagedNumbers(s);
  // UID: a missing or zero UID is drawn once and written back, so that the item keeps it through
  // later decodes and copies; an item that already has one keeps it.
  const std::string uidText = s.Values("UID");
  std::uint32_t uid = static_cast<std::uint32_t>(StrToInt62(uidText));
  if (uid == 0) uid = FUID;
  if (uid == 0) uid = static_cast<std::uint32_t>(NewUniqueID(std::to_string(FItemID)));
  if (uidText != IntToStr62(uid, 0)) s.SetValue("UID", IntToStr62(uid, 0));
  FUID = uid;
  fInflFromStart = s.Values("INFLSTART") == "1";
  FUseParentOwners = ReadInt(s, "UPO", 0) != 0;
  const int fixed = ReadInt(s, "FIXEDOWNER", 0);
  FFixedOwner = fixed != 0 && md ? md->GetParticipantByID(fixed) : nullptr;
  const int fpay = ReadInt(s, "FPAY", FP_ENTRY);
  FPay = fpay >= 0 && fpay <= FP_DIV_QUARTER ? static_cast<TFPay>(fpay) : FP_ENTRY;
  UseGovInflRate = false;
  if (oEntry) UseGovInflRate = oEntry->SpecProps.Values("UseGovInflRate") == "1";
  UseMaxRate = s.Values("UseMaxRate") == "1";
  MaxRate = SettingNumber(s, "MaxRate", 0);
  dtUserStart = SettingNumber(s, "dtUserStart", 0);
  dtUserEnd = SettingNumber(s, "dtUserEnd", 0);
  FisExclude = ReadInt(s, "isExclude", 0) != 0;
  ItemASSETAUTOWD = false;
  ItemRETAUTOWD = false;
  WDSTART = 0;
  fContribPercentByYear->SetAsString(s.Values("ContribPercentByYear"));
  const std::string payers = s.Values("ITEMPAYERS");
  if (!payers.empty() && md) {
    ItemPayers = std::make_unique<TSharesList>();
    ItemPayers->SetAsString(payers, md->Participants);
  }
  UidLinks->Clear();
  std::string uil = s.Values("UIL");
  if (!uil.empty()) {
    const std::string d(1, uil[0]);
    ExtractToken(uil, d);
    while (!uil.empty()) {
      std::string piece = ExtractToken(uil, d);
      if (piece.empty()) continue;
      auto link = std::make_unique<TUIDLink>();
      link->Decode(piece);
      UidLinks->Add(std::move(link));
    }
  }
  JustImported = false;
  StoreManualValues = oEntry && oEntry->SpecProps.Values("StoreManualValues") == "1";
  if (StoreManualValues && lPays) {
    std::string mv = s.Values("ManualValues");
    while (!mv.empty()) {
      std::string piece = ExtractToken(mv, ";");
      const int year = int(StrToFloatDefDot(GetNthToken(piece, ":", 1), 0));
      const double val = std::trunc(StrToFloatDefDot(GetNthToken(piece, ":", 2), 0));
      if (TPay* p = PayByYear(year)) p->ManualVal = std::isfinite(val) ? val : 0;
    }
  }
}

void TFinItem::EncodeSpecProps() {
  TFinItemSplecProps& s = *lSpecProps;
  s.SetValue("UID", IntToStr62(FUID, 0));
  s.SetValue("UPO", FUseParentOwners ? "1" : "0");
  s.SetValue("FIXEDOWNER", FFixedOwner ? std::to_string(FFixedOwner->ID) : "");
  s.SetValue("FPAY", std::to_string(int(FPay)));
  s.SetValue("dtUserStart", FloatToStrDot(dtUserStart));
  s.SetValue("dtUserEnd", FloatToStrDot(dtUserEnd));
  if (ItemPayers) s.SetValue("ITEMPAYERS", ItemPayers->AsString());
  s.SetValue("isExclude", FisExclude ? "1" : "0");
  s.SetValue("ContribPercentByYear", fContribPercentByYear->AsString());
  std::string uil;
  for (int i = 0; i < UidLinks->Count(); ++i) uil += ";" + UidLinks->Get(i)->Encode('|');
  s.SetValue("UIL", uil);
  DSPBenefsToStr();
  if (StoreManualValues) {
    s.SetValue("ManualValues", "");
    if (lPays) {
      std::string mv;
      for (const TPay* p : *lPays)
        mv += std::to_string(p->Year()) + ":" + FloatToStrDot(std::trunc(p->ManualVal)) + ";";
      s.SetValue("ManualValues", mv);
    }
  }
  s.SetValue("UseMaxRate", UseMaxRate ? "1" : "0");
  s.SetValue("MaxRate", FloatToStrDot(MaxRate));
}

}  // namespace zq
