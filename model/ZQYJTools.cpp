/*
 * Keeps a list of presentation tags and two tables of report tag rows in memory, turns single tags
 * into delimited text and back, and assembles a report settings string from registry values, logo
 * bitmaps and plan titles. InitPresentationTags fills one shared state object, g, from the
 * constant tables; the list accessors throw until it has run, and again after
 * FreePresentationTags. Tag text passes through TTag::GetAsString and SetAsString, which must
 * agree field by field. BuildPresentationReportSettings stands apart from that state: it reads the
 * registry and the logo folder directly, so it does not depend on the init call.
 */
#include "model/ZQYJTools.h"

#include <algorithm>

#include "foundation/QvUtils.h"
#include "platform/ZQCipher.h"
#include "platform/ZQException.h"
#include "platform/ZQFiles.h"
#include "platform/ZQFormat.h"
#include "platform/ZQRegistry.h"
#include "platform/ZQShellFolders.h"
#include "platform/ZQText.h"

namespace zq {

using namespace zq::literals;

namespace {

// Separates the fields of a saved tag and of the default presentation properties. Nothing escapes
// it, so text stored in a field must not contain character 1, or the fields after it would shift
// by one.
constexpr std::string_view TAG_SEP = "\x01";

// One row of the report tag tables as it is written in the source.
struct TRptTagRow {
  // The views point at string literals, which lets the tables be constexpr. AddRows makes owning
  // std::string copies, so the lists do not depend on these views.
  std::string_view ID;
  std::string_view Name;
  TProduct Product;
  // Rows are filled by position, so the order of these eight flags is the order of the true/false
  // columns in both tables. Moving a flag here changes the meaning of each row without a compile
  // error.
  bool IsHeader, ShowParties, ShowDlr, ShowYears, ListChildren, ListJoint, YearsRange, ShowPersent;
};

// The report tag groups: every flag false, product PROD_KX.
constexpr TRptTagRow kRptTagGroups[] = {
    {"GR_4", "", PROD_KX, false, false, false, false, false, false, false, false},
    {"GR_440", "", PROD_KX, false, false, false, false, false, false, false, false},
    {"GR_424", "", PROD_KX, false, false, false, false, false, false, false, false},
    {"GR_411", "", PROD_KX, false, false, false, false, false, false, false, false},
    {"GR_13", "Creating Wealth", PROD_KX, false, false, false, false, false, false, false, false},
    {"GR_15", "Conserving Wealth", PROD_KX, false, false, false, false, false, false, false, false},
    {"GR_418", "", PROD_KX, false, false, false, false, false, false, false, false},
    {"GR_435", "", PROD_KX, false, false, false, false, false, false, false, false},
    {"GR_441", "", PROD_KX, false, false, false, false, false, false, false, false},
    {"GR_442", "", PROD_KX, false, false, false, false, false, false, false, false},
    {"GR_443", "", PROD_KX, false, false, false, false, false, false, false, false},
};

// The report tag settings, 198 rows: ID, name, product, then IsHeader, ShowParties, ShowDlr,
// ShowYears, ListChildren, ListJoint, YearsRange, ShowPersent. Rows 15 and 16 share the ID 7;
// names keep their leading blanks.
constexpr TRptTagRow kRptTagSettings[] = {
    {"5", "", PROD_KX, true, false, false, false, false, false, false, false},  // 1
    {"406", "", PROD_KX, false, false, false, false, false, false, false, false},  // 2
    {"194", "", PROD_KX, true, false, false, false, false, false, false, false},  // 3
    {"195", "", PROD_KX, false, false, false, false, false, false, false, false},  // 4
    {"196", "", PROD_KX, false, false, false, false, false, false, false, false},  // 5
    {"197", "", PROD_KX, false, false, false, false, false, false, false, false},  // 6
    {"198", "", PROD_KX, false, false, false, false, false, false, false, false},  // 7
    {"402", "", PROD_KX, false, true, false, false, false, false, false, false},  // 8
    {"6", "", PROD_KX, true, false, false, false, false, false, false, false},  // 9
    {"64", "", PROD_KX, false, false, false, false, false, false, false, false},  // 10
    {"65", "", PROD_KX, false, false, false, false, false, false, false, false},  // 11
    {"409", "", PROD_KX, false, false, false, false, false, false, false, false},  // 12
    {"66", "", PROD_KX, false, false, false, false, false, false, false, false},  // 13
    {"67_1", "  Assets Target Values", PROD_KX, false, true, false, false, false, false, false, false},  // 14
    {"7", "", PROD_KX, true, false, false, false, false, false, false, false},  // 15
    {"7", "", PROD_KX, false, false, false, false, false, false, false, false},  // 16
    {"8", "", PROD_KX, true, false, false, false, false, false, false, false},  // 17
    {"75", "", PROD_KX, false, false, false, false, false, false, false, false},  // 18
    {"92", "", PROD_KX, false, false, false, false, false, false, false, false},  // 19
    {"448", "RA / REA Goals", PROD_KX, false, false, false, false, false, false, false, false},  // 20
    {"9", "", PROD_KX, true, false, false, false, false, false, false, false},  // 21
    {"71", "", PROD_KX, false, false, false, false, false, false, false, false},  // 22
    {"71_1", "Assets Pie Graph / Table", PROD_KX, false, true, false, false, false, true, false, false},  // 23
    {"71_2", "Liabilities Pie Graph / Table", PROD_KX, false, true, false, false, false, true, false, false},  // 24
    {"68", "", PROD_KX, false, false, false, false, false, false, false, false},  // 25
    {"68_1", "Y.E. Assets Pie Graph / Table", PROD_KX, false, true, false, false, false, false, false, false},  // 26
    {"68_2", "Y.E. Liabilities Pie Graph / Table", PROD_KX, false, true, false, false, false, false, false, false},  // 27
    {"15", "Income Taxes", PROD_KX, true, true, false, true, false, false, false, false},  // 28
    {"17", "  T1 Income Tax Return", PROD_KX, false, true, false, true, false, false, false, false},  // 29
    {"438", "", PROD_KX, false, false, false, false, false, false, false, false},  // 30
    {"447", "", PROD_KX, false, false, false, false, false, false, false, false},  // 31
    {"446", "", PROD_KX, false, false, false, false, false, false, false, false},  // 32
    {"454", "", PROD_KX, false, false, false, false, false, false, false, false},  // 33
    {"459_1", "Tax Bracket Optimization", PROD_KX, false, false, false, false, false, false, false, false},  // 34
    {"459_2", "Tax Bracket Optimization Withdrawals Table", PROD_KX, false, true, false, false, false, false, false, false},  // 35
    {"439", "", PROD_KX, false, false, false, false, false, false, false, false},  // 36
    {"473", "", PROD_KX, false, false, false, false, false, false, false, false},  // 37
    {"169", "  Tax Rate Table", PROD_KX, false, true, false, true, false, false, true, false},  // 38
    {"169_1", "  Tax Rate Graph", PROD_KX, false, true, false, true, false, false, true, false},  // 39
    {"186", "", PROD_KX, false, true, false, true, false, false, true, false},  // 40
    {"189", "", PROD_KX, false, true, false, true, false, false, true, false},  // 41
    {"22", "", PROD_KX, true, true, false, false, false, false, false, false},  // 42
    {"14", "Cash Sources (Income Plan)", PROD_KX, false, true, false, false, false, true, false, false},  // 43
    {"14_1", "Cash Sources Pie Graph / Table", PROD_KX, false, true, false, false, false, true, false, false},  // 44
    {"14_1_2", "Cash Sources Second Year Pie Graph / Table", PROD_KX, false, true, false, false, false, true, false, false},  // 45
    {"24", "", PROD_KX, false, true, false, false, true, false, false, false},  // 46
    {"419", "", PROD_KX, false, true, false, false, true, false, false, false},  // 47
    {"16", "Cash Uses (Spending Plan)", PROD_KX, false, true, false, false, false, true, false, false},  // 48
    {"16_1", "Cash Uses Pie Graph / Table", PROD_KX, false, true, false, false, false, true, false, false},  // 49
    {"16_1_2", "Cash Uses Secon Year Pie Graph / Table", PROD_KX, false, true, false, false, false, true, false, false},  // 50
    {"412", "", PROD_KX, false, false, false, false, false, false, false, false},  // 51
    {"25", "Asset Sales and Purchases Table", PROD_KX, false, false, true, false, true, false, false, false},  // 52
    {"27", "  Retirement OAS / GIS Payments", PROD_KX, false, true, false, false, false, false, false, false},  // 53
    {"27_1", "  Retirement CPP / QPP Payments", PROD_KX, false, true, false, false, false, false, false, false},  // 54
    {"415", "", PROD_KX, false, false, false, false, false, false, false, false},  // 55
    {"29", "", PROD_KX, true, true, false, false, false, false, false, false},  // 56
    {"190", "  Risk Tolerance Table", PROD_KX, false, true, false, false, false, false, false, false},  // 57
    {"190_1", "  Risk Tolerance Gauge", PROD_KX, false, true, false, false, false, false, false, false},  // 58
    {"29_1", "  Management Fees Table", PROD_KX, false, true, false, false, false, false, false, false},  // 59
    {"29_2", "  Return Assumptions Table", PROD_KX, false, true, false, false, false, false, false, false},  // 60
    {"29_3", "  Risk / Return Graph", PROD_KX, false, true, false, false, false, false, false, false},  // 61
    {"29_4", "  Geography Table / Graph", PROD_KX, false, true, false, false, false, false, false, false},  // 62
    {"29_5", "  Sector Table / Graph", PROD_KX, false, true, false, false, false, false, false, false},  // 63
    {"29_1_1", "  Management Fees Table (KX, RJ, GQ)", PROD_KX, false, true, false, false, false, false, false, false},  // 64
    {"29_2_1", "  Return Assumptions Table (KX, RJ, GQ)", PROD_KX, false, true, false, false, false, true, false, false},  // 65
    {"29_3_1", "  Risk / Return Graph (KX, RJ, GQ)", PROD_KX, false, true, false, false, false, true, false, false},  // 66
    {"29_4_1", "  Geography Table / Graph (KX, RJ, GQ)", PROD_KX, false, true, false, false, false, false, false, false},  // 67
    {"29_5_1", "  Sector Table / Graph (KX, RJ, GQ)", PROD_KX, false, true, false, false, false, false, false, false},  // 68
    {"29_6", "  MC Current Graph", PROD_KX, false, true, false, false, false, true, false, false},  // 69
    {"29_7", "  MC Proposed Graph", PROD_KX, false, true, false, false, false, true, false, false},  // 70
    {"29_8", "  MC Probability of Success Graph", PROD_KX, false, true, false, false, false, true, false, false},  // 71
    {"29_9", "  MC Probability of Success Table", PROD_KX, false, true, false, false, false, true, false, false},  // 72
    {"84_1", "Private Companies", PROD_KX, true, true, false, false, false, false, false, false},  // 73
    {"84", "", PROD_KX, false, true, false, false, false, false, false, false},  // 74
    {"89", "Trusts", PROD_KX, true, true, false, false, false, false, false, false},  // 75
    {"90", "", PROD_KX, false, true, false, false, false, false, false, false},  // 76
    {"91", "", PROD_KX, false, true, false, false, false, false, false, false},  // 77
    {"455", "", PROD_KX, false, true, false, false, false, false, false, false},  // 78
    {"435", "", PROD_KX, true, true, false, false, false, false, false, false},  // 79
    {"129", "  Retirement Stacked Bar Graph", PROD_KX, false, false, true, false, false, false, false, false},  // 80
    {"130", "  Retirement Table", PROD_KX, false, false, true, true, false, false, true, false},  // 81
    {"35", "  Retirement Sources and Uses Table", PROD_KX, false, true, true, true, false, true, true, false},  // 82
    {"32", "", PROD_KX, true, true, false, true, false, false, false, false},  // 83
    {"99", "  Net Cash Flow Table", PROD_KX, false, false, true, false, false, false, true, false},  // 84
    {"67", "  Cash Sources and Uses Summary", PROD_KX, false, true, false, false, false, false, false, false},  // 85
    {"185", "  OAS / GIS Table", PROD_KX, false, true, false, true, false, false, true, false},  // 86
    {"185_1", "  CPP / QPP Table", PROD_KX, false, true, false, true, false, false, true, false},  // 87
    {"36", "", PROD_KX, true, true, false, true, false, false, false, false},  // 88
    {"102", "  Net Worth Forecast Table", PROD_KX, false, false, true, false, false, false, true, false},  // 89
    {"38", "", PROD_KX, true, true, false, true, false, false, false, false},  // 90
    {"109", "  Income Assets Forecast Table", PROD_KX, false, false, true, false, false, false, true, false},  // 91
    {"18", "", PROD_KX, true, true, false, false, false, false, false, false},  // 92
    {"19", "  Will: Asset Beneficiaries", PROD_KX, false, true, false, false, false, false, false, false},  // 93
    {"19_1", "  Will: Dollar and Percent Beneficiaries", PROD_KX, false, true, false, false, false, false, false, false},  // 94
    {"20", "  Other Beneficiary Designations: Asset Beneficiaries", PROD_KX, false, true, false, false, false, false, false, false},  // 95
    {"20_1", "  Other Beneficiary Designations: Life Insurance Beneficiaries", PROD_KX, false, true, false, false, false, false, false, false},  // 96
    {"43", "", PROD_KX, true, true, false, false, false, false, false, false},  // 97
    {"44", "", PROD_KX, false, true, false, false, false, false, false, true},  // 98
    {"78", "", PROD_KX, false, true, false, false, false, true, false, false},  // 99
    {"146", "", PROD_KX, false, true, false, false, false, false, false, false},  // 100
    {"471", "Estate Comparison", PROD_KX, false, true, false, false, false, false, false, false},  // 101
    {"40", "", PROD_KX, true, true, false, false, false, false, false, false},  // 102
    {"41", "", PROD_KX, false, true, false, false, false, true, false, false},  // 103
    {"147", "", PROD_KX, false, true, false, false, false, false, false, false},  // 104
    {"42", "", PROD_KX, false, true, false, false, false, true, false, false},  // 105
    {"131", "", PROD_KX, false, true, false, false, false, true, false, false},  // 106
    {"132", "", PROD_KX, false, true, false, false, false, true, false, false},  // 107
    {"170", "", PROD_KX, true, false, false, false, false, false, false, false},  // 108
    {"171", "", PROD_KX, false, false, false, false, false, false, false, false},  // 109
    {"172", "", PROD_KX, false, false, false, false, false, false, false, false},  // 110
    {"173", "", PROD_KX, false, false, false, false, false, false, false, false},  // 111
    {"174", "", PROD_KX, false, false, false, false, false, false, false, false},  // 112
    {"175", "", PROD_KX, false, false, false, false, false, false, false, false},  // 113
    {"176", "", PROD_KX, false, false, false, false, false, false, false, false},  // 114
    {"46", "", PROD_KX, true, false, false, false, false, false, false, false},  // 115
    {"449", "  Annual Net Cash Flow (All Years)", PROD_KX, false, false, true, false, false, false, false, false},  // 116
    {"450", "  Income Assets (All Years)", PROD_KX, false, false, true, false, false, false, false, false},  // 117
    {"451", "  Net Worth (All Years)", PROD_KX, false, false, true, false, false, false, false, false},  // 118
    {"453", "", PROD_KX, false, true, false, false, false, false, false, false},  // 119
    {"600", "Custom Client Tables", PROD_KX, true, false, false, false, false, false, false, false},  // 120
    {"601", "Income", PROD_KX, false, true, false, false, false, false, false, false},  // 121
    {"616", "Cash Uses", PROD_KX, false, true, false, false, false, true, false, false},  // 122
    {"602", "Total Family Income & Expenses", PROD_KX, false, false, false, false, false, false, false, false},  // 123
    {"637", "Income, Expenses, and Taxes Summary", PROD_KX, false, true, false, false, false, true, false, false},  // 124
    {"606", "Investment Activity", PROD_KX, false, false, false, false, false, false, false, false},  // 125
    {"603", "Net Worth", PROD_KX, false, true, false, false, false, true, false, false},  // 126
    {"604", "Net Worth Estate", PROD_KX, false, true, false, false, false, true, false, false},  // 127
    {"638", "Net Worth Estate (Detailed)", PROD_KX, false, true, false, false, false, true, false, false},  // 128
    {"607", "Compare", PROD_KX, false, false, false, false, false, false, false, false},  // 129
    {"609", "Personal Information", PROD_KX, false, false, false, false, false, false, false, false},  // 130
    {"610", "Taxable Income", PROD_KX, false, false, false, false, false, false, false, false},  // 131
    {"611", "Portfolio Details", PROD_KX, false, false, false, false, false, false, false, false},  // 132
    {"613", "Portfolio Cashflow", PROD_KX, false, false, false, false, false, false, false, false},  // 133
    {"614", "Insurance Details", PROD_KX, false, false, false, false, false, false, false, false},  // 134
    {"612", "Retirement Snapshot", PROD_KX, false, true, false, false, false, true, false, false},  // 135
    {"618", "Client Information", PROD_KX, false, true, false, false, false, true, false, false},  // 136
    {"619", "CPP & OAS", PROD_KX, false, true, false, false, false, true, false, false},  // 137
    {"620", "Retirement Assets", PROD_KX, false, true, false, false, false, true, false, false},  // 138
    {"633", "Insurance Strategies – Life + DB + CSV"_cp, PROD_KX, false, true, false, false, false, true, false, false},  // 139
    {"622", "Insurance Strategies - Life", PROD_KX, false, true, false, false, false, true, false, false},  // 140
    {"626", "Insurance Strategies - CI", PROD_KX, false, true, false, false, false, true, false, false},  // 141
    {"627", "Insurance Strategies - DI", PROD_KX, false, true, false, false, false, true, false, false},  // 142
    {"628", "Insurance Strategies - LTC", PROD_KX, false, true, false, false, false, true, false, false},  // 143
    {"623", "Retirement Income", PROD_KX, false, true, false, false, false, true, false, false},  // 144
    {"624", "Retirement Forecast Results", PROD_KX, false, true, false, false, false, true, false, false},  // 145
    {"631", "Savings Strategies", PROD_KX, false, false, false, false, false, false, false, false},  // 146
    {"632", "Joint Retirement Income Assets – The Next Five Years"_cp, PROD_KX, false, false, false, false, false, false, false, false},  // 147
    {"625", "Cash Flow Sources – First Five Years of Retirement"_cp, PROD_KX, false, true, false, false, false, true, false, false},  // 148
    {"629", "Projected Net Worth", PROD_KX, false, false, true, false, false, false, false, false},  // 149
    {"635", "Retirement Sources and Uses Table", PROD_KX, false, true, true, true, false, true, true, false},  // 150
    {"630", "Estate Analysis", PROD_KX, false, true, false, false, false, true, false, false},  // 151
    {"617", "Projected Cash Flow", PROD_KX, false, false, false, false, false, false, false, false},  // 152
    {"634", "Projected Net Worth", PROD_KX, false, false, false, false, false, false, false, false},  // 153
    {"CORP", "", PROD_RJ, false, true, false, false, false, false, false, false},  // 154
    {"NW_STM_BC", "", PROD_RJ, false, true, false, false, false, false, false, false},  // 155
    {"NW_A_1", "Assets Pie Graph / Table", PROD_RJ, false, true, false, false, false, false, false, false},  // 156
    {"NW_L_1", "Liabilities Pie Graph / Table", PROD_RJ, false, true, false, false, false, false, false, false},  // 157
    {"NW_STM_YEBC", "", PROD_RJ, false, true, false, true, false, false, false, false},  // 158
    {"NW_A", "Y.E. Assets Pie Graph / Table", PROD_RJ, false, true, false, true, false, false, false, false},  // 159
    {"NW_L", "Y.E. Liabilities Pie Graph / Table", PROD_RJ, false, true, false, true, false, false, false, false},  // 160
    {"SRC_TBL", "", PROD_RJ, false, true, false, false, false, false, false, false},  // 161
    {"SRC_TBL_PIE", "Cash Sources Pie Graph / Table", PROD_RJ, false, true, false, false, false, false, false, false},  // 162
    {"SRC_TBL_PIE2", "Cash Sources Second Year Pie Graph / Table", PROD_RJ, false, true, false, false, false, false, false, false},  // 163
    {"USE_TBL", "", PROD_RJ, false, true, false, false, false, false, false, false},  // 164
    {"USE_TBL_PIE", "Cash Uses Pie Graph / Table", PROD_RJ, false, true, false, false, false, false, false, false},  // 165
    {"USE_TBL_PIE2", "Cash Uses Second Year Pie Graph / Table", PROD_RJ, false, true, false, false, false, false, false, false},  // 166
    {"USE_TAX", "T2 Income Tax Return", PROD_RJ, false, true, false, true, false, false, false, false},  // 167
    {"USE_CGL", "", PROD_RJ, false, true, false, true, false, false, true, false},  // 168
    {"TACT_DIV_1", "  Total Dividends Declared", PROD_RJ, false, true, false, false, false, false, false, false},  // 169
    {"TACT_DIV_2", "  Dividends Cash Payments", PROD_RJ, false, true, false, false, false, false, false, false},  // 170
    {"TACT_DIV_3", "  Promissory Note Cash Payments", PROD_RJ, false, true, false, false, false, false, false, false},  // 171
    {"600", "Custom Client Tables", PROD_RJ, true, false, false, false, false, false, false, false},  // 172
    {"605", "Corporate Projections", PROD_RJ, false, true, false, false, false, false, false, false},  // 173
    {"608", "RDTOH & CDA Account", PROD_RJ, false, true, false, false, false, false, false, false},  // 174
    {"615", "Corporate Details", PROD_RJ, false, false, false, false, false, false, false, false},  // 175
    {"621", "Corporate Assets", PROD_RJ, false, false, false, false, false, true, false, false},  // 176
    {"636", "Corporate Savings Strategy", PROD_RJ, false, false, false, false, false, true, false, false},  // 177
    {"CORP", "", PROD_GQ, false, true, false, false, false, false, false, false},  // 178
    {"CORP_IBEN", "Income Beneficiaries", PROD_GQ, false, true, false, false, false, false, false, false},  // 179
    {"CORP_CBEN", "Capital Beneficiaries", PROD_GQ, false, true, false, false, false, false, false, false},  // 180
    {"NW_STM_BC", "", PROD_GQ, false, true, false, false, false, false, false, false},  // 181
    {"NW_A_1", "Properties Pie Graph / Table", PROD_GQ, false, true, false, false, false, false, false, false},  // 182
    {"NW_L_1", "Liabilities Pie Graph / Table", PROD_GQ, false, true, false, false, false, false, false, false},  // 183
    {"NW_STM_YEBC", "", PROD_GQ, false, true, false, true, false, false, false, false},  // 184
    {"NW_A", "Y.E. Properties Pie Graph / Table", PROD_GQ, false, true, false, true, false, false, false, false},  // 185
    {"NW_L", "Y.E. Liabilities Pie Graph / Table", PROD_GQ, false, true, false, true, false, false, false, false},  // 186
    {"SRC_TBL", "", PROD_GQ, false, true, false, false, false, false, false, false},  // 187
    {"SRC_TBL_PIE", "Cash Sources Pie Graph / Table", PROD_GQ, false, true, false, false, false, false, false, false},  // 188
    {"SRC_TBL_PIE2", "Cash Sources Second Year Pie Graph / Table", PROD_GQ, false, true, false, false, false, false, false, false},  // 189
    {"USE_TBL", "", PROD_GQ, false, true, false, false, false, false, false, false},  // 190
    {"USE_TBL_PIE", "Cash Uses Pie Graph / Table", PROD_GQ, false, true, false, false, false, false, false, false},  // 191
    {"USE_TBL_PIE2", "Cash Uses Second Year Pie Graph / Table", PROD_GQ, false, true, false, false, false, false, false, false},  // 192
    {"USE_TAX", "T3 Income Tax Return", PROD_GQ, false, true, false, true, false, false, false, false},  // 193
    {"USE_CGL", "", PROD_GQ, false, true, false, true, false, false, true, false},  // 194
    {"TACT_IDIV_1", "Income Distributions: Cash Payments", PROD_GQ, false, true, false, false, false, false, false, false},  // 195
    {"TACT_IDIV_2", "Income Distributions: Promissory Note Cash Payments", PROD_GQ, false, true, false, false, false, false, false, false},  // 196
    {"TACT_CDIV_1", "Capital Distributions: Cash Payments", PROD_GQ, false, true, false, false, false, false, false, false},  // 197
    {"TACT_CDIV_2", "Capital Promissory Note Cash Payments", PROD_GQ, false, true, false, false, false, false, false, false},  // 198
};
// Catches a row lost or doubled while editing the table. An ID alone does not identify a row:
// NW_A_1 is listed for PROD_RJ as an assets graph and for PROD_GQ as a properties graph, and ID 7
// occurs twice even within PROD_KX, once as a header and once not.
static_assert(sizeof(kRptTagSettings) / sizeof(kRptTagSettings[0]) == 198);

// Everything that InitPresentationTags sets up and FreePresentationTags tears down. The three
// pointers double as the started flag: null means the unit is not running.
struct TUnitState {
  std::unique_ptr<TTagsList> Tags;
  std::unique_ptr<TRptTagList> Groups;
  std::unique_ptr<TRptTagList> Settings;
  // Indexed in the order of the local array in InitPresentationTags, which differs from the order
  // of LogoNames. Index 0 is the LogoTop path here but "LogoVert" there, so the two arrays must
  // not be walked with one index.
  std::array<std::string, LOGO_COUNT> LogoFiles;
  std::string TmpLogo;
  std::int32_t TagsDate = 0;
  std::string TextTotal, TextMainAccount, TextAllSubseries;
};
// The single instance behind the accessor functions. Its lists are created on demand by
// InitPresentationTags and not during static initialization, so code that runs before that call
// finds null pointers.
TUnitState g;

// Turns an owned list into a reference and makes use before init or after shutdown an exception
// instead of a null dereference. The reference stays valid only until the list is freed or
// InitPresentationTags replaces it.
template <typename T>
T& Started(const std::unique_ptr<T>& p) {
  if (!p) throw Exception("The presentation tags unit is not started");
  return *p;
}

// Copies constant rows into heap objects owned by the list, keeping table order, so row n of the
// table ends up at index n - 1 when the list starts empty. It appends and does not clear first.
void AddRows(TRptTagList& list, const TRptTagRow* rows, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const TRptTagRow& r = rows[i];
    // The constructor takes IsHeader before Product, while the table row holds Product before
    // IsHeader. The flags that follow are all bool, so two of them swapped here would still
    // compile; check the order against the constructor when adding one.
    list.Add(std::make_unique<TRptTagSetting>(std::string(r.ID), std::string(r.Name), r.IsHeader,
                                              r.Product, r.ShowParties, r.ShowDlr, r.ShowYears,
                                              r.ListChildren, r.ListJoint, r.YearsRange,
                                              r.ShowPersent));
  }
}

// Writes a flag in the form SetAsString reads back, where a nonzero number means true.
std::string FlagText(bool b) { return b ? "1" : "0"; }

}  // namespace

