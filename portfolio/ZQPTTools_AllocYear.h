#pragma once
// One year's spread of a portfolio over the asset-class tree (TLibAllocYear): a share for each
// class, a share for each sub-class inside its class and, for fund sub-classes, a share for each
// second-level sub-class (fund category). It turns the spread to and from the compact allocation
// text, reads texts of older trees, checks and repairs shares, works on money values, and gives
// the weighted returns, mixes and standard deviation of the allocation.
//
// Shares are fractions (1 = 100 %). Second-level shares are fractions of their class, like
// sub-class shares: the second-level shares of a sub-class add up to its share. Indexes are
// 0-based positions in the active tree (CurAlcClsAr); an index outside the 6 classes and 7
// sub-classes of the arrays reaches no share.
//
// The allocation text holds one three-byte share code per class, per sub-class without second
// level and per second-level sub-class, in tree order, without separators. A code is the share in
// millionths in base 224 (bytes 32 to 255, least significant first): the text is single-byte text
// and passes through every conversion unchanged. A text that starts with a line feed is an
// override: five figures (interest, dividend, capital growth, turnover, standard deviation) that
// replace the class returns.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "foundation/ZQFnDecl_AlcCls.h"
#include "foundation/ZQFnDecl_Lists.h"

namespace zq {

// Which default an emptied allocation falls back to.
enum TAllocDefShare : std::uint8_t {
  adsNormal = 0,  // class 0, sub-class 0
  adsSeg = 1,     // the first fund category of the mutual funds
};

inline constexpr int kAllocClsMax = 6;
inline constexpr int kAllocSubClsMax = 7;

class TLibAllocYear {
public:
  // The counts of second-level sub-classes are taken from the active tree; all shares 0.
  explicit TLibAllocYear(bool UseOldVals);

  // All shares 0, then class 0 and its sub-class 0 := 1; the override is dropped. The list lengths,
  // Value and the remembered shares stay.
  void Clear();

  // One share as a three-byte code: Round(Share x 1,000,000) in base 224 at width 3. A share
  // outside 0 .. 11.239423 does not fit and is stored as the nearest value that does.
  static double DecodeShare(std::string_view sShare);
  static std::string EncodeShare(double Share);

  // The allocation text. An empty text gives all shares 0 (no default).
  void Decode(const std::string& sProps);
  // The allocation text, or the override form when the allocation is an override.
  std::string Encode() const;
  // The same shares from a comma list of percentages.
  void DecodeCSV(const std::string& sProps);

  // Texts written under the older trees, mapped onto the newer layout by the upgrade links. The
  // active tree is put back on every path.
  void Decode_200507(const std::string& sProps);
  void Decode_200803(const std::string& sProps);
  void Decode_201202(const std::string& sProps);
  void Decode_201304(const std::string& sProps);
  void Decode_201404(const std::string& sProps);

  double GetClsShare(int cls) const;
  void SetClsShare(int cls, double Val);
  double GetSubClsShare(int cls, int subcls) const;
  void SetSubClsShare(int cls, int subcls, double Val);
  // A position outside the class's list raises EListError "List index out of bounds (%d)".
  double GetSubCls2Share(int cls, int subcls, int subcls2) const;
  void SetSubCls2Share(int cls, int subcls, int subcls2, double Val);

  // The class shares add up to 1, the sub-class shares of each class add up to 1 and the
  // second-level shares of each sub-class add up to its share, all to 4 decimals; an all-zero
  // allocation passes.
  bool SharesOK() const;
  // Repairs the shares (an unsound allocation is normalised by its values); true when they were
  // already sound. The arguments do not change the repair.
  bool FixShares(int cls, int subcls, int subcls2);

