// Account expressions, temporary accounts, account classification and account ordering.

// g++ 12 reports a false "may be used uninitialized" inside <regex>'s own compiler (a std::function
// member of its state machine) when it is optimised; the warning concerns the library header only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <string_view>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnEntries_Pattern.h"
#include "platform/ZQFormat.h"

namespace zq {

// Parses and applies account expressions: comma-separated items made of an optional operator
// character, an account ID and an optional value after ":". A decode step finds the expression for
// one account and fills a TItemAccRec with factors and flags, and ApplyAccKoefs then turns that
// record and an amount into the resulting value. Further functions classify account IDs by
// product, give accounts a sort key, and list the accounts below a main account. Temporary
// accounts carry a number after an "n" in their ID, take their settings from the numberless
// account, and are later removed by that number. InitEntries has to run before the shared patterns
// are used, and DoneEntries releases them.
std::unique_ptr<TAccPattern> AccPatternT67;
std::unique_ptr<TAccPattern> AccPatternT125;
std::unique_ptr<TAccPattern> AccPatternT67A;

namespace {

// The standard library's matcher follows each character of a repetition with one more level of
// recursion, so a long account text (the entries file allows 16 MB) would exhaust the stack; the
// polynomial matcher of the GNU library walks the text in a loop instead.
#if defined(__GLIBCXX__)
constexpr std::regex::flag_type kPatternFlags =
    std::regex::ECMAScript | std::regex_constants::__polynomial;
#else
constexpr std::regex::flag_type kPatternFlags = std::regex::ECMAScript;
#endif

}  // namespace

// Rethrows the library's regex_error as ERegularExpression with the pattern text in the message,
// so callers see which pattern was rejected.
TAccPattern CompileAccPattern(const std::string& RegExStr) {
  try {
    return TAccPattern(RegExStr, kPatternFlags);
  } catch (const std::regex_error& e) {
    throw ERegularExpression("Invalid account pattern \"" + RegExStr + "\": " + e.what());
  }
}

void InitEntries() {
  CurEntries = nullptr;
  QuickPlanOn = false;
  // "\w+" needs at least one character after the "s": "T6s12" matches, while "T6s" and "T67s1" do
  // not.
  AccPatternT67 = std::make_unique<TAccPattern>(CompileAccPattern(R"(^[TB][67]s\w+$)"));
  // Exactly four digits must follow the "s": "T125s1234" matches, "T125s123" does not.
  AccPatternT125 = std::make_unique<TAccPattern>(CompileAccPattern(R"(^[TB]125s\d{4}$)"));
  AccPatternT67A = std::make_unique<TAccPattern>(CompileAccPattern(R"(^[TB][67]As\w+$)"));
}

void DoneEntries() {
  AccPatternT67A.reset();
  AccPatternT125.reset();
  AccPatternT67.reset();
  CurEntries = nullptr;
  QuickPlanOn = false;
}

namespace {

bool IsAccOperator(char c) { return kAccOperators.find(c) != std::string_view::npos; }

// The ","-separated expressions of a list, as the token routines split it.
std::vector<std::string> SplitExpressions(std::string_view accounts) {
  std::vector<std::string> r;
  // ExtractToken takes each expression off the front of this copy, which is what ends the loop; an
  // empty list gives no expressions.
  std::string rest(accounts);
  while (!rest.empty()) r.push_back(ExtractToken(rest, ","));
  return r;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool OneOf(std::string_view s, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

bool IsNumberRunChar(char c) { return (c >= '0' && c <= '9') || c == '-'; }

// Each "_"-part that holds a lower-case "n" has the run of digits and "-" right after its first
// "n" replaced by Replacement (an empty Replacement removes the run; the "n" stays).
std::string ReplaceItemNumber(std::string_view text, std::string_view replacement) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('_', start);
    std::string_view part =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Only the first "n" of a part counts. With replacement "7", "I1_RPn12_5" becomes "I1_RPn7_5";
    // with an empty one it becomes "I1_RPn_5".
    const std::size_t n = part.find('n');
    if (n == std::string_view::npos) {
      out.append(part);
    } else {
      // The run may be empty, so a bare "Pn" with replacement "12" becomes "Pn12". Because "-"
      // belongs to the run, a negative number is replaced whole.
      std::size_t k = n + 1;
      while (k < part.size() && IsNumberRunChar(part[k])) ++k;
      out.append(part.substr(0, n + 1));
      out.append(replacement);
      out.append(part.substr(k));
    }
    // The test comes before the "_" is added, so the separators of the result are exactly those of
    // the text.
    if (end == std::string_view::npos) break;
    out += '_';
    start = end + 1;
  }
  return out;
}

// Halves to even, kept within the 32-bit range (a value out of range cannot name a property
// anyway; NaN names none).
std::int32_t RoundPropNum(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::nearbyint(v);
  // The limits are tested before the cast because converting a double outside the integer's range
  // is undefined in C++.
  if (r >= double(INT32_MAX)) return INT32_MAX;
  if (r <= double(INT32_MIN)) return INT32_MIN;
  return static_cast<std::int32_t>(r);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Expressions

std::string TEntries::ExtractAccount(std::string_view Expression) {
  // Text without a leading operator is returned whole, even if it holds a ":". With an operator,
  // "*TI_D:0.5" gives "TI_D".
  if (Expression.empty() || !IsAccOperator(Expression[0])) return std::string(Expression);
  std::string_view s = Expression.substr(1, 255);
  return std::string(s.substr(0, s.find(':')));
}

// Both sides are reduced to their bare account before comparing, and the first match is returned
// complete, with operator and value: "TI_D" in "TC_D,*TI_D:0.5" gives "*TI_D:0.5". An empty result
// means not found.
std::string TEntries::GetAccToken(std::string_view Account, std::string_view Accounts) {
  const std::string key = ExtractAccount(Account);
  for (const std::string& e : SplitExpressions(Accounts))
    if (ExtractAccount(e) == key) return e;
  return std::string();
}

// The empty account is refused first, since its key would equal that of an expression consisting
// of an operator alone.
bool TEntries::AccountIn(std::string_view Account, std::string_view Accounts) {
  return !Account.empty() && !GetAccToken(Account, Accounts).empty();
}

// The pattern is tested against the bare account, but the expressions that stay keep their
// operator and value. regex_search accepts a match anywhere in the ID unless the pattern is
// anchored.
std::string TEntries::RemoveAccounts(std::string_view Accounts, const TAccPattern& RegExpr) {
  std::string result;
  for (const std::string& e : SplitExpressions(Accounts))
    if (!std::regex_search(ExtractAccount(e), RegExpr)) AppendToken(result, ",", e);
  return result;
}

// Compiles the pattern on each call and throws ERegularExpression if it is invalid; callers that
// repeat a pattern can compile it once and use the other overload.
std::string TEntries::RemoveAccounts(std::string_view Accounts, const std::string& RegExStr) {
  return RemoveAccounts(Accounts, CompileAccPattern(RegExStr));
}

// Resets the fields it decodes, then uses the first expression for the account and ignores later
// ones. If none matches, AccID stays empty and rK stays 0, so ApplyAccKoefs turns an ordinary
// amount into 0. Rec.ItemAcc is left untouched.
void TEntries::DecodeAccKoefs(TProduct Prod, std::string_view Account, std::string_view Accounts,
                              TItemAccRec& Rec, double CGInclRate) {
  Rec.AccID.clear();
  Rec.UseOwner = Rec.UseSettlor = Rec.ValModified = Rec.FullYear = false;
  Rec.Positive = Rec.IgnorePayer = false;
  Rec.rA = Rec.rK = Rec.rV = 0;
  Rec.PropNum = 0;

  const std::string key = ExtractAccount(Account);
  if (key.empty()) return;
  for (const std::string& e : SplitExpressions(Accounts)) {
    if (ExtractAccount(e) != key) continue;
    Rec.AccID = key;
    Rec.rK = 1;
    // A first character that differs from the account's own is the operator. A plain expression
    // skips this block and keeps the factor 1, so the amount passes through unchanged.
    if (e[0] != key[0]) {
      const std::size_t colon = e.find(':');
      // Without a ":" the whole expression is taken as the value; as it is not a number, it then
      // reads as the default 0. The operators "^", "~" and "@" do not use the value.
      const std::string v = colon == std::string::npos ? e : e.substr(colon + 1, 255);
      const double value = v == "CGR" ? CGInclRate : StrToFloatDefDot(v, 0);
      switch (e[0]) {
        // "*" and "/" both multiply by the value, and "+" and "-" both add it; the difference is
        // Positive, which makes ApplyAccKoefs cut negative results to 0. For an amount of -100,
        // "*X:0.5" gives 0 and "/X:0.5" gives -50.
        case '*': Rec.rK = value; Rec.Positive = true; Rec.ValModified = true; break;
        case '/': Rec.rK = value; Rec.ValModified = true; break;
        case '+': Rec.rA = value; Rec.Positive = true; Rec.ValModified = true; break;
        case '-': Rec.rA = value; Rec.ValModified = true; break;
        // A fixed value of 0 is stored as 0.01 because ApplyAccKoefs reads rV == 0 as "no fixed
        // value".
        case '=': Rec.rV = value == 0 ? 0.01 : value; Rec.ValModified = true; break;
        case '#': Rec.PropNum = RoundPropNum(value); Rec.ValModified = true; break;
        case '^': Rec.UseOwner = true; break;
        case '~': Rec.IgnorePayer = true; Rec.ValModified = true; break;
        case '@': Rec.FullYear = true; break;
        default: break;
      }
    }
    if (Prod == PROD_GQ) Rec.UseSettlor = GetNthToken(e, "_", 1) == "SETTLOR";
    return;
  }
}

void TEntries::DecodeAccCGRateKoef(TItemAccRec& Rec, double CGInclRate) {
  // The search starts at the second character, so a text that merely begins with "CGR" does not
  // count.
  if (Rec.ItemAcc.find("CGR", 1) != std::string::npos) Rec.rK = CGInclRate;
}

// A fixed value wins over a property, and a property over the linear formula. For "+X:10" the
// factor is 1 and the addend 10, so an amount of 100 gives 110.
double TEntries::ApplyAccKoefs(const TItemAccRec& Rec, double Val, std::string_view props) {
  if (Rec.rV != 0) return Rec.rV;
  // PropNum counts the comma-separated props from 1; a missing or non-numeric one gives 0.
  if (Rec.PropNum != 0) return StrToFloatDefDot(GetNthToken(props, ",", Rec.PropNum), 0);
  const double r = Val * Rec.rK + Rec.rA;
  // Written as a negated comparison so that NaN, which fails every comparison, also becomes 0.
  if (Rec.Positive && !(r >= 0)) return 0;
  return r;
}

double TEntries::DecodeAccVal(TProduct Prod, std::string_view Account, std::string_view Accounts,
                              double Val, double CGInclRate) {
  TItemAccRec rec;
  DecodeAccKoefs(Prod, Account, Accounts, rec, CGInclRate);
  // This overload receives no property texts, so an expression that refers to a property yields 0.
  if (rec.PropNum != 0) return 0;
  return ApplyAccKoefs(rec, Val, "");
}

double TEntries::DecodeAccVal(TProduct Prod, std::string_view Account, std::string_view Accounts,
                              double Val, std::string_view props, double CGInclRate) {
  TItemAccRec rec;
  DecodeAccKoefs(Prod, Account, Accounts, rec, CGInclRate);
  return ApplyAccKoefs(rec, Val, props);
}

TItemAccRec TEntries::DecodeItemAcc(const std::string& ItemAcc, std::int32_t ItemID,
                                    const TStringList& aSpecProps, double CGInclRate) const {
  std::string acc = ItemAcc;
  const std::size_t tp = acc.find("TaxProc");
  if (tp != std::string::npos) {
    // The property is a percentage: 25 turns "*X:TaxProc" into "*X:0.25". Without a readable
    // property 100 is used, which gives the factor 1.
    const double p = StrToFloatDefDot(aSpecProps.Values("TaxProc"), 100) / 100;
    acc.replace(tp, 7, FloatToStrDot(p));
  }
  TItemAccRec rec;
  rec.ItemAcc = acc;
  rec.AccID = ExtractAccount(acc);
  if (rec.AccID.find('n') != std::string::npos) {
    const std::string id = IntToStr(ItemID);
    // The item number must go into both the expression and the ID, otherwise DecodeAccKoefs would
    // not find the account in the list.
    rec.ItemAcc = ReplaceItemNumber(rec.ItemAcc, id);
    rec.AccID = ReplaceItemNumber(rec.AccID, id);
  }
  const std::string list = rec.ItemAcc;
  // A copy is needed because DecodeAccKoefs clears Rec.AccID before it reads the account through
  // its view.
  const std::string account = rec.AccID;
  DecodeAccKoefs(FProduct, account, list, rec, CGInclRate);
  // Has to follow DecodeAccKoefs, which resets the flag; the year applies in full if either the
  // "@" operator or the product's account rule says so.
  if (!ItemAcc.empty()) rec.FullYear = rec.FullYear || FullYearAccount(FProduct, rec.AccID);
  return rec;
}

// ---------------------------------------------------------------------------------------------
// Classification

std::string TEntries::GetParentAcc(std::string_view Account) {
  std::string s(Account);
  ExtractLastToken(s, "_");
  return s;
}

// PROD_KX compares whole IDs, so a longer ID that merely starts with a listed one does not
// qualify. The other products handled here work mainly by prefix.
bool TEntries::FullYearAccount(TProduct Product, std::string_view AccID) {
  switch (Product) {
    case PROD_KX:
      return OneOf(AccID, {"TI1_GE", "TI1_GE_NOTEI", "TI1_NE", "TI_XX", "TI_D", "TI_D_G", "TI_D_L",
                           "TI_CG", "TI_INT", "TI_BA", "TI_PEN1", "TC_CH", "TC_M", "TC_MPQ",
                           "TC_HBTC", "TC_HSTC", "TC_MGHTC", "TC_CFA", "TC_FP", "TC_PP", "TD_TI",
                           "TD_NI", "TD_NI_I", "TD_NI_CHV", "TC_D", "TC_DS", "RNTEX", "APRINCEX",
                           "APRINCMORT", "BUSVH", "BUSVHCCA", "FULL2121", "NID_RPP", "TD_FEE",
                           "TC_OC", "OAS", "P130", "P101", "TI_UNPR", "EDUC", "TD_EI", "TD_EI220",
                           "TAMTs8", "TAMTs9", "TAMTs14", "P249"});
    case PROD_RJ:
    case PROD_KXUS:
      return StartsWith(AccID, "T") || StartsWith(AccID, "B");
    case PROD_GQ:
      return StartsWith(AccID, "T") || (StartsWith(AccID, "B") && !StartsWith(AccID, "BEN")) ||
             StartsWith(AccID, "CRDUSE") || StartsWith(AccID, "AV_") ||
             OneOf(AccID, {"ELIGD_P", "ORDIND_P", "CDAD_P", "BUSINC_P", "OTHINC_P", "CAP_P",
                           "CAPLGAIN_P", "QSB_P", "BUS_NET_INC"});
    default:
      return false;
  }
}

// TaxYearBasedOnDate is set on each call, whatever the result. An ID in its list also makes the
// function return true, which is how "CECCG" or "CG_CH" qualify without a matching prefix.
bool TEntries::GQTaxableAccount(std::string_view AccID, bool& TaxYearBasedOnDate) {
  TaxYearBasedOnDate = OneOf(AccID, {"CDAD_Ppr", "CECCG", "T1s5Pos", "T1s5Neg", "T11s12Pr",
                                     "AV_REGDON1", "TC_CH", "CG_CH", "TI_CGL", "CAPGAIN_P",
                                     "T1s7Pos"});
  return StartsWith(AccID, "T") || (StartsWith(AccID, "B") && !StartsWith(AccID, "BEN")) ||
         StartsWith(AccID, "CRDUSE") || StartsWith(AccID, "AV_") ||
         OneOf(AccID, {"BUSINC_P", "OTHINC_P", "RNT_TI", "RNT_NT", "ELIGD_P"}) ||
         TaxYearBasedOnDate;
}

bool TEntries::IsRentPropAcc(std::string_view sAccount) {
  // These are prefixes: "I1_RP" also covers longer IDs such as "I1_RP_NI", while the entries
  // ending in "_" require something from that point on.
  for (std::string_view p : {"I1_RP", "I1_RP_NI", "E1_RP_C_", "E1_RP_O_", "I1_CB_NI", "E1_CB_C_",
                             "E1_CB_O_", "I1_RS_NI", "E1_RS_C_", "E1_RS_O_"})
    if (StartsWith(sAccount, p)) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Ordering and sub-accounts

std::string TEntries::GetAccOrder(const std::string& AccID) const {
  // The account's own order comes first, then that of its direct parent, which also serves an ID
  // not in the list. The fallback of nines sorts after numeric keys of the same length.
  std::string r;
  const TAcc* a = lAcc.Find(AccID);
  if (a && !a->Order.empty()) {
    r = a->Order;
  } else if (const TAcc* p = lAcc.Find(GetParentAcc(AccID))) {
    r = p->Order;
  }
  return r.empty() ? std::string("99999999") : r;
}

void TEntries::SortByAccountsOrder(TStringList& ss, int AccPos, int OrdPos, char D) const {
  // The list is ordered by the order keys, not by its own texts.
  ss.SetSorted(false);
  const std::string d(1, D);
  for (int i = 0; i < ss.Count(); ++i) {
    std::string line = ss[i];
    const std::string acc = Trim(GetNthToken(line, d, AccPos));
    // The key becomes a "|" token of the line, so the plain text sort orders by it when OrdPos
    // puts it first; the second loop must delete the token at the same position.
    InsertNthToken(line, "|", GetAccOrder(acc), OrdPos);
    ss.SetString(i, line);
  }
  ss.Sort();
  for (int i = 0; i < ss.Count(); ++i) {
    std::string line = ss[i];
    DeleteNthToken(line, "|", OrdPos);
    ss.SetString(i, line);
  }
}

void TEntries::ListSubAccounts(std::string_view sAccounts, const std::string& sMainAccount,
                               std::vector<TAcc*>& lResult) const {
  std::string main = sMainAccount;
  // The closing "_" keeps "A1" from matching "A10_X" and leaves out the main account itself. An
  // empty main account matches every expression.
  if (!main.empty() && main.back() != '_') main += '_';
  for (const std::string& e : SplitExpressions(sAccounts)) {
    const std::string acc = ExtractAccount(e);
    if (!StartsWith(acc, main)) continue;
    // Results are appended to what lResult already holds, and the pointers still belong to lAcc.
    if (TAcc* a = lAcc.Find(acc)) lResult.push_back(a);
  }
}

void TEntries::ListSubAccountsAndNames(const std::string& sAccount, TStringList& lResult,
                                       bool aAddFirstLevelName) const {
  lResult.Clear();
  const std::string prefix = sAccount + "_";
  for (int i = 0; i < lAcc.Count(); ++i) {
    const TAcc* a = lAcc[i];
    if (OneOf(a->ID, {"A1_BA_945", "A1_BA_922", "L_PF_Pn", "I1_BA_945", "I1_BA_922",
                      "E1_IT_T1ATR", "E1_IT_T1MTR"}))
      continue;
    if (!sAccount.empty() && !StartsWith(a->ID, prefix)) continue;
    std::string name = a->Name1();
    // With the option on, an account below the first level gets its first part's name in front,
    // separated by a backslash, so the final sort keeps such accounts together.
    if (aAddFirstLevelName && CountTokens(a->ID, "_") > 1)
      name = GetAccName(GetNthToken(a->ID, "_", 1)) + "\\" + name;
    lResult.Add(name + "|" + a->ID);
  }
  lResult.Sort();
}

// ---------------------------------------------------------------------------------------------
// Temporary accounts

TAcc* TAccList::CreateTmpAccount(const std::string& ID, const std::string& Name) {
  // Removing the number gives the model account: "L_PF_Pn12" is looked up as "L_PF_Pn". Without a
  // model, only the ID and the names are set.
  const std::string pattern = ReplaceItemNumber(ID, "");
  const std::size_t lastSep = ID.rfind('_');
  const bool lastPart =
      ID.find('n', lastSep == std::string::npos ? 0 : lastSep + 1) != std::string::npos;
  const TAcc* pat = Find(pattern);
  auto a = std::make_unique<TAcc>();
  a->ID = ID;
  a->FName = Name;
  if (pat) {
    a->NextLvl = pat->NextLvl;
    a->Plus = pat->Plus;
    a->Minus = pat->Minus;
    a->Color = pat->Color;
    a->Chart = pat->Chart;
    a->SummChart = pat->SummChart;
    a->Multi = pat->Multi;
    // When the number sits in an earlier part, as in "A_n5_X", the model's name is kept in FName
    // and the given name goes to FName1 alone.
    if (!lastPart) a->FName = pat->Name();
  }
  a->FName1 = Name;
  TAcc* result = a.get();
  Add(std::move(a));
  return result;
}

void TAccList::ClearTmpAccounts() {
  // Runs backwards so that a deletion does not shift the accounts still to be visited.
  for (int i = Count() - 1; i >= 0; --i) {
    const std::string& id = Get(i)->ID;
    const std::size_t n = id.find('n');
    // Only an "n" followed by a digit or "-" marks a temporary account, so the model "L_PF_Pn"
    // survives while "L_PF_Pn12" goes. Only the first "n" of the ID is examined.
    if (n != std::string::npos && n + 1 < id.size() && IsNumberRunChar(id[n + 1])) Delete(i);
  }
}

}  // namespace zq