// The order here fixes the order of the logo sections in BuildPresentationReportSettings, which
// also uses these names as file names by adding ".bmp". A renamed entry therefore looks for a
// different file.
const std::array<const char*, LOGO_COUNT> LogoNames = {
    "LogoVert", "Logo1", "Logo2", "LogoHeader", "LogoFooter", "LogoTop", "LogoTopRJ", "LogoTopGQ"};

// IDs for which TTag::AllowExcel answers true. They are compared as whole strings, so "601"
// matches but "6010" or " 601" would not. The array size is fixed at 15; adding an ID means
// raising it here and in any declaration.
const std::array<const char*, 15> ExcelTagIDs = {"601", "602", "603", "604", "638",
                                                  "605", "606", "607", "608", "171",
                                                  "172", "173", "174", "175", "176"};

// ---------------------------------------------------------------------------------------------
// Tags

std::string TTag::GetAsString() const {
  // Name goes in without a leading separator; each later field brings its own through the add
  // lambda, which is why even an empty field still holds its place.
  std::string s = Name;
  auto add = [&s](const std::string& field) {
    s += TAG_SEP;
    s += field;
  };
  // Enum values are written as their numbers, here and for Product and MapType. Reordering or
  // inserting enumerators would change what already saved text means.
  add(IntToStr(TagType));
  add(IntToStr(Product));
  add(Parties);
  add(IntToStr(YearFrom));
  add(IntToStr(YearFromPlus));
  add(IntToStr(YearTo));
  add(IntToStr(YearToPlus));
  add(AccountsIV);
  add(AccountsCS);
  add(IntToStr(MapType));
  add(FlagText(ActDlr));
  add(FlagText(AddTtlLine));
  add(IntToStr(Order));
  add(FlagText(IsPhoto));
  add(FlagText(YearsInColumns));
  add(FlagText(ValuesAsPersents));
  return s;
}