  // The allocation as "ID:percent~" entries of the places above 0.
  std::string GetTQFormatStr() const;
  // One percentage per first-level sub-class of the active tree: "direct entries|fund entries".
  static std::string GetTQFormatUGTR(const std::string& OldStr);
  // Copies the figures of the old coefficient texts into the library sub-classes.
  void LoadLibReturns(const std::string& OldCOEFS, const std::string& OldSUBCOEFS,
                      const std::string& OldGROWCOEFS) const;

  // ---- values ----
  double GetClsVal(int cls) const;
  double GetSubClsVal(int cls, int subcls) const;
  double GetSubCls2Val(int cls, int subcls, int subcls2) const;
  void SetSubClsVal(int cls, int subcls, double Val);
  void SetSubCls2Val(int cls, int subcls, int subcls2, double Val);
  // Adds Val to one place; every other place keeps its value and Value grows by Val. An allocation
  // whose value reaches 0 falls back to its default.
  void AddVal(int cls, int subcls, int subcls2, double Val);
  // Moves Val into one place from all the others (out of it when negative); Value stays.
  void ReallocByVal(int cls, int subcls, int subcls2, double Val);
  // Every place of the active tree at the same value; the object keeps that allocation.
  std::string GetEvenlyAllocation();

  // ---- mixes and returns ----
  // The asset-kind mix (at least 5 elements) and region mix (at least 4) as fractions; an empty
  // mix is all in its first element. Shorter arrays raise ERangeError.
  void CalcAlloc(std::span<double> ClsAlloc, std::span<double> GeoAlloc) const;
  double GetStDev() const;
  void CalcStDAlloc(const std::string& sRates, const std::string& sRates2, std::span<double> ClsAlloc) const;

  // Weighted returns from rate texts of the old coefficient format, walked in tree order:
  // - sRates (first-level rates) and sGrowRates (the yearly growth of their income rate, percent):
  //   one ";"-token per class, in it one ","-token per sub-class, in it "|"-fields: income rate,
  //   capital part, standard deviation (percent). The token of a fund group is skipped.
  // - sRates2 (fund categories): one "#"-token per class, in it one "|"-token per sub-class, in it
  //   one "~"-token per category with ","-fields: interest, dividend, capital gain, NAV growth,
  //   standard deviation (percent) and an integer figure.
  // An income rate is grown from the year after CurYear to Year. In a stochastic run the texts of
  // the scenario's year replace sRates and sRates2.
  void SumRates(std::string sRates, std::string sRates2, const std::string& sGrowRates, int Year,
                double& CRate, double& IRate, double& DRate, double& NRate) const;
  void SumRates(std::string sRates, std::string sRates2, const std::string& sGrowRates, int Year,
                double& CRate, double& IRate, double& DRate, double& FDRate, double& NRate,
                double& NStD) const;
  // By region: each array holds at least 4 elements and is cleared first.
  void SumRates(std::string sRates, std::string sRates2, const std::string& sGrowRates, int Year,
                std::span<double> GeoCRates, std::span<double> GeoIRates, std::span<double> GeoDRates,
                std::span<double> GeoFDRates, std::span<double> GeoNRates) const;

  // One random-rates text ("first-level part=second-level part") drawn from the rate texts.
  std::string GetRandRates(const std::string& sRates, const std::string& sRates2) const;
  // The scenario's texts of a year in a stochastic run; unchanged when there is none.
  void GetRandRatesForYear(int Year, std::string& sRates, std::string& sRates2) const;

