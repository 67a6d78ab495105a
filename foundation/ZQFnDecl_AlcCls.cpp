/*
 * Builds and owns the tree of asset classes, sub-classes and fund categories, and computes a
 * deviation figure and random growth rates from the mixes of its nodes. InitAlcClasses makes four
 * classes through small builder helpers, then fills two more with clones of the fund groups of the
 * fourth. CurAlcClsAr reads the tree through the shared pointer gActiveTree, which TAlcClsArSwap
 * redirects for a scope. A growth draw goes from a node's GetCGRand to xGetCGRand, which takes the
 * deviation from GetStDev when the caller passes -1 and scales a PolarDraw by it.
 */
#include "foundation/ZQFnDecl_AlcCls.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/ZQClock.h"

namespace zq {

// ---------------------------------------------------------------------------------------------
// Tables

const std::array<std::array<double, kGeoCount>, kAlClsCount> AlcStDevTable = {{
    {0, 0, 0, 0},            // ALCLS_ST
    {0, 0, 0, 0},            // ALCLS_LT
    {16.36, 17.87, 2.87, 0}, // ALCLS_EQ
    {0, 0, 0, 0},            // ALCLS_X
    {0, 0, 0, 0},            // ALCLS_GIC
}};

const std::array<std::string_view, kGeoCount> GeoNames = {"Canada", "U.S.", "Global",
                                                          "Emerging Markets"};
// The low byte is red: Canada's 0x6C4CC9 is red C9, green 4C, blue 6C.
const std::array<TColor, kGeoCount> GeoColors = {0x6C4CC9, 0xFF5A0B, 0xB5D178, 0x9B9B9B};
const std::array<std::string_view, kAlClsCount> AlClsNames = {"Short-Term", "Mid/Long-Term",
                                                              "Equities", "Other", "GIC/MB"};
// Puts GIC/MB, the last ordinal, first and keeps the others in ordinal order.
const std::array<int, kAlClsCount> AlClsShowOrder = {4, 0, 1, 2, 3};

const std::array<std::string_view, 3> ManagedRateRegions = {"Can-World,0", "Global,2",
                                                            "Can-World Dom.,0"};
// The last two rows begin with "|", so their first alternative is empty; code that splits a row
// has to keep that empty part, or Commodities and REITs would move to the first position.
const std::array<std::string_view, 9> ManagedRateRows = {
    "Opportunity Investments,-1,clMaroon|Cash Equivalents,-1,clPurple",
    "Cash Equivalents,-1,clPurple|Bonds: U.S.,0,clNavy",
    "Bonds: Canada,0,clNavy|Bonds: Emerging,1,$00964141",
    "Bonds: Global,1,$00964141|Equities: Canada,0,clGreen",
    "Equities: Canada,0,clGreen|Equities: U.S.,1,$00439F43",
    "Equities: Global,1,$00439F43|Equities: International,2,$009DE19D",
    "Real Estate,0,clYellow|Equities: Emerging,3,$00C5F1C5",
    "|Commodities,4,clMaroon",
    "|REITs,5,clYellow",
};

// ---------------------------------------------------------------------------------------------
// Stochastic settings

bool StochasticRun = false;
std::uint8_t StochasticMode = 0;
double StochasticStD = 0;
std::unique_ptr<TStochasticRates> StochasticRates;
std::int32_t StochasticRunIndex = 0;

// ---------------------------------------------------------------------------------------------
// Trees

TAlcClsAr AlcClsArCur;
TAlcClsAr AlcClsAr200507;
TAlcClsAr AlcClsAr200803;
TAlcClsAr AlcClsAr201202;
TAlcClsAr AlcClsAr201304;
TAlcClsAr AlcClsAr201404;
std::string AlcDefaultSubCoefs;

namespace {

// Borrowed, never null: it starts at the current tree and is only ever set to the address of a
// tree. It is one pointer for the whole program with no lock, so a swap is seen by all threads.
const TAlcClsAr* gActiveTree = &AlcClsArCur;

template <std::size_t N>
void CopyMix(std::array<double, N>& dst, std::initializer_list<double> src) {
  // Zeroing first gives the short lists their padding: the four-value mix {0, 100, 0, 0} copied
  // into the five elements of Cls leaves the ALCLS_GIC element at 0.
  dst.fill(0);
  std::size_t i = 0;
  for (double v : src) {
    if (i >= N) break;
    dst[i++] = v;
  }
}

// A normal draw by the polar method: u and v uniform in (-1, 1) until 0 < s = u^2 + v^2 < 1.
// s = 0 is drawn again too, since it has no logarithm.
double PolarDraw() {
  double u, v, s;
  do {
    u = 2 * RandomFloat() - 1;
    v = 2 * RandomFloat() - 1;
    s = u * u + v * v;
  } while (s >= 1 || s == 0);
  // Since s is below 1 its logarithm is negative, which keeps the value under the root positive.
  // With u = v = 0.5, s is 0.5 and the result is 0.5 * sqrt(2.7726), about 0.833. The method could
  // yield a second draw from v, but it is dropped, so each call takes two or more numbers from the
  // generator.
  return u * std::sqrt(-2 * std::log(s) / s);
}

}  // namespace

// The reference is to the tree active at the time of the call; a caller that holds it across a
// swap goes on reading the earlier tree.
const TAlcClsAr& CurAlcClsAr() { return *gActiveTree; }

// Only the address of the tree is kept, so the tree must outlive the swap. Swaps have to end in
// the reverse order of their creation, as nested scopes do, because each one restores just the
// pointer it found.
TAlcClsArSwap::TAlcClsArSwap(const TAlcClsAr& tree) : fSaved(gActiveTree) { gActiveTree = &tree; }
TAlcClsArSwap::~TAlcClsArSwap() { gActiveTree = fSaved; }

// Popping from the back fixes the order of destruction, which the standard library leaves open for
// clear().
void FreeAlcClsAr(TAlcClsAr& tree) {
  while (!tree.empty()) tree.pop_back();
}

// ---------------------------------------------------------------------------------------------
// Nodes

TAlcSubCls2::TAlcSubCls2(std::string name, std::initializer_list<double> geo,
                         std::initializer_list<double> cls, std::int32_t upgCls,
                         std::int32_t upgSubCls, std::int32_t upgSubCls2, std::int32_t id,
                         std::string mmLnk, bool isNew, bool foreignDividend)
    : Name(std::move(name)),
      UpgCls(upgCls),
      UpgSubCls(upgSubCls),
      UpgSubCls2(upgSubCls2),
      IsNew(isNew),
      ID(id),
      ForeignDividend(foreignDividend),
      mmLnk(std::move(mmLnk)) {
  CopyMix(Geo, geo);
  CopyMix(Cls, cls);
}

double TAlcSubCls2::GetCGRand(double growth, double sd) const {
  return TAlcSubCls::xGetCGRand(Cls, Geo, growth, sd);
}

// DefName is copied from the member Name, not from the parameter, which has already been moved
// from. This relies on Name being declared before DefName in the class, since members are
// initialised in declaration order.
TAlcSubCls::TAlcSubCls(std::string grpName, std::string name, std::initializer_list<double> geo,
                       std::initializer_list<double> cls, TAclIncType incType,
                       std::int32_t upgCls, std::int32_t upgSubCls, std::int32_t upgSubCls2,
                       bool foreignDividend, std::int32_t id,
                       std::vector<std::unique_ptr<TAlcSubCls2>> children)
    : GrpName(std::move(grpName)),
      Name(std::move(name)),
      DefName(Name),
      IncType(incType),
      UpgCls(upgCls),
      UpgSubCls(upgSubCls),
      UpgSubCls2(upgSubCls2),
      ID(id),
      ForeignDividend(foreignDividend),
      Children(std::move(children)) {
  CopyMix(Geo, geo);
  CopyMix(Cls, cls);
}

TAlcSubCls::~TAlcSubCls() {
  while (!Children.empty()) Children.pop_back();
}

// Works bottom-up: the second-level nodes are cloned first and handed to the new node, which then
// owns them. The copy shares nothing with the source, so a later change to one does not show in
// the other.
std::unique_ptr<TAlcSubCls> TAlcSubCls::Clone() const {
  std::vector<std::unique_ptr<TAlcSubCls2>> children;
  children.reserve(Children.size());
  for (const auto& c : Children) children.push_back(c->Clone());
  // The mixes are passed empty because the constructor takes initializer lists, which cannot be
  // made from the arrays; the arrays are assigned whole below.
  auto copy = std::make_unique<TAlcSubCls>(GrpName, Name, std::initializer_list<double>{},
                                           std::initializer_list<double>{}, IncType, UpgCls,
                                           UpgSubCls, UpgSubCls2, ForeignDividend, ID,
                                           std::move(children));
  // The constructor has set DefName from the current Name, so a node renamed before cloning would
  // lose its creation name without this line.
  copy->DefName = DefName;
  copy->Geo = Geo;
  copy->Cls = Cls;
  return copy;
}

// A plain weighted sum, with no correlation between regions or kinds. All equities, split 40
// Canada and 60 U.S., give 0.4 * 16.36 + 0.6 * 17.87 = 17.266. The mixes are not scaled to total
// 100, so an all-zero mix gives 0.
double TAlcSubCls::GetStDev(const TAlClsVals& c, const TGeoVals& g) {
  double r = 0;
  for (int i = 0; i < kAlClsCount; ++i)
    for (int j = 0; j < kGeoCount; ++j) r += (c[i] / 100) * AlcStDevTable[i][j] * (g[j] / 100);
  return r;
}

double TAlcSubCls::xGetCGRand(const TAlClsVals& c, const TGeoVals& g, double growth, double sd) {
  // Only exactly -1 selects the computed figure; other values, 0 included, are used as given.
  if (sd == -1) sd = GetStDev(c, g);
  // The result has no bounds and can be negative. With growth 6, sd 16.36 and a draw of 0.833 it
  // is about 19.6. With sd 0 it equals growth, though the draw still advances the generator.
  return growth + sd * PolarDraw();
}

double TAlcSubCls::GetCGRand(double growth, double sd) const {
  return xGetCGRand(Cls, Geo, growth, sd);
}

TAlcCls::TAlcCls(std::string name, TColor color, std::vector<std::unique_ptr<TAlcSubCls>> children)
    : Name(std::move(name)), Color(color), Children(std::move(children)) {}

TAlcCls::~TAlcCls() {
  while (!Children.empty()) Children.pop_back();
}

// ---------------------------------------------------------------------------------------------
// Building the current tree

namespace {

using Mix = std::initializer_list<double>;

// A sub-class without second-level nodes (classes 0 to 2).
std::unique_ptr<TAlcSubCls> Sub(std::int32_t id, std::string grp, std::string name, Mix geo, Mix cls,
                                TAclIncType inc, bool foreignDividend) {
  // The three -1 values are the upgrade positions: nodes of the current tree have no successor.
  return std::make_unique<TAlcSubCls>(std::move(grp), std::move(name), geo, cls, inc, -1, -1, -1,
                                      foreignDividend, id);
}

// A second-level node. The audio help files of the product family are named after the node.
std::unique_ptr<TAlcSubCls2> Sub2(std::int32_t id, std::string name, Mix geo, Mix cls,
                                  bool foreignDividend, bool isNew, bool help) {
  // Node 21 with help gets "AlcCls21.mp3"; the number comes from the ID, so renumbering a node
  // also changes the file it points to.
  std::string link = help ? "AlcCls" + std::to_string(id) + ".mp3" : std::string();
  // The constructor takes isNew before foreignDividend, the reverse of this helper's parameters.
  // Both are bool, so the compiler would not notice an exchange.
  return std::make_unique<TAlcSubCls2>(std::move(name), geo, cls, -1, -1, -1, id, std::move(link),
                                       isNew, foreignDividend);
}

// A fund group: a sub-class with empty mixes whose mixes live in its second-level nodes.
std::unique_ptr<TAlcSubCls> Group(std::int32_t id, std::string grp,
                                  std::vector<std::unique_ptr<TAlcSubCls2>> children) {
  // The caption goes into GrpName and Name stays empty. The income type and the dividend flag are
  // fixed here and say nothing of the children, whose own ForeignDividend may differ. With zero
  // mixes, GetCGRand of a group with sd -1 returns growth unchanged.
  return std::make_unique<TAlcSubCls>(std::move(grp), std::string(), Mix{0, 0, 0, 0},
                                      Mix{0, 0, 0, 0}, ALCINC_INT, -1, -1, -1, false, id,
                                      std::move(children));
}

// Builds a vector from move-only values.
template <typename T, typename... Args>
std::vector<std::unique_ptr<T>> Vec(Args&&... args) {
  // A braced list cannot be used to fill the vector, as its elements are const and a unique_ptr
  // cannot be moved out of it. The fold pushes from left to right, so children keep the order in
  // which they are written.
  std::vector<std::unique_ptr<T>> v;
  v.reserve(sizeof...(args));
  (v.push_back(std::forward<Args>(args)), ...);
  return v;
}

// The first four are region mixes in TGeo order, the next four kind mixes in TAlCls order. Both
// sorts have the same type, and CA and ST even the same values, so exchanging the geo and cls
// arguments still compiles. An initializer_list does not own its elements; these stay valid
// because they are defined at namespace scope.
constexpr Mix CA{100, 0, 0, 0};
constexpr Mix US{0, 100, 0, 0};
constexpr Mix GL{0, 0, 100, 0};
constexpr Mix EM{0, 0, 0, 100};
constexpr Mix ST{100, 0, 0, 0};
constexpr Mix LT{0, 100, 0, 0};
constexpr Mix EQ{0, 0, 100, 0};
constexpr Mix OT{0, 0, 0, 100};

// Only the first member of a group carries the caption: nodes 1 to 3 form "Under 1 Year" and nodes
// 4 to 6 "1 to 5 Years". A member inserted ahead of the first would have to take the caption over.
std::unique_ptr<TAlcCls> BuildClass0() {
  return std::make_unique<TAlcCls>(
      "Short-Term Fixed", 0x0000FF,
      Vec<TAlcSubCls>(Sub(1, "Under 1 Year", "Canada", CA, ST, ALCINC_INT, false),
                      Sub(2, "", "U.S.", US, ST, ALCINC_INT, false),
                      Sub(3, "", "Global", GL, ST, ALCINC_INT, false),
                      Sub(4, "1 to 5 Years", "Canada", CA, ST, ALCINC_INT, false),
                      Sub(5, "", "U.S.", US, ST, ALCINC_INT, false),
                      Sub(6, "", "Global", GL, ST, ALCINC_INT, false)));
}

// "Mortgage-Backed" has a single member, because the next node brings its own caption.
std::unique_ptr<TAlcCls> BuildClass1() {
  return std::make_unique<TAlcCls>(
      "Mid/Long-Term Fixed", 0xFF0000,
      Vec<TAlcSubCls>(Sub(7, "Mortgage-Backed", "Canada", CA, LT, ALCINC_INT, false),
                      Sub(8, "5 to 10 Years", "Canada", CA, LT, ALCINC_INT, false),
                      Sub(9, "", "U.S.", US, LT, ALCINC_INT, false),
                      Sub(10, "", "Global", GL, LT, ALCINC_INT, false),
                      Sub(11, "Over 10 Years", "Canada", CA, LT, ALCINC_INT, false),
                      Sub(12, "", "U.S.", US, LT, ALCINC_INT, false),
                      Sub(13, "", "Global", GL, LT, ALCINC_INT, false)));
}

// The "Common Shares" caption runs from node 15 to node 20, so it also covers the two Other nodes.
// Those two differ in income type, dividend against interest, and their kind has a zero row in
// AlcStDevTable, which makes their computed deviation 0.
std::unique_ptr<TAlcCls> BuildClass2() {
  return std::make_unique<TAlcCls>(
      "Equities/Other", 0xFFFFFF,
      Vec<TAlcSubCls>(Sub(14, "Preferred Shares", "Canada", CA, EQ, ALCINC_DIV, false),
                      Sub(15, "Common Shares", "Canada", CA, EQ, ALCINC_DIV, false),
                      Sub(16, "", "U.S.", US, EQ, ALCINC_DIV, true),
                      Sub(17, "", "Global", GL, EQ, ALCINC_DIV, true),
                      Sub(18, "", "Emerging Markets", EM, EQ, ALCINC_DIV, true),
                      Sub(19, "", "Other (Dividend)", CA, OT, ALCINC_DIV, false),
                      Sub(20, "", "Other (Interest)", CA, OT, ALCINC_INT, false)));
}

std::unique_ptr<TAlcCls> BuildClass3() {
  // Short names keep the table below readable. The three flags that end each Sub2 call are, in
  // order, foreignDividend, isNew and help: "n, n, y" is a node with an audio file only.
  const bool y = true, n = false;
  auto mm = Vec<TAlcSubCls2>(Sub2(21, "Cdn Money Market", CA, ST, n, n, y),
                             Sub2(22, "U.S. Money Market", US, ST, n, n, y),
                             Sub2(23, "Cdn Synthetic Money Market", CA, ST, n, n, y));
  auto fi = Vec<TAlcSubCls2>(Sub2(24, "Cdn Short-Term F.I.", CA, ST, n, n, n),
                             Sub2(25, "Cdn F.I.", CA, LT, n, n, n),
                             Sub2(26, "Cdn Long Term F.I.", CA, LT, n, n, y),
                             Sub2(27, "Cdn Inflation Protected F.I.", CA, LT, n, n, y),
                             Sub2(28, "Global F.I.", GL, LT, n, n, n),
                             Sub2(29, "High Yield F.I.", GL, LT, n, n, n),
                             Sub2(30, "Preferred Share ", CA, ST, n, n, n));
  // The balanced mixes divide 100 between mid/long-term and equities. Only the equity part adds to
  // the deviation figure: node 31, with 75 in Canadian equities, gets 0.75 * 16.36 = 12.27.
  auto bal = Vec<TAlcSubCls2>(Sub2(31, "Cdn Equity Balanced", CA, Mix{0, 25, 75, 0}, n, n, n),
                              Sub2(32, "Cdn Neutral Balanced", CA, Mix{0, 50, 50, 0}, n, n, y),
                              Sub2(33, "Cdn Fixed Income Balanced", CA, Mix{0, 75, 25, 0}, n, n, n),
                              Sub2(34, "Global Equity Balanced", GL, Mix{0, 25, 75, 0}, y, n, n),
                              Sub2(35, "Global Neutral Balanced", GL, Mix{0, 50, 50, 0}, y, n, n),
                              Sub2(36, "Global Fixed Income Balanced", GL, Mix{0, 25, 75, 0}, y, n, n),
                              Sub2(37, "Tactical Balanced", GL, Mix{0, 50, 50, 0}, n, n, n));
  // Node 41 is marked IsNew, as is node 57 among the equity funds; no other node of the tree built
  // here is, apart from their clones.
  auto td = Vec<TAlcSubCls2>(Sub2(38, "2015 Target Date Portfolio", GL, Mix{0, 50, 50, 0}, n, n, n),
                             Sub2(39, "2020 Target Date Portfolio", GL, Mix{0, 50, 50, 0}, n, n, n),
                             Sub2(40, "2025 Target Date Portfolio", GL, Mix{0, 50, 50, 0}, n, n, n),
                             Sub2(41, "2025+ Target Date Portfolio", GL, Mix{0, 50, 50, 0}, n, y, n));
  // Node 49 is the one category with a split region mix, written out in place of a constant.
  auto eq = Vec<TAlcSubCls2>(
      Sub2(42, "Cdn Dividend & Income Equity", CA, Mix{0, 50, 50, 0}, n, n, y),
      Sub2(43, "Cdn Equity", CA, EQ, n, n, y),
      Sub2(44, "Cdn Small/Mid Cap Equity", CA, EQ, n, n, n),
      Sub2(45, "Cdn Focused Equity", CA, EQ, n, n, y),
      Sub2(46, "Cdn Focused Small/Mid Cap Equity", CA, EQ, n, n, y),
      Sub2(47, "U.S. Equity", US, EQ, y, n, n),
      Sub2(48, "U.S. Small/Mid Cap Equity", US, EQ, y, n, n),
      Sub2(49, "North American Equity", Mix{40, 60, 0, 0}, EQ, y, n, n),
      Sub2(50, "Asia Pacific Equity", GL, EQ, y, n, y),
      Sub2(51, "Asia Pacific ex-Japan Equity", GL, EQ, y, n, y),
      Sub2(52, "European Equity", GL, EQ, y, n, y),
      Sub2(53, "Emerging Markets Equity", EM, EQ, y, n, y),
      Sub2(54, "Geographic Equity", GL, EQ, y, n, y),
      Sub2(55, "Global Equity", GL, EQ, y, n, y),
      Sub2(56, "Global Small/Mid Cap Equity", GL, EQ, y, n, y),
      Sub2(57, "Greater China Equity", GL, EQ, y, y, n),
      Sub2(58, "International Equity", GL, EQ, y, n, y),
      Sub2(59, "Energy Equity", GL, EQ, n, n, n),
      Sub2(60, "Financial Services", GL, EQ, n, n, n),
      Sub2(61, "Precious Metals", GL, EQ, n, n, n),
      Sub2(62, "Natural Resources", GL, EQ, n, n, n),
      Sub2(63, "Real Estate", GL, EQ, n, n, n),
      Sub2(64, "Sector Equity", GL, EQ, n, n, n));
  auto com = Vec<TAlcSubCls2>(Sub2(65, "Commodity", GL, EQ, n, n, n));
  auto specialty = Vec<TAlcSubCls2>(Sub2(66, "Retail Venture Capital", CA, EQ, n, n, n),
                               Sub2(67, "Misc. - Inc. / Real Prop.", GL, EQ, n, n, n),
                               Sub2(68, "Misc. - Pass. Inverse / Lev.", GL, EQ, n, n, n),
                               Sub2(69, "Misc. - Other", GL, EQ, n, n, n),
                               Sub2(70, "Misc. - Undis. Hldgs", GL, EQ, n, n, n),
                               Sub2(71, "Alternative Strategies", GL, EQ, n, n, n));
  // The position of a group and of a category within it matters, since allocation shares are
  // indexed by this tree: an insertion in the middle shifts all that follow. Each vector is moved
  // into its group and is not to be used afterwards.
  return std::make_unique<TAlcCls>(
      "Mutual Funds", 0x808080,
      Vec<TAlcSubCls>(Group(10, "Money Market", std::move(mm)), Group(11, "Fixed Income", std::move(fi)),
                      Group(12, "Balanced", std::move(bal)), Group(13, "Target Date", std::move(td)),
                      Group(14, "Equity", std::move(eq)), Group(15, "Commodity", std::move(com)),
                      Group(16, "Specialty Funds", std::move(specialty))));
}

}  // namespace

void InitAlcClasses() {
  // Emptying the tree first lets a repeated call rebuild it instead of appending six more classes.
  // Pointers to nodes of the previous build become invalid here.
  FreeAlcClsAr(AlcClsArCur);
  gActiveTree = &AlcClsArCur;
  AlcClsArCur.push_back(BuildClass0());
  AlcClsArCur.push_back(BuildClass1());
  AlcClsArCur.push_back(BuildClass2());
  AlcClsArCur.push_back(BuildClass3());
  // Classes 4 and 5 receive separate copies of the fund sub-classes of class 3.
  AlcClsArCur.push_back(std::make_unique<TAlcCls>("Corporate Class Shares", 0x808080));
  // Both empty classes must be in place before the loop, which reaches them by index.
  AlcClsArCur.push_back(std::make_unique<TAlcCls>("ETFs", 0x808080));
  // Reads the children of class 3 while only those of classes 4 and 5 grow, so the iteration stays
  // valid.
  for (const auto& sub : AlcClsArCur[3]->Children) {
    // Clones keep their IDs, so the same ID occurs in classes 3, 4 and 5. IDs are distinct within
    // one class only; a node is identified by its class and ID together.
    AlcClsArCur[4]->Children.push_back(sub->Clone());
    AlcClsArCur[5]->Children.push_back(sub->Clone());
  }
}

void DoneAlcClasses() {
  // Drops a redirection to an older tree before the trees are emptied; CurAlcClsAr still works
  // afterwards and returns the empty current tree.
  gActiveTree = &AlcClsArCur;
  FreeAlcClsAr(AlcClsArCur);
  FreeAlcClsAr(AlcClsAr200507);
  FreeAlcClsAr(AlcClsAr200803);
  FreeAlcClsAr(AlcClsAr201202);
  FreeAlcClsAr(AlcClsAr201304);
  FreeAlcClsAr(AlcClsAr201404);
}

}  // namespace zq
