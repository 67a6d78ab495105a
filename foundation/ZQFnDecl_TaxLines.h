#pragma once
// Tax-form display lines: a tax return or schedule is shown as a list of TTaxData lines, each with
// its code, its value and up to three further values, its style and the texts that label it. The
// engines create the lines while they fill a return; the labels come from a Name=Value list of tax
// labels. The unit also holds the provincial rates of the split-income form T1206.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "platform/ZQStrings.h"

namespace zq {

// Display flags of a line, in ordinal order.
enum TTaxStyleItem : std::uint8_t {
  TXS_BOLD, TXS_UL1, TXS_UL2, TXS_ULPREV1, TXS_ULPREV2, TXS_INDENT, TXS_RIGHT, TXS_CNTR, TXS_COL0,
  TXS_COL1, TXS_COL2, TXS_COL3, TXS_COL3COL1NIND, TXS_BOTL2, TXS_HDR
};
// One bit per ordinal, stored in 16 bits.
using TTaxStyleSet = TSmallSet<TTaxStyleItem, std::uint16_t>;

class TTaxData;
// A list of display lines that owns them.
using TTaxDataList = std::vector<std::unique_ptr<TTaxData>>;

class TTaxData : public TObject {
public:
  // Mask and Code2 empty, CustDraw and ABRow false, the other fields zero or empty.
  TTaxData(std::string aCode, double aValue, TTaxStyleSet aStyle, double aValueC0 = 0,
           std::string aTaxCode = std::string(), double aValue2 = 0, double aValue3 = 0,
           bool aThreeColumnsLine = false);

  std::string Code;      // form prefix, "s", line number (C1040s39a1)
  std::string Code2;     // a second code for a second label
  std::string TaxCode;   // the line number printed on the form
  double Value = 0;
  double ValueC0 = 0;    // value of column 0
  std::string Mask;      // display mask of the value
  TTaxStyleSet Style;
  std::vector<std::string> Params;  // values of the label's placeholders {$1}, {$2}, ...
  std::string AddText;
  std::string SecName;   // name of the form section
  std::int32_t SecNo = 0;
  bool CustDraw = false;
  bool ABRow = false;
  std::int32_t Year = 0;
  std::int32_t PeopleID = 0;
  double Value2 = 0;
  double Value3 = 0;
  bool ThreeColumnsLine = false;

  // The label of Code in Labels, its placeholders "{$n}" replaced by Params[n - 1]; the empty text
  // for an empty code; NoLabel when Labels have no value for the code (a name present with an empty
  // value still gives its empty label).
  std::string GetLabelByCode(std::string_view aCode, const TStringList& Labels,
                             std::string_view NoLabel) const;
  std::string GetLabel(const TStringList& Labels, std::string_view NoLabel) const;
  std::string GetLabel2(const TStringList& Labels, std::string_view NoLabel) const;

  // The line number of Code (its second "s"-token, with five US-return codes overridden); of Code2
  // when it is set.
  std::string GetLineCode() const;
  std::string GetLineCode2() const;
  // "Form 1040", or "SCHEDULE x" CR "(Form 1040)" for a schedule prefix; the form's title.
  std::string GetLineFormNo() const;
  std::string GetLineFormName() const;
  std::string GetSecName() const { return SecName; }

  // A new line with Code, Value, Style, ValueC0, TaxCode, Mask, AddText, SecName, CustDraw, Year,
  // PeopleID and Params of this one; the other fields keep their defaults.
  std::unique_ptr<TTaxData> Clone() const;

  // A line for the account code Ac: Code "C" + Ac without its first character, TaxCode its line
  // number (the part after the first "s"; kept only when it is a whole number or one of the
  // lettered corporate lines). Created when Value is not 0 or ShowZero is set: appended to List,
  // which owns it, and returned; otherwise nothing is created and the result is null.
  static TTaxData* LstAddTaxData(TTaxDataList& List, std::string_view Ac, bool ShowZero,
                                 TTaxStyleSet Style, double Value);
  // The same without a list: the caller owns the new line.
  static std::unique_ptr<TTaxData> LstAddTaxData(std::nullptr_t, std::string_view Ac, bool ShowZero,
                                                 TTaxStyleSet Style, double Value);
};

// A split-income rate: Row 1 to 13 (the provinces in the order of the provinces table, 1 Alberta),
// Column 0 to 5; from the table of the years up to 2018 when Year is before 2019, else from the
// table of the years from 2019. 0 outside those rows and columns.
double GetT1206ProvRate(int Row, int Column, int Year);

}  // namespace zq