// Reverses GetAsString by taking one token per field in the same order. Each call to next consumes
// a token, so the statements cannot be rearranged, and a field that is no longer wanted still has
// to be read to keep the rest aligned.
void TTag::SetAsString(const std::string& Value) {
  // Works on a copy because taking tokens eats the string from the front, while the argument is
  // const.
  std::string s = Value;
  auto next = [&s] { return ExtractToken(s, TAG_SEP); };
  // A token that is not a number yields the given default instead of an exception, so a damaged
  // number affects its own field and the reading goes on.
  auto nextInt = [&](int def) { return StrToIntDef(next(), def); };
  Name = next();
  TagType = TTagType(nextInt(0));
  Product = TProduct(nextInt(0));
  Parties = next();
  YearFrom = nextInt(0);
  YearFromPlus = nextInt(0);
  YearTo = nextInt(0);
  YearToPlus = nextInt(0);
  AccountsIV = next();
  AccountsCS = next();
  MapType = TTagMapType(nextInt(0));
  // This flag and AddTtlLine fall back to 1, so they come out true when their text is not a
  // number. The other flags fall back to 0 and come out false.
  ActDlr = nextInt(1) != 0;
  AddTtlLine = nextInt(1) != 0;
  Order = nextInt(0);
  IsPhoto = nextInt(0) != 0;
  YearsInColumns = nextInt(0) != 0;
  ValuesAsPersents = nextInt(0) != 0;
}

