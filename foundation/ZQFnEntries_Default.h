#pragma once
// The default charts of entries and accounts, one per product, built into the library.
//
// The charts are kept as text tables in foundation/data (chart_kx.txt, chart_us.txt,
// chart_corp.txt, chart_trust.txt); the build turns them into these rows
// (foundation/data/gen_charts.py). LoadDefaultChart fills a chart from them.
#include <cstdint>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnEntries.h"

namespace zq::defchart {

struct TTypeRow {
  std::uint8_t ID;
  const char* Name;
  std::uint8_t StoreType;
  bool Multi;
};

struct TAccRow {
  const char* ID;
  const char* Name;
  const char* Name1;
  const char* Order;
  const char* Props;
};

// One entry; a child follows its parent in the rows.
struct TEntryRow {
  std::int32_t EntryID;
  bool HasParent;
  std::int32_t Parent;  // the parent's EntryID when HasParent
  std::int32_t ItemClassNo;
  std::int32_t I_T, I_A, I_B, I_M;
  std::uint8_t Type;  // the entry type's ID; 0 none
  bool DefPays;
  std::uint8_t FPay;  // TFPay
  std::int32_t PayStart;
  double Val;
  std::uint32_t Show;  // bit n: TFormMode ordinal n
  std::uint8_t Panel, Image;
  const char* Name;
  const char* Hint;
  const char* Accounts;
  const char* SpecProps;  // Name=Value lines separated by ";"
  const char* Parties;
};

struct TChartRows {
  const TTypeRow* Types;
  int TypeCount;
  const TAccRow* Accounts;
  int AccountCount;
  const TEntryRow* Entries;
  int EntryCount;
};

// The rows of the product's default chart (the Canadian personal chart for a product without one).
const TChartRows& DefaultChartRows(TProduct Product);

}  // namespace zq::defchart

namespace zq {

// Fills the chart with its product's default chart of entries and accounts, replacing what it
// held: the accounts with their groups in the chart's own colours, the entry types and the
// entries in their trees with the index by ID. Nothing is read from disk and the registry is not
// touched: no French texts, no stored colours; the chart's file name and data version stay as
// they are.
void LoadDefaultChart(TEntries& Chart);

}  // namespace zq
