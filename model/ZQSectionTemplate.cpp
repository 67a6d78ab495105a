#include "model/ZQSectionTemplate.h"

#include <string_view>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnBufFile.h"
#include "platform/ZQFormat.h"
#include "platform/ZQRegistry.h"
#include "platform/ZQStrings.h"

namespace zq {

namespace {

using TSectionValues = TSectionTemplateValues;

// Whether the flag at 1-based Pos of "SETTINGS" is set: the character there, read as a decimal
// digit, is not 0. A position past the end is not set; any other character than a digit is an
// error that names the key and the value.
bool FlagSet(const TSectionValues& v, int pos) {
  if (pos < 1 || std::size_t(pos) > v.Settings.size()) return false;
  const char c = v.Settings[std::size_t(pos - 1)];
  if (c < '0' || c > '9')
    throw ESectionSettingsError("Report section settings of \"HKEY_CURRENT_USER\\" + v.Key +
                                "\": the value \"SETTINGS\" holds the character '" +
                                std::string(1, c) + "' at position " + std::to_string(pos) +
                                ", which is not a decimal digit");
  return c != '0';
}

// In a "|"-separated list of items number + Sep + text, the text of the first item whose number
// (text before the first Sep, 0 when not a number) is N; empty when none.
std::string TextByNumber(std::string list, std::string_view sep, int n) {
  while (!list.empty()) {
    std::string item = ExtractToken(list, "|");
    const std::string number = ExtractToken(item, sep);
    if (StrToIntDef(number, 0) == n) return item;
  }
  return {};
}

// In a "|"-separated list of items key "=" value, the value of the first item whose key is Key
// (case-sensitive); empty when none.
std::string ValueByKey(std::string list, std::string_view key) {
  while (!list.empty()) {
    std::string item = ExtractToken(list, "|");
    if (ExtractToken(item, "=") == key) return item;
  }
  return {};
}

// In lines key "=" value, the value of the first line whose key is Key, ignoring case.
std::string LineValueByKey(const TStringList& lines, std::string_view key) {
  for (int i = 0; i < lines.Count(); ++i) {
    std::string line = lines[i];
    if (SameText(ExtractToken(line, "="), key)) return line;
  }
  return {};
}

// The first six "|"-fields of a manual section (missing fields empty).
struct TManSec {
  std::string f[6];
};

std::vector<TManSec> ManualSections(std::string mansec) {
  std::vector<TManSec> out;
  while (!mansec.empty()) {
    std::string item = ExtractToken(mansec, ";");
    TManSec m;
    for (std::string& f : m.f) f = ExtractToken(item, "|");
    out.push_back(std::move(m));
  }
  return out;
}

std::string KestovaText(const TSectionValues& v) {
  std::string order = v.RptOrd;
  const std::string order1List = ExtractToken(order, "~");
  const std::string order2List = ExtractToken(order, "~");
  auto namesEntry = [&](int n) {
    const std::string name1 = TextByNumber(v.RptNames, "^", n);
    const std::string name2 = TextByNumber(v.RptNames, "^", n + 1000);
    const std::string order1 = TextByNumber(order1List, "=", n);
    const std::string order2 = TextByNumber(order2List, "=", n);
    return std::make_pair(name1 + name2 + order1 + order2,
                          std::to_string(n) + "~" + name1 + "~" + order1 + "~" + name2 + "~" +
                              order2 + ";");
  };

  std::string a, b;
  for (const std::int32_t n : KXRptSectionNumbers) {
    // A false -Wstringop-overflow of GCC 12 at -O3: it takes the short string copy below for one past the largest object size.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    if (FlagSet(v, n + 2)) a += ";" + std::to_string(n);
#pragma GCC diagnostic pop
    // A false -Wstringop-overflow of GCC 12 at -O3: it takes the short string copy below for one past the largest object size.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    if (FlagSet(v, n + 1002)) a += ";" + std::to_string(n + 1000);
#pragma GCC diagnostic pop
    auto [any, entry] = namesEntry(n);
    if (!any.empty()) b += entry;
  }
  a += "|%";
  for (const TManSec& m : ManualSections(v.ManSec)) {
    a += m.f[0] + "=" + m.f[1] + "=" + m.f[2] + "~" + m.f[2] + "=" + m.f[3] + "=" + m.f[4] + "=" +
         m.f[5] + "=" + "</MSecEnd>";
    b += namesEntry(StrToIntDef(m.f[0], 0)).second;
  }
  return a + "|" + b;
}

template <std::size_t N>
std::string KeyedText(const TSectionValues& v, const std::array<std::string_view, N>& keys) {
  TStringList names;
  names.SetText(v.RptNames);
  std::string a, b;
  for (std::size_t i = 0; i < N; ++i) {
    const std::string_view k = keys[i];
    // A false -Wstringop-overflow of GCC 12 at -O3: it takes the short string copy below for one past the largest object size.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    if (FlagSet(v, int(i) + 3)) a += ";" + std::string(k);
#pragma GCC diagnostic pop
    const std::string name = LineValueByKey(names, k);
    const std::string order = ValueByKey(v.RptOrd, k);
    if (!name.empty() || !order.empty()) b += std::string(k) + "~" + name + "~" + order + ";";
  }
  a += "|%";
  for (const TManSec& m : ManualSections(v.ManSec))
    a += m.f[0] + "=" + m.f[1] + "=" + m.f[2] + "=" + m.f[3] + "=" + m.f[4] + "=" + m.f[5] + "=" +
         "</MSecEnd>";
  return a + "|" + b;
}

}  // namespace

std::string SectionTemplateFileName(TProduct Product) {
  switch (Product) {
    case PROD_KX: return "SectionTemplate.kxr";
    case PROD_RJ: return "SectionTemplate.rjr";
    case PROD_GQ: return "SectionTemplate.gqr";
    default: return {};
  }
}

bool BuildSectionTemplateSettings(TProduct Product, std::string& Text) {
  if (Product != PROD_KX && Product != PROD_RJ && Product != PROD_GQ) return false;
  TSectionValues v;
  v.Key = ProdConsts[Product].REGROOT + "\\Rpt";
  {
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(v.Key)) return false;
    v.Settings = reg.ReadString("SETTINGS");
    v.RptOrd = reg.ReadString("RPTORD");
    v.RptNames = reg.ReadString("RPTNAMES");
    v.ManSec = reg.ReadString("MANSEC");
  }
  Text = SectionTemplateText(Product, v);
  return true;
}

std::string SectionTemplateText(TProduct Product, const TSectionTemplateValues& Values) {
  switch (Product) {
    case PROD_KX: return KestovaText(Values);
    case PROD_RJ: return KeyedText(Values, RJRptSectionKeys);
    case PROD_GQ: return KeyedText(Values, GQRptSectionKeys);
    default: return {};
  }
}

bool WriteSectionTemplateSettings(TProduct Product, const std::string& StagingDir) {
  std::string text;
  if (!BuildSectionTemplateSettings(Product, text)) return false;
  TBufWriteFile W(StagingDir + SectionTemplateFileName(Product));
  W.WriteStr(text);
  W.Close();
  return true;
}

}  // namespace zq