// Copies through the text form, so a field takes part in cloning only if both GetAsString and
// SetAsString handle it. The caller owns the result; it is not added to a list, and it keeps the
// source's Order until the caller gives it a new one, for instance from GetNewOrder.
std::unique_ptr<TTag> TTag::Clone() const {
  auto t = std::make_unique<TTag>();
  t->SetAsString(GetAsString());
  // Drops the last character of the name, whatever it is, and appends " Copy~". "Chart~" becomes
  // "Chart Copy~", and cloning that gives "Chart Copy Copy~". The empty check is needed because
  // Size() - 1 on an empty name would wrap around; an empty name becomes " Copy~".
  t->Name = (Name.empty() ? std::string() : Name.substr(0, Name.size() - 1)) + " Copy~";
  return t;
}

// Sets four fields and leaves the others as they are, so on a tag that was already in use the old
// name, accounts and order survive. For a clean start call it on a newly made tag.
void TTag::SetDefaults(TProduct aProduct) {
  TagType = TT_GraphTbl;
  Product = aProduct;
  ActDlr = true;
  YearTo = 1;
}

// One matching account field is enough, and Product is not looked at. A tag with AccountsIV "601"
// qualifies whatever AccountsCS holds, while one with "609" in both does not.
bool TTag::AllowExcel() const {
  for (const char* id : ExcelTagIDs)
    if (AccountsIV == id || AccountsCS == id) return true;
  return false;
}

