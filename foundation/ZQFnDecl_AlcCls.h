#pragma once
// The asset-class tree of portfolio allocations: six classes (short-term fixed income, mid and
// long-term fixed income, equities and other, mutual funds, corporate class shares, ETFs), their
// sub-classes and, under the three fund classes, second-level sub-classes (fund categories). Every
// node carries its split over four regions and over the basic asset kinds, from which a standard
// deviation figure and a random growth draw are computed. The allocation library indexes its
// shares by this tree.
//
// The current tree is built by InitAlcClasses (a step of InitDeclarations) and freed by
// DoneAlcClasses. Five older trees of earlier allocation formats are declared beside it; nothing
// in this system builds them, so they stay empty.
//
// The unit also holds the stochastic-projection settings. Nothing in this system sets them: a
// stochastic run stays off (false, mode 0, standard deviation 0, no scenario list).
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/QvUtils.h"          // TColor
#include "foundation/ZQFnDecl_Lists.h"   // TIndStrList

namespace zq {

// ---------------------------------------------------------------------------------------------
// Enumerations (ordinal = position, from 0)

enum TCurrency : std::uint8_t { CRN_CDN, CRN_US, CRN_OTHER };
enum TGeo : std::uint8_t { GEO_CA, GEO_US, GEO_GLOBAL, GEO_EMERGING };
enum TSMAAddType : std::uint8_t { SMA_FixedIncome, SMA_Equity, SMA_Cash };
enum TAlCls : std::uint8_t { ALCLS_ST, ALCLS_LT, ALCLS_EQ, ALCLS_X, ALCLS_GIC };
enum TAclIncType : std::uint8_t { ALCINC_INT, ALCINC_DIV, ALCINC_BOTH };

inline constexpr int kCurrencyCount = 3;
inline constexpr int kGeoCount = 4;
inline constexpr int kSMAAddTypeCount = 3;
inline constexpr int kAlClsCount = 5;
inline constexpr int kAclIncTypeCount = 3;

// The region mix in percent, indexed by TGeo.
using TGeoVals = std::array<double, kGeoCount>;
// The asset-kind mix in percent, indexed by TAlCls.
using TAlClsVals = std::array<double, kAlClsCount>;

// ---------------------------------------------------------------------------------------------
// Nodes of the tree

// A second-level sub-class: one fund category under a fund sub-class.
class TAlcSubCls2 {
public:
  // The mixes are copied element by element; a shorter list leaves the remaining elements 0 and
  // elements beyond the array are ignored.
  TAlcSubCls2(std::string name, std::initializer_list<double> geo, std::initializer_list<double> cls,
              std::int32_t upgCls, std::int32_t upgSubCls, std::int32_t upgSubCls2, std::int32_t id,
              std::string mmLnk, bool isNew, bool foreignDividend);

  std::unique_ptr<TAlcSubCls2> Clone() const { return std::make_unique<TAlcSubCls2>(*this); }

  // xGetCGRand with this node's own mixes.
  double GetCGRand(double growth, double sd) const;

  std::string Name;
  TGeoVals Geo{};
  TAlClsVals Cls{};
  // Position of the node this one becomes when allocations are upgraded from an older tree;
  // -1 for none.
  std::int32_t UpgCls = -1;
  std::int32_t UpgSubCls = -1;
  std::int32_t UpgSubCls2 = -1;
  bool IsNew = false;  // a recently added category
  std::int32_t ID = 0;
  bool ForeignDividend = false;
  std::string mmLnk;  // file name of the node's audio help; empty when it has none
};

// A sub-class of a class. GrpName is the caption of the group that starts at this sub-class (empty
// for the following members of the group). Name may be changed later; DefName keeps the name
// given at creation.
class TAlcSubCls {
public:
  TAlcSubCls(std::string grpName, std::string name, std::initializer_list<double> geo,
             std::initializer_list<double> cls, TAclIncType incType, std::int32_t upgCls,
             std::int32_t upgSubCls, std::int32_t upgSubCls2, bool foreignDividend, std::int32_t id,
             std::vector<std::unique_ptr<TAlcSubCls2>> children = {});
  // Frees the second-level nodes, last first.
  ~TAlcSubCls();
  TAlcSubCls(const TAlcSubCls&) = delete;
  TAlcSubCls& operator=(const TAlcSubCls&) = delete;

  // A separate copy of the node with copies of all its second-level nodes.
  std::unique_ptr<TAlcSubCls> Clone() const;

  // The standard-deviation figure of a mix: the sum over asset kinds i and regions j of
  // (c[i] / 100) x table[i][j] x (g[j] / 100).
  static double GetStDev(const TAlClsVals& c, const TGeoVals& g);
  // A normally distributed capital-growth rate with mean growth and standard deviation sd (sd -1
  // stands for GetStDev of the mixes), drawn by the polar method from the platform's generator.
  static double xGetCGRand(const TAlClsVals& c, const TGeoVals& g, double growth, double sd);
  // xGetCGRand with this node's own mixes.
  double GetCGRand(double growth, double sd) const;

