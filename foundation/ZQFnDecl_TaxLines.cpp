/*
 * Builds tax-form display lines from account codes and derives their printed texts. A code is a
 * form prefix, an "s" and a line number; the getters split it at the "s" to find the line number,
 * form number and form title, while labels are looked up by the whole code and then filled from
 * Params. New lines come from one helper that both LstAddTaxData overloads use, and they differ in
 * who owns the result. The split-income rate lookup stands apart and reads a constant table.
 */
#include "foundation/ZQFnDecl_TaxLines.h"

#include <utility>

#include "ZQFnDecl_TaxLines_Gen.h"
#include "foundation/QvUtils.h"
#include "platform/ZQFormat.h"

namespace zq {

TTaxData::TTaxData(std::string aCode, double aValue, TTaxStyleSet aStyle, double aValueC0,
                   std::string aTaxCode, double aValue2, double aValue3, bool aThreeColumnsLine)
    : Code(std::move(aCode)),
      TaxCode(std::move(aTaxCode)),
      Value(aValue),
      ValueC0(aValueC0),
      Style(aStyle),
      Value2(aValue2),
      Value3(aValue3),
      ThreeColumnsLine(aThreeColumnsLine) {}

namespace {

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  // An empty pattern would match at every position and the loop would not end.
  if (from.empty()) return;
  std::size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    // Steps past the inserted text, so a replacement that contains the pattern itself is not
    // expanded again.
    pos += to.size();
  }
}

}  // namespace

std::string TTaxData::GetLabelByCode(std::string_view aCode, const TStringList& Labels,
                                     std::string_view NoLabel) const {
  if (aCode.empty()) return std::string();
  std::string label = Labels.Values(aCode);
  // An empty text alone does not show whether the name is missing, so IndexOfName decides between
  // NoLabel and an intentionally empty label.
  if (label.empty() && Labels.IndexOfName(aCode) < 0) return std::string(NoLabel);
  // Placeholders count from 1 and Params from 0: "{$1} of {$2}" with "5" and "9" gives "5 of 9". A
  // placeholder numbered beyond Params stays in the label as it is.
  for (std::size_t n = 1; n <= Params.size(); ++n)
    ReplaceAll(label, "{$" + std::to_string(n) + "}", Params[n - 1]);
  return label;
}

std::string TTaxData::GetLabel(const TStringList& Labels, std::string_view NoLabel) const {
  return GetLabelByCode(Code, Labels, NoLabel);
}

std::string TTaxData::GetLabel2(const TStringList& Labels, std::string_view NoLabel) const {
  return GetLabelByCode(Code2, Labels, NoLabel);
}

std::string TTaxData::GetLineCode() const {
  // Lines of the US return whose printed number differs from the number in their code.
  if (Code == "C1040s39a1" || Code == "C1040s39a2") return "39a";
  if (Code == "C1040s44a") return "44";
  if (Code == "C1040s44b") return std::string();
  if (Code == "C1040s64b") return "b";
  // "C1040s7" splits into "C1040" and "7", and the second token is the result.
  return GetNthToken(Code, "s", 2);
}

std::string TTaxData::GetLineCode2() const {
  // The overrides in GetLineCode do not apply to Code2: "C1040s44a" gives "44a" here but "44"
  // there.
  if (!Code2.empty()) return GetNthToken(Code2, "s", 2);
  return GetLineCode();
}

std::string TTaxData::GetLineFormNo() const {
  const std::string f = GetNthToken(Code, "s", 1);
  if (f == "C1040") return "Form 1040";
  // The letter after the "C" names the schedule, so "CA" gives "SCHEDULE A". The main form must be
  // tested first, or "C1040" would come out as schedule 1; the size check guards f[1].
  if (f.size() >= 2) return std::string("SCHEDULE ") + f[1] + "\r" + "(Form 1040)";
  return std::string();
}

std::string TTaxData::GetLineFormName() const {
  const std::string f = GetNthToken(Code, "s", 1);
  if (f == "C1040") return "U.S.\tIndividual Income Tax Return";
  if (f == "C1") return "Additional Income and Adjustments to Income";
  if (f == "CA") return "Itemized Deductions";
  if (f == "C3") return "Additional Credits and Payments";
  if (f == "CC") return "Profit or Loss From Business (Sole Proprietorship)";
  if (f == "CF") return "Profit or Loss From Farming";
  return std::string();
}

// Fields are copied by name, so a field added to the class stays at its default in the clone until
// it is listed here.
std::unique_ptr<TTaxData> TTaxData::Clone() const {
  auto c = std::make_unique<TTaxData>(Code, Value, Style, ValueC0);
  c->TaxCode = TaxCode;
  c->Mask = Mask;
  c->AddText = AddText;
  c->SecName = SecName;
  c->CustDraw = CustDraw;
  c->Year = Year;
  c->PeopleID = PeopleID;
  c->Params = Params;
  return c;
}

namespace {

// The line of an account code, or null when it is not to be shown.
std::unique_ptr<TTaxData> MakeTaxDataLine(std::string_view Ac, bool ShowZero, TTaxStyleSet Style,
                                          double Value) {
  // The first character is replaced by "C", so "X1040s39a" gives code "C1040s39a". The empty check
  // is needed because substr(1) throws on an empty view.
  std::string rest(Ac.empty() ? std::string_view() : Ac.substr(1));
  const std::string code = "C" + rest;
  if (Ac.find('s') != std::string_view::npos) {
    const std::size_t p = rest.find('s');
    if (p != std::string::npos) rest.erase(0, p + 1);
  }
  // Line numbers with letters that the corporate return prints as they stand.
  static const char* const kLetteredLines[] = {"420ab", "440ga", "440p", "440z", "430a", "450a", "460a", "360a"};
  int number = 0;
  // A line number such as "39a" is neither an integer nor in the table, so TaxCode becomes empty
  // while Code keeps the full text. A code without "s" is tested whole.
  if (!TryStrToInt(rest, number)) {
    bool keep = false;
    for (const char* l : kLetteredLines)
      if (rest == l) keep = true;
    if (!keep) rest.clear();
  }
  if (Value == 0 && !ShowZero) return nullptr;
  auto line = std::make_unique<TTaxData>(code, Value, Style);
  line->TaxCode = rest;
  return line;
}

}  // namespace

TTaxData* TTaxData::LstAddTaxData(TTaxDataList& List, std::string_view Ac, bool ShowZero,
                                  TTaxStyleSet Style, double Value) {
  std::unique_ptr<TTaxData> line = MakeTaxDataLine(Ac, ShowZero, Style, Value);
  if (!line) return nullptr;
  List.push_back(std::move(line));
  // The pointer is borrowed. It survives growth of the list, because the vector moves the owning
  // pointers and not the lines, and ends when its entry is removed.
  return List.back().get();
}

std::unique_ptr<TTaxData> TTaxData::LstAddTaxData(std::nullptr_t, std::string_view Ac, bool ShowZero,
                                                  TTaxStyleSet Style, double Value) {
  return MakeTaxDataLine(Ac, ShowZero, Style, Value);
}

double GetT1206ProvRate(int Row, int Column, int Year) {
  // Rows count from 1 and columns from 0, so row 13 and column 5 are the last valid ones.
  if (Row < 1 || Row > 13 || Column < 0 || Column > 5) return 0;
  // 2018 reads the first table and 2019 the second.
  const auto& table = taxlinesdata::kT1206Rates[Year < 2019 ? 0 : 1];
  return table[static_cast<std::size_t>(Row - 1)][static_cast<std::size_t>(Column)];
}

}  // namespace zq