// Valid indexes run from 0 to Count() - 1. The list keeps ownership of the returned tag, so the
// pointer must not be deleted and goes stale once Put, Delete or Clear removes that tag.
TTag* TTagsList::Get(int i) const {
  if (i < 0 || i >= Count()) throw EListError("List index out of bounds (" + std::to_string(i) + ")");
  return FItems[std::size_t(i)].get();
}

void TTagsList::Put(int i, std::unique_ptr<TTag> tag) {
  // Called only for its bounds check, so a bad index throws before the stored tag is touched.
  Get(i);
  // The move assignment destroys the tag that was in this slot. The new one takes over the
  // position but keeps its own Order, so a later SortTags may move it.
  FItems[std::size_t(i)] = std::move(tag);
}

// Takes ownership and returns the index of the new tag at the end of the list. The tag's Order is
// not changed, and the returned index holds only until a Delete or SortTags moves entries.
int TTagsList::Add(std::unique_ptr<TTag> tag) {
  FItems.push_back(std::move(tag));
  return Count() - 1;
}

void TTagsList::Delete(int i) {
  // Bounds check only; erasing with an index outside the list would be undefined behavior.
  Get(i);
  // Destroys the tag and moves the later ones down by one. After deleting index 1 of four tags,
  // the former 2 and 3 are at 1 and 2, so a loop that deletes while walking should run from the
  // end.
  FItems.erase(FItems.begin() + i);
}