  std::string GrpName;
  std::string Name;
  std::string DefName;
  TGeoVals Geo{};
  TAlClsVals Cls{};
  TAclIncType IncType = ALCINC_INT;  // whether the income is interest or dividends
  std::int32_t UpgCls = -1;
  std::int32_t UpgSubCls = -1;
  std::int32_t UpgSubCls2 = -1;
  std::int32_t ID = 0;
  bool ForeignDividend = false;  // dividends are foreign
  std::vector<std::unique_ptr<TAlcSubCls2>> Children;  // owned
};

// A class of the tree.
class TAlcCls {
public:
  TAlcCls(std::string name, TColor color, std::vector<std::unique_ptr<TAlcSubCls>> children = {});
  // Frees the sub-classes, last first.
  ~TAlcCls();
  TAlcCls(const TAlcCls&) = delete;
  TAlcCls& operator=(const TAlcCls&) = delete;

  std::string Name;
  TColor Color = 0;
  std::vector<std::unique_ptr<TAlcSubCls>> Children;  // owned
};

// A tree: an array of classes, owned.
using TAlcClsAr = std::vector<std::unique_ptr<TAlcCls>>;

// Frees the classes of a tree, last first, and leaves it empty.
void FreeAlcClsAr(TAlcClsAr& tree);

// The current tree (6 classes), built at start-up.
extern TAlcClsAr AlcClsArCur;
// The trees of older allocation formats. Nothing in this system builds them: they stay empty.
extern TAlcClsAr AlcClsAr200507;
extern TAlcClsAr AlcClsAr200803;
extern TAlcClsAr AlcClsAr201202;
extern TAlcClsAr AlcClsAr201304;
extern TAlcClsAr AlcClsAr201404;
// The default sub-class coefficient text of the tables ("|" between the groups of the sub-classes
// of the fourth class, "~" between the tokens of their second-level sub-classes): where an upgraded
// coefficient text takes the token of a second-level sub-class marked IsNew. The built-in tables
// give none, so such a sub-class takes an empty token.
extern std::string AlcDefaultSubCoefs;

// The active tree: the current tree, except while an allocation text of an older format is read,
// when one of the older trees stands in for it (TAlcClsArSwap).
const TAlcClsAr& CurAlcClsAr();

// Makes a tree the active one for a scope and puts the previous active tree back when the scope
// ends, on every path.
class TAlcClsArSwap {
public:
  explicit TAlcClsArSwap(const TAlcClsAr& tree);
  ~TAlcClsArSwap();
  TAlcClsArSwap(const TAlcClsArSwap&) = delete;
  TAlcClsArSwap& operator=(const TAlcClsArSwap&) = delete;

private:
  const TAlcClsAr* fSaved;
};

// ---------------------------------------------------------------------------------------------
// Tables

// The standard deviation of each asset kind (rows, by TAlCls) in each region (columns, by TGeo):
// all 0 except equities (16.36 Canada, 17.87 U.S., 2.87 global).
extern const std::array<std::array<double, kGeoCount>, kAlClsCount> AlcStDevTable;

// "Canada", "U.S.", "Global", "Emerging Markets".
extern const std::array<std::string_view, kGeoCount> GeoNames;
// Region colours, 0x00BBGGRR.
extern const std::array<TColor, kGeoCount> GeoColors;
// "Short-Term", "Mid/Long-Term", "Equities", "Other", "GIC/MB".
extern const std::array<std::string_view, kAlClsCount> AlClsNames;
// The display order of the asset kinds: 4, 0, 1, 2, 3.
extern const std::array<int, kAlClsCount> AlClsShowOrder;

// The managed-portfolio rates of the portfolio items: three region texts ("name,index") and nine
// rows of two alternatives separated by "|", each alternative "name,index,colour" (the colour a
// colour name or a "$"-hexadecimal number).
extern const std::array<std::string_view, 3> ManagedRateRegions;
extern const std::array<std::string_view, 9> ManagedRateRows;

// ---------------------------------------------------------------------------------------------
// Stochastic projection settings (nothing in this system sets them)

// A stochastic run is under way. The plan model does not save a model while it is set.
extern bool StochasticRun;
// 0: one random draw per allocation; 1: one per sub-class.
extern std::uint8_t StochasticMode;
// The standard deviation for custom allocations (-1: their own).
extern double StochasticStD;
// One list per scenario, mapping a year to a random-rates text. Absent (null): no list is created.
using TStochasticRates = std::vector<std::unique_ptr<TIndStrList>>;
extern std::unique_ptr<TStochasticRates> StochasticRates;
// The scenario in use.
extern std::int32_t StochasticRunIndex;

// ---------------------------------------------------------------------------------------------
// Start-up

// Builds the current tree (called by InitDeclarations).
void InitAlcClasses();
// Frees the classes of all six trees (called by the declarations' finalization).
void DoneAlcClasses();

}  // namespace zq
