#pragma once
// The codes of the parties: enumerations, reserved identifiers and the name tables of kinds,
// relations, tax statuses, share types and classes, trust classes and kinds and dispositions.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/ZQFnDecl.h"  // TSmallSet
#include "platform/ZQDateTime.h"

namespace zq {

// ---------------------------------------------------------------------------------------------
// Enumerations

enum TGender : std::uint8_t { MALE, FEMALE, UNISEX };
enum TPartyCitizenship : std::uint8_t { STAT_CIT_USCIT, STAT_CIT_USRES };

// Positions of the numbers of a participant's TaxVals text (the value of index n is token n + 1).
enum TTaxVals : std::uint8_t {
  TAX_UNUSEDRRSP, TAX_UNDEDRRSP, TAX_PASTPA, TAX_PASTEI, TAX_PAR, TAX_RRSPOVER, TAX_RETWDAUTO,
  TAX_ASSETWDAUTO, TAX_RETHOMESELL, TAX_TAXSTATUSYEAR, TAX_UNUSEDTFSA, TAX_UNDEDTFSA,
  TAX_TFSAOVERRIDE, TAX_LIABAUTOPD, TAX_EDUCATIONAUTOPD, TAX_REGDONCLALL, TAX_CULTDONCLALL,
  TAX_ECODONCLALL, TAX_LIABAUTOPDBD, TAX_SHRDONCLALL, TAX_OPTOASWDAUTO, TAX_OPTINCWDAUTO,
  TAX_OPTRRSPMELTDOWN, TAX_UNUSEDFHSA, TAX_UNDEDFHSA, TAX_RRIFOVERWITHDRAWAL
};
inline constexpr int kTaxValsCount = 26;

enum TInternationalTax : std::uint8_t {
  ITAX_Regular, ITAX_Interest, ITAX_Dividends, ITAX_CG, ITAX_CGInclusionRate, ITAX_CGTaxRate
};
inline constexpr int kInternationalTaxCount = 6;

enum TUIDLinkType : std::uint8_t { UIDLINK_Case, UIDLINK_Participant, UIDLINK_Item };

enum TShAgrPurType : std::uint8_t {
  SHAGR_NONE, SHAGR_OTHER, SHAGR_REDEEM, SHAGR_CRSPUR, SHAGR_BUY, SHAGR_SALE
};

enum TCorpFlag : std::uint8_t {
  CORPF_CCPC, CORPF_SBD, CORPF_ASSOC, CORPF_MORTG, CORPF_FAMFARM, CORPF_PSB, CORPF_CEI
};
using TCorpFlagSet = TSmallSet<TCorpFlag, std::uint8_t>;

enum TDivFreqType : std::uint8_t { FREG_ANN, FREG_Quart, FREG_Monthly };
enum TWindUpMethod : std::uint8_t { WD_None, WD_Sec84_2, WD_Sec88_2, WD_Sec88_1 };

enum TTrustClass : std::uint8_t { TRCLS_NONE, TRCLS_TESTAMENTARY, TRCLS_INTERVIVOSIRREVOCABLE };
enum TTrustType : std::uint8_t {
  TRTYPE_NONE, TRTYPE_SPOUSAL, TRTYPE_COMMONLAWPARTNER, TRTYPE_FAMILY, TRTYPE_DISABILITY,
  TRTYPE_CHARITABLE, TRTYPE_CHARITABLEREM, TRTYPE_LIFEINSURANCE, TRTYPE_JOINTSPOUSAL,
  TRTYPE_JOINTCOMMONLAWPARTNER, TRTYPE_ALTEREGO, TRTYPE_OTHER
};

enum TCrpShrType : std::uint8_t {
  SHRTYPE_NONE, SHRTYPE_COMMON, SHRTYPE_PREF, SHRTYPE_CPREF, SHRTYPE_RPREF, SHRTYPE_WARRANTS,
  SHRTYPE_RIGHTS, SHRTYPE_PARTINT, SHRTYPE_DEBT, SHRTYPE_SPECIAL
};
enum TCrpShrCls : std::uint8_t {
  SHRCLS_NONE, SHRCLS_A, SHRCLS_B, SHRCLS_C, SHRCLS_D, SHRCLS_E, SHRCLS_F, SHRCLS_G, SHRCLS_H,
  SHRCLS_I, SHRCLS_J, SHRCLS_K, SHRCLS_L, SHRCLS_M, SHRCLS_N, SHRCLS_O, SHRCLS_P, SHRCLS_Q,
  SHRCLS_R, SHRCLS_S, SHRCLS_T, SHRCLS_U, SHRCLS_V, SHRCLS_W, SHRCLS_X, SHRCLS_Y, SHRCLS_Z
};

enum TDspType : std::uint8_t {
  DSPNONE, DSPSELL, DSPDONATE, DSPTRANSTRUST, DSPTRANSCORP, DSPTRANSIND, DSPTRANSPRTSHP, DSPFREEZE,
  DSPDISTRIB, DSPDONDISTRIB, DSPGIVE, DSPCONVERS, DSPCONVERSTORENT, DSPGIVEBUSBUILD, DSPCHNGOWNER,
  DSPCRYSTALLIZE
};
inline constexpr int kDspTypeCount = 16;

// The trust kinds an inter vivos trust may take (TBenef::GetIVTrustTypes): the kind at position k
// of TrustKindNames (code 100 + k) is the element k + 4 of a 16-bit set.
enum TTrustKind : std::uint8_t {
  TRKIND_SPOUSAL = 4, TRKIND_COMMONLAWPARTNER, TRKIND_JOINTSPOUSAL, TRKIND_JOINTCOMMONLAWPARTNER,
  TRKIND_ALTEREGO, TRKIND_FAMILY, TRKIND_HENSON, TRKIND_CHARITABLE, TRKIND_CHARITABLEREM,
  TRKIND_OTHER
};
using TTrustKindSet = TSmallSet<TTrustKind, std::uint16_t>;
// The code (100 to 109) of a trust kind.
constexpr int TrustKindCode(TTrustKind kind) { return int(kind) - 4 + 100; }

// ---------------------------------------------------------------------------------------------
// Reserved identifiers and codes

inline constexpr std::int32_t PARTY_ID_NONPARTY = 1;
inline constexpr std::int32_t PARTY_ID_ESTATE = -2;
inline constexpr std::int32_t PARTY_ID_TEMP = -10;
inline constexpr std::int32_t PARTY_ID_CHARITY = -200;

// The colour-set slot of the charity.
inline constexpr std::uint8_t CHARITY_COLOR_SLOT = 19;

// ---------------------------------------------------------------------------------------------
// Name tables

// Kinds 1 to 3 (index kind - 1): name and two lists of allowed relation codes.
struct TPartyKindRec {
  std::string_view Name;
  std::string_view RelStatuses1;
  std::string_view RelStatuses2;
};
extern const std::array<TPartyKindRec, 3> PartyKinds;

// Relations 1 to 13 (index relation - 1): name and three lists of tax-status codes.
struct TRelStatusRec {
  std::string_view Name;
  std::string_view TaxStatuses1;
  std::string_view TaxStatuses2;
  std::string_view TaxStatuses3;
};
extern const std::array<TRelStatusRec, 13> RelStatuses;

// Tax statuses 1 to 12 (index code - 1).
extern const std::array<std::string_view, 12> TaxStatusNames;
extern const std::array<std::string_view, 3> GenderNames;
extern const std::array<std::string_view, 2> CitizenshipNames;
// By TInternationalTax: the display label and the account key (empty for the last two).
extern const std::array<std::string_view, kInternationalTaxCount> InternationalTaxLabels;
extern const std::array<std::string_view, kInternationalTaxCount> InternationalTaxAccounts;

// By TCrpShrType: name, short name and abbreviation.
extern const std::array<std::array<std::string_view, 3>, 10> ShareTypeNames;
extern const std::array<std::string_view, 27> ShareClassNames;
extern const std::array<std::string_view, 3> TrustClassNames;
extern const std::array<std::string_view, 12> TrustTypeNames;
// The trust kinds with codes 100 to 109, in code order.
extern const std::array<std::string_view, 10> TrustKindNames;
// The kind codes a trust class allows: name and comma list ("Testamentary", "Inter Vivos").
struct TTrustClassKindsRec {
  std::string_view ClassName;
  std::string_view Kinds;
};
extern const std::array<TTrustClassKindsRec, 2> TrustClassKinds;
extern const std::array<std::string_view, kDspTypeCount> DspTypeNames;

// The nine attitude groups' bounds (low, high) of the risk and attitude bands.
extern const std::array<std::array<double, 2>, 9> AttitudeGroupBounds;

// The caption of a relation code inside a secured name: "Person", "Child", "Grandchild",
// "Parent", "Grandparent", "Other Party", "Corp", "Trust", "JV", "Prtn"; empty for other codes.
std::string RelStatusCaption(int RelStatus);
// The code of a secured name: the digits (c div 10) + (c mod 10) of every character code of the
// trimmed Name, cut to 8 digits, as a number plus the whole day number of Birthday, in base 62.
std::string SecuredNameCode(std::string_view Name, TDateTime Birthday);

}  // namespace zq