// Removes from the back, which makes the tags go in a defined order, last to first.
void TTagsList::Clear() {
  while (!FItems.empty()) FItems.pop_back();
}

// Exact, case-sensitive comparison. Names are not kept unique by the list, so with duplicates the
// lowest index wins; the result changes if SortTags reorders them.
int TTagsList::IndexOfTagByName(const std::string& Name) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[std::size_t(i)]->Name == Name) return i;
  // Not found. Passing this on to Get, Put or Delete throws EListError.
  return -1;
}

// Gives a number that sorts after each existing tag. Orders 3, 7 and 5 give 8; gaps are not
// filled. The search starts from 0, so an empty list, or one with only negative orders, gives 1.
int TTagsList::GetNewOrder() const {
  std::int32_t order = 0;
  for (const auto& t : FItems) order = std::max(order, t->Order);
  return order + 1;
}

// Sorts ascending by Order. Indexes saved before the call may point at other tags afterwards, but
// TTag pointers stay valid because only the owning pointers move.
void TTagsList::SortTags() {
  // Stable, so tags that share an Order, such as a clone and its source, keep their present
  // sequence instead of changing places from one sort to the next.
  std::stable_sort(FItems.begin(), FItems.end(),
                   [](const std::unique_ptr<TTag>& a, const std::unique_ptr<TTag>& b) {
                     return a->Order < b->Order;
                   });
}

// Counts TT_Name tags that are not photos, plus TT_SolName tags whether or not IsPhoto is set. The
// parentheses matter: the photo test applies to the first type only.
int TTagsList::GetNameTagsCount() const {
  int n = 0;
  for (const auto& t : FItems)
    if ((t->TagType == TT_Name && !t->IsPhoto) || t->TagType == TT_SolName) ++n;
  return n;
}

// ---------------------------------------------------------------------------------------------
// Report tag tables

