#pragma once
// The rows and dictionaries of the allocation breakdowns (by asset class, by region, by sector);
// the operations themselves are members of TPortAllocation (ZQPTTools_Alloc.h).
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl_AlcCls.h"
#include "platform/ZQStrings.h"

namespace zq {

// One row of a breakdown.
class TAllocBy : public TObject {
public:
  std::string Name;
  TColor Color = 0;
  double Proc = 0;  // the row's percent of the allocation
  // The U.S. part of the row: library class rows in percent of the whole allocation, SMA class
  // rows 100 or 0, detailed class rows in percent of the row; region rows 100 on the U.S. row
  // (basic and banking rows 0).
  double US = 0;
};

// Class key -> fraction of the allocation (1 = all of it). Pairs come in no particular order.
class TFeesAssetClassesPr {
public:
  using Map = std::unordered_map<std::uint32_t, double>;

  // A key that is present raises EListError "Duplicates not allowed".
  void Add(std::uint32_t Key, double Value);
  void AddOrSetValue(std::uint32_t Key, double Value) { fItems[Key] = Value; }
  bool TryGetValue(std::uint32_t Key, double& Value) const;
  bool ContainsKey(std::uint32_t Key) const { return fItems.count(Key) != 0; }
  void Remove(std::uint32_t Key) { fItems.erase(Key); }
  void Clear() { fItems.clear(); }
  int Count() const { return int(fItems.size()); }
  // The value of the key; 0 when the key is absent.
  double GetProcValue(std::uint32_t Key) const;
  double ProcValue(std::uint32_t Key) const { return GetProcValue(Key); }
  Map::const_iterator begin() const { return fItems.begin(); }
  Map::const_iterator end() const { return fItems.end(); }

private:
  Map fItems;
};

// The colours of the five asset kinds (TAlCls), in their order.
inline constexpr std::array<TColor, kAlClsCount> AlClsColors = {0xFF4092, 0xEBBA54, 0x7DA034, 0xAAAA00, 0xE10060};

}  // namespace zq