  // One fund category's rates in a second-level rate text.
  static bool GetSubCl2Rates(const std::string& sRates, int Cls, int SubCls, int SubCls2, double& vint,
                             double& vdiv, double& vcg, double& vnav);
  static bool GetSubCl2RatesStD(const std::string& sRates, int Cls, int SubCls, int SubCls2, double& vint,
                                double& vdiv, double& vcg, double& vnav, double& vsd, int& vt);
  static bool SetSubCl2Rates(std::string& sRates, int Cls, int SubCls, int SubCls2, double vint, double vdiv,
                             double vcg, double vnav);
  static bool SetSubCl2RatesStD(std::string& sRates, int Cls, int SubCls, int SubCls2, double vint,
                                double vdiv, double vcg, double vnav, double vsd, int vt);
  // A place's rates from the second-level text, else from the first-level one.
  static bool GetRatesEx(const std::string& sRates, const std::string& sRates2, int Cls, int SubCls,
                         int SubCls2, double& IRate, double& DRate, double& CRate, double& NRate);
  // Growth[i] := Value x Rates[i] / 100; Growth shorter than Rates raises ERangeError.
  static void CalcGrowth(std::span<const double> Rates, std::span<double> Growth, double Value);

  bool UseOldVals() const { return fUseOldVals; }
  double OverrideTurnoverRate() const { return aOverrideVals[3]; }

  std::array<double, kAllocClsMax> aCls{};
  std::array<std::array<double, kAllocSubClsMax>, kAllocClsMax> aSubCls{};
  std::array<std::int32_t, kAllocClsMax> aClsN2{};
  TDoubleList dlSubClsMF;   // second-level shares of class 3
  TDoubleList dlSubClsCCS;  // of class 4
  TDoubleList dlSubClsETF;  // of every other class

private:
  bool fUseOldVals = false;

public:
  std::array<std::array<double, kAllocSubClsMax>, kAllocClsMax> aSubClsOld{};
  TDoubleList dlSubClsMFOld, dlSubClsCCSOld, dlSubClsETFOld;
  double Value = 0;  // the portfolio's total value in the year
  std::array<std::array<std::int32_t, kAllocSubClsMax>, kAllocClsMax> aSubClsN2{};
  TAllocDefShare DefShare = adsNormal;
  bool bOverride = false;
  // Interest rate, dividend rate, capital-growth rate, turnover rate, standard deviation (percent).
  std::array<double, 5> aOverrideVals{};

private:
  int ClsCount() const;
  int SubCount(int c) const;
  TDoubleList& List(int c);
  const TDoubleList& List(int c) const;
  TDoubleList& OldList(int c);
  int Offset(int c, int s) const;
  double EntryOr0(int c, int pos) const;
  // (cls, subcls) is a sub-class of the active tree without categories, or subcls2 one of its
  // categories held in the list.
  bool IsPlace(int cls, int subcls, int subcls2) const;
  void ClearLists();
  // Fills the class, sub-class and category shares in text order from a reader of the next share,
  // next(isClass) -> double.
  template <class Next>
  void FillShares(Next&& next);
  // Pads every list (and its remembered list) to the categories of the classes it serves.
  void EnsureListLengths();
  void ZeroShares();
  void Empty();
  void SharesFromValues();
  void SharesToAbsolute();
  void AbsoluteToShares();
  void SaveSubClsShares(int cls);
  void RestoreSubClsShares(int cls);
  void SaveSubCls2Shares(int cls, int subcls);
  void RestoreSubCls2Shares(int cls, int subcls);
  static void MapFrom(TLibAllocYear& S, TLibAllocYear& D, const TAlcClsAr& T);
  void DecodeOld(const std::string& sProps, const TAlcClsAr& readTree, const TAlcClsAr& mapActive);
  // The one walk of the three SumRates: the rate texts (replaced by the scenario's in a stochastic
  // run) over the places of the allocation in tree order. Each fund category held gets
  // fund(category, weight, its ","-fields of sRates2); each first-level sub-class without
  // categories gets direct(sub-class, weight, its "|"-fields of sRates, income), where income
  // points at the income rate grown to Year, or is null when the token gives no income rate.
  template <class Fund, class Direct>
  void WalkRates(std::string sRates, std::string sRates2, const std::string& sGrowRates, int Year, Fund&& fund,
                 Direct&& direct) const;
};

// A normally distributed random number by the polar method from the platform's generator.
double RandomNormal(double Mean, double StdDev);

}  // namespace zq