TRptTagSetting::TRptTagSetting(const std::string& aID, const std::string& aName, bool aIsHeader,
                               TProduct aProduct, bool aShowParties, bool aShowDlr, bool aShowYears,
                               bool aListChildren, bool aListJoint, bool aYearsRange,
                               bool aShowPersent)
    : ID(aID),
      Name(aName),
      IsHeader(aIsHeader),
      Product(aProduct),
      ShowParties(aShowParties),
      ShowDlr(aShowDlr),
      ShowYears(aShowYears),
      ListChildren(aListChildren),
      ListJoint(aListJoint),
      YearsRange(aYearsRange),
      ShowPersent(aShowPersent) {}

// Same index range and ownership as TTagsList::Get: a bad index throws and the list still owns the
// row.
TRptTagSetting* TRptTagList::Get(int i) const {
  if (i < 0 || i >= Count()) throw EListError("List index out of bounds (" + std::to_string(i) + ")");
  return FItems[std::size_t(i)].get();
}

void TRptTagList::Put(int i, std::unique_ptr<TRptTagSetting> row) {
  // Run for the bounds check alone, before the old row is replaced and destroyed.
  Get(i);
  FItems[std::size_t(i)] = std::move(row);
}

// Appends and takes ownership. Rows are neither sorted nor checked for a repeated ID, which the
// settings table relies on because it holds ID 7 twice.
int TRptTagList::Add(std::unique_ptr<TRptTagSetting> row) {
  FItems.push_back(std::move(row));
  return Count() - 1;
}

void TRptTagList::Clear() {
  while (!FItems.empty()) FItems.pop_back();
}

// ---------------------------------------------------------------------------------------------
// Unit state

TTagsList& TagsList() { return Started(g.Tags); }
// Returned as const, as is RptTagSettings, because the rows are fixed by the tables; the tags list
// is the one callers may change. Both throw when the unit is not started.
const TRptTagList& RptTagGroups() { return Started(g.Groups); }
const TRptTagList& RptTagSettings() { return Started(g.Settings); }
// This accessor and those below it do not go through Started and so do not throw. Before
// InitPresentationTags they give empty strings and a zero date.
const std::array<std::string, LOGO_COUNT>& LogoFileNames() { return g.LogoFiles; }
const std::string& TmpLogoFileName() { return g.TmpLogo; }
// FreePresentationTags does not reset this value, so unlike the strings it keeps its number after
// shutdown.
std::int32_t TagsDate() { return g.TagsDate; }
const std::string& TagTextTotal() { return g.TextTotal; }
const std::string& TagTextMainAccount() { return g.TextMainAccount; }
const std::string& TagTextAllSubseries() { return g.TextAllSubseries; }

// Must run before TagsList, RptTagGroups or RptTagSettings is used. The tags list starts empty and
// no tags file is read here. A second call replaces all three lists, so references and pointers
// taken from the old ones become invalid.
void InitPresentationTags() {
  g.Tags = std::make_unique<TTagsList>();
  g.TagsDate = 42467;
  const std::string dir = GetPresentationDataDir();
  // This order decides which index in LogoFileNames means which logo. Changing it silently gives
  // callers that use an index a different file.
  const char* const logoOrder[LOGO_COUNT] = {"LogoTop", "LogoTopRJ", "LogoTopGQ", "Logo1",
                                             "Logo2",   "LogoVert",  "LogoHeader", "LogoFooter"};
  // The paths are only composed; whether the bitmaps exist is not checked here.
  for (int i = 0; i < LOGO_COUNT; ++i) g.LogoFiles[std::size_t(i)] = dir + logoOrder[i] + ".bmp";
  g.TmpLogo = dir + "TmpTQ.bmp";
  g.TextTotal = "Total";
  g.TextMainAccount = "Main Banking / Investment Account";
  g.TextAllSubseries = "All Subseries";
  g.Groups = std::make_unique<TRptTagList>();
  // The count comes from the array itself, so adding a group row needs no other change, whereas
  // the settings table also has its row count asserted.
  AddRows(*g.Groups, kRptTagGroups, std::size(kRptTagGroups));
  g.Settings = std::make_unique<TRptTagList>();
  AddRows(*g.Settings, kRptTagSettings, std::size(kRptTagSettings));
}

// Leaves the accessors for the lists throwing and the strings empty. Each pointer is tested first,
// so a call without a prior init, or a second call, passes through without effect.
// InitPresentationTags can start the unit again afterwards.
void FreePresentationTags() {
  // Clearing before the reset destroys the tags from last to first, through Clear, instead of
  // leaving the order to the container.
  if (g.Tags) g.Tags->Clear();
  g.Tags.reset();
  if (g.Groups) g.Groups->Clear();
  g.Groups.reset();
  if (g.Settings) g.Settings->Clear();
  g.Settings.reset();
  // Empties the paths but keeps the array, whose size is fixed, so indexing LogoFileNames still
  // works and yields empty strings.
  for (std::string& s : g.LogoFiles) s.clear();
  g.TmpLogo.clear();
  g.TextTotal.clear();
  g.TextMainAccount.clear();
  g.TextAllSubseries.clear();
}

void InitYJTools() { InitPresentationTags(); }
void DoneYJTools() { FreePresentationTags(); }

// ---------------------------------------------------------------------------------------------
// Files and settings

std::string GetPresentationDataDir() {
  return GetShellFolderPath("CSIDL_LOCAL_APPDATA") + "\\Quorvel Systems Corp\\Solvanta\\";
}

// Composes the path only; it does not open or check the file.
std::string GetTagsListFileName() { return GetPresentationDataDir() + "TagsList.dat"; }

// Builds the fallback text for GetPresentationProps: 31 fields joined by 30 separators. Fields
// have no names in the text, only positions, so inserting one in the middle shifts all that
// follow.
std::string DefaultPresentationProps() {
  static const char* const fields[] = {
      "$00FF732F", "$00FF732F", "1", "$006C3F11", "$00FF732F", "$00FF732F", "Calibri", "22",
      "1",         "0",         "0", "Calibri",   "12",        "1",         "0",       "0",
      "Calibri",   "12",        "0", "0",         "0",         "Calibri",   "8",       "0",
      "0",         "0",         "0", "0",         "0",         "$00FFFFFF", "$00FFBC9B"};
  // Guards the field count, since a missing comma between two literals would join them into one
  // field and still compile.
  static_assert(sizeof(fields) / sizeof(fields[0]) == 31);
  std::string s;
  for (const char* f : fields) {
    // Testing for an empty result is enough to spot the first field only because that field is not
    // empty; an empty first entry would lose its separator.
    if (!s.empty()) s += TAG_SEP;
    s += f;
  }
  return s;
}

namespace {

// The value Name of Key when the key opens for reading and has it; empty otherwise.
std::string ReadRegistryText(const std::string& key, const std::string& name) {
  TRegistry reg;
  if (!reg.OpenKeyReadOnly(key) || !reg.ValueExists(name)) return {};
  return reg.ReadString(name);
}

// Gives the product's root plus "\Rpt", or an empty string for a product without a root, so that
// callers can tell there is no key. The product is used directly as an index and must be a valid
// entry of ProdConsts.
std::string ProductRptKey(TProduct product) {
  const std::string& root = ProdConsts[product].REGROOT;
  return root.empty() ? std::string() : root + "\\" + "Rpt";
}

}  // namespace

// Tries three sources in turn and takes the first that is not empty: the presentation key, then
// the PROD_KX report key, then the built-in defaults. The sources are not merged, so a stored text
// with fewer fields is returned as it stands.
std::string GetPresentationProps() {
  std::string props = ReadRegistryText(PRESENTATION_RPT_KEY, "PROPS");
  if (props.empty()) props = ReadRegistryText(ProductRptKey(PROD_KX), "PROPS");
  if (props.empty()) props = DefaultPresentationProps();
  return props;
}

// Kind 0 is the general title, 1 the second title, and any other number the third. The built-in
// titles apply only after the product's key has opened; with no key, or one that cannot be opened,
// the result is empty.
std::string GetPlanTitle(TProduct Product, int Kind) {
  const std::string key = ProductRptKey(Product);
  if (key.empty()) return {};
  TRegistry reg;
  if (!reg.OpenKeyReadOnly(key)) return {};
  if (Kind == 0) {
    std::string title = reg.ReadString("PLANTTL");
    if (title.empty()) {
      // Only three products have a built-in general title. Any other product with an empty stored
      // title returns an empty string.
      if (Product == PROD_KX) title = "Financial Plan";
      else if (Product == PROD_RJ || Product == PROD_GQ) title = "Plan";
    }
    return title;
  }
  if (Kind == 1) {
    std::string title = reg.ReadString("PLANTTLRA");
    // The stored text "Retirement Assessment" is treated like an empty one and replaced. Other
    // stored titles are returned unchanged, and Product plays no part in this default.
    if (title.empty() || title == "Retirement Assessment") title = "Retirement Plan";
    return title;
  }
  std::string title = reg.ReadString("PLANTTLREA");
  // The comparison includes a carriage return between "Estate" and "Assessment". The same words
  // with a space or a CR LF there do not match and are returned as stored.
  if (title.empty() || title == "Retirement and Estate\rAssessment") title = "Retirement and Estate Plan";
  return title;
}

// Encodes the bytes as text first: they are read as Windows-1252 and turned into UTF-8, then into
// Base64. Byte E9 goes in as C3 A9, so decoding the Base64 gives the UTF-8 form, not the picture's
// own bytes, and the output is longer than plain Base64 of the file.
std::string ImageToBase64(std::string_view PictureBytes) {
  const std::string b64 = Base64Encode(Cp1252ToUtf8(PictureBytes));
  std::string out;
  // Leaves room for two characters per line break, counting one more line than there are full
  // ones. For 100 characters it reserves 104 and 102 are used.
  out.reserve(b64.size() + (b64.size() / 76 + 1) * 2);
  for (std::size_t i = 0; i < b64.size(); i += 76) {
    // append takes at most 76 characters and stops at the end of the string, so a short last line
    // needs no special case.
    out.append(b64, i, 76);
    // Each full line gets a line break, including the last when the length is a multiple of 76. So
    // 152 characters end in a break, while 100 give one break after 76 and none after the
    // remaining 24. Empty input gives empty output.
    if (i + 76 <= b64.size()) out += "\r\n";
  }
  return out;
}

// Throws EFileError when the file cannot be read, so an absent logo has to be ruled out
// beforehand, as BuildPresentationReportSettings does.
std::string PictureFileToBase64(const std::string& FileName) {
  std::string bytes;
  if (!ReadFileToString(FileName, bytes)) throw EFileError("Cannot read file \"" + FileName + "\"");
  return ImageToBase64(bytes);
}

// Joins the properties, one "#2" section per logo and five "#3" sections with titles, in that
// fixed order. A non-empty LogoToBase64 replaces the built-in encoding and receives the full path.
// If a logo exists but reading it throws, the exception leaves this function and no partial text
// is returned.
std::string BuildPresentationReportSettings(
    const std::function<std::string(const std::string&)>& LogoToBase64) {
  std::string text = GetPresentationProps();
  const std::string dir = GetPresentationDataDir();
  for (const char* name : LogoNames) {
    // Built from LogoNames and not from LogoFileNames, whose order differs and which is empty
    // until InitPresentationTags has run.
    const std::string file = dir + name + ".bmp";
    // Written even when the file is absent, so a missing logo leaves an empty section and the
    // later logos keep their positions.
    text += "#2";
    if (FileExists(file)) text += LogoToBase64 ? LogoToBase64(file) : PictureFileToBase64(file);
  }
  // The sequence is part of the output, because the sections carry no product or kind: three
  // titles for PROD_KX, then the general title for PROD_RJ and PROD_GQ.
  const std::pair<TProduct, int> titles[] = {
      {PROD_KX, 0}, {PROD_KX, 1}, {PROD_KX, 2}, {PROD_RJ, 0}, {PROD_GQ, 0}};
  // As with the logos, an empty title still gets its marker, so the number of "#3" sections stays
  // at five.
  for (const auto& [product, kind] : titles) text += "#3" + GetPlanTitle(product, kind);
  return text;
}

}  // namespace zq
