// Share records in use: sales against the average cost, deposits, reallocation to a new
// allocation, the yearly turnover with its regional gains, and the weighted queries.
#include <algorithm>
#include <cmath>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQFormat.h"
#include "portfolio/ZQPTTools_Alloc.h"
#include "portfolio/ZQPTTools_Refs.h"

namespace zq {

// Turns money flowing through an account into share sales, purchases and taxable gains. Each
// record keeps a number of shares, a price and a cost (SharesACB); sales go through SellShares,
// which takes cost out at the average, and the gain is then spread here over four regions by the
// percents in Geo. In a yearly run TurnOverShares first deals with a changed allocation, then lets
// the records grow and reinvest. A sale has to come before a rebuild, which replaces the records
// whose cost it needs. Share is a fraction of the account, so flows are split by multiplying with
// it.
void TPortfolioBaseShares::AddGeoGains(const TPortSubclsShares& Rec, double Gain,
                                       std::array<double, 4>& Gains) {
  for (std::size_t i = 0; i < 4; ++i) Gains[i] += Gain * Rec.Geo[i] / 100;
}

// Sells for Value at the record's price and returns the gain over average cost. With 100 shares
// that cost 1000 and a price of 15, selling 300 takes 20 shares with a cost of 200: the gain is
// 100, and 80 shares with a cost of 800 remain. GainOnly computes the same gain but leaves the
// record as it is.
double TPortfolioBaseShares::SellShares(TPortSubclsShares* Rec, bool, double Value, bool GainOnly) {
  if (!Rec) return 0;
  double n = std::fabs(Rec->PricePerShare) <= 0.0001 ? 0 : std::fabs(Value / Rec->PricePerShare);
  // A price older than the value asks for more shares than the record holds: it sells them all,
  // and no more cost than it holds.
  if (Rec->fSharesNumber > 0) n = std::min(n, Rec->fSharesNumber);
  double avg = 0, gain = 0;
  if (std::fabs(Rec->fSharesNumber) > 0.0001) {
    avg = Rec->SharesACB / Rec->fSharesNumber;
    gain = Value - n * avg;
  }
  // Without a usable price no shares can be counted, so the whole Value must not pass for a gain.
  if (n == 0) gain = 0;
  if (GainOnly) return gain;
  Rec->SharesACB = std::max(0.0, Rec->SharesACB - n * avg);
  Rec->fSharesNumber = std::round(std::max(0.0, Rec->fSharesNumber - n) * 1e4) / 1e4;
  return gain;
}

double TPortfolioBaseShares::SellAllShares(bool GainOnly, double Value) {
  double sum = 0;
  for (int i = 0; i < Shares.Count(); ++i) {
    TPortSubclsShares* r = Shares.Get(i);
    sum += SellShares(r, false, Value * r->Share, GainOnly);
  }
  return sum;
}

// Spreads one deposit or withdrawal over the records by their shares. A positive Value buys and a
// negative one sells, filling Gains. An ACBValue of -1 means that a deposit's cost equals its
// Value; another figure lets money come in with a different cost. A test run looks at withdrawals
// alone and skips records without a positive NRate.
void TPortfolioBaseShares::AdjustShares(std::int32_t, std::array<double, 4>& Gains, double Value,
                                        bool TestOnly, bool SellFromLowerPrice, double ACBValue,
                                        bool SetPrice) {
  Gains = {};
  if (TestOnly) {
    if (Value >= 0) return;
    for (int i = 0; i < Shares.Count(); ++i) {
      TPortSubclsShares* r = Shares.Get(i);
      if (r->NRate <= 0) continue;
      AddGeoGains(*r, SellShares(r, SellFromLowerPrice, -Value * r->Share, !SetPrice), Gains);
    }
    return;
  }
  if (ACBValue == -1) ACBValue = Value;
  for (int i = 0; i < Shares.Count(); ++i) {
    TPortSubclsShares* r = Shares.Get(i);
    if (Value <= 0) {
      AddGeoGains(*r, SellShares(r, SellFromLowerPrice, -Value * r->Share, false), Gains);
      continue;
    }
    r->SharesACB += ACBValue * r->Share;
    if (std::fabs(r->PricePerShare) > 0.00001 && r->fSharesNumber > 0) {
      // A deposit buys at the current price. A record that has no price or no shares yet is opened
      // with 100 shares if SetPrice allows it; otherwise just its cost grows.
      r->fSharesNumber += Value * r->Share / r->PricePerShare;
    } else if (SetPrice) {
      if (std::fabs(r->fSharesNumber) < 0.1) r->fSharesNumber = 100;
      r->PricePerShare = Value / r->fSharesNumber;
    }
  }
}

double TPortfolioBaseShares::AdjustShares(std::int32_t Year, double Value, bool TestOnly,
                                          bool SellFromLowerPrice, double ACBValue, bool SetPrice) {
  std::array<double, 4> gains{};
  AdjustShares(Year, gains, Value, TestOnly, SellFromLowerPrice, ACBValue, SetPrice);
  return gains[0] + gains[1] + gains[2] + gains[3];
}

// Moves the records from one allocation to another and reports the gains of the sales made here.
// Equal references change nothing. In the PAT_AA case only the difference between old and new
// share is traded, so an unchanged part realises no gain.
void TPortfolioBaseShares::ReallocShares(const std::string& OldRef, const std::string& NewRef,
                                         std::array<double, 4>& Gains, std::int32_t Year,
                                         double TotalValue) {
  Gains = {};
  if (OldRef == NewRef) return;
  switch (GetAllocRefType(NewRef)) {
    // A whole-account record replaces the records of the old allocation.
    case PAT_Basic:
      ClearShares();
      SetBasicShares(NewRef, true, TotalValue);
      break;
    case PAT_SMA:
      ClearShares();
      SetSMAShares(NewRef, true, TotalValue);
      break;
    case PAT_Dtl: SetDtlShares(NewRef, true, TotalValue, -1); break;
    case PAT_AA: {
      SetLibShares(GetLibAllocRefStr(NewRef), false, TotalValue);
      for (int i = 0; i < Shares.Count(); ++i) {
        TPortSubclsShares* r = Shares.Get(i);
        const double c = TotalValue * r->Share - TotalValue * r->OldShare;
        if (c < 0) {
          AddGeoGains(*r, SellShares(r, false, -c, false), Gains);
        } else if (c > 0) {
          if (r->FLastPrice == 0)
            r->SetLastPriceAmount(1);
          else
            r->SetLastPriceAmount(r->LastPriceAmount() + c / r->FLastPrice);
        }
        // Adds the percentage points this record gave up: going from 0.4 to 0.3 gives (1 - 0.75) *
        // 0.4 * 100 = 10. Records that grew add 0, so a switch is not counted on both sides.
        if (r->OldShare != 0)
          TurnoverRateByReallocYear->PutVal(
              Year, TurnoverRateByReallocYear->GetVal(Year) +
                        std::max(0.0, 1 - r->Share / r->OldShare) * r->OldShare * 100);
      }
      // Emptied records may go only now, because the loop above still needed them to sell their
      // shares.
      ClearZiroShares();
      break;
    }
    default: break;
  }
}

double TPortfolioBaseShares::ReallocShares(const std::string& OldRef, const std::string& NewRef,
                                           double TotalValue) {
  std::array<double, 4> gains{};
  ReallocShares(OldRef, NewRef, gains, -1, TotalValue);
  return gains[0] + gains[1] + gains[2] + gains[3];
}

// Compares the allocation of Year with that of the year before, and with the current holdings when
// that earlier year has none.
void TPortfolioBaseShares::ReallocShares(std::int32_t Year, std::array<double, 4>& Gains,
                                         double TotalValue) {
  bool found = false;
  std::string oldRef = OwnershipRefOfYear(Year - 1, found);
  if (!found) oldRef = CURHOLD;
  const std::string newRef = OwnershipRefOfYear(Year, found);
  ReallocShares(oldRef, newRef, Gains, Year, TotalValue);
}

namespace {

// The target fraction of a record in a new detailed allocation.
double TvDtlTarget(const TPortSubclsShares& r, const std::string& Future, const std::string& NewAlloc) {
  double s = 0;
  if (!Future.empty()) {
    TCHPortAllocation::FindShareForSubClassUID(Future, r.SubClassUID, s);
    return s;
  }
  std::string rest = NewAlloc;
  while (!rest.empty()) {
    const std::string item = ExtractToken(rest, "|");
    if (std::uint32_t(StrToInt62(GetNthToken(item, ":", 1))) != r.SubClassUID) continue;
    s = StrToFloatDefDot(GetNthToken(GetNthToken(item, ":", 2), ",", 1), 0) / 100;
  }
  return s;
}

}  // namespace

// Runs one year for the records. Gains receives everything realised, by region, while TurnOverGain
// is the part that arose after the change of allocation. The withdrawn arguments tell how much of
// the income left the account, and so does not raise the cost.
void TPortfolioBaseShares::TurnOverShares(std::int32_t Year, std::array<double, 4>& Gains,
                                          double CurValue, double ReinvValue, double GrowthK,
                                          double& TurnOverGain, double WithdrawnID, bool CGWithdrawn,
                                          double WithdrawnROC) {
  Gains = {};
  TurnOverGain = 0;
  bool found = false;
  std::string oldRef = OwnershipRefOfYear(Year - 1, found);
  if (!found || Year - 1 < CurYear) oldRef = CURHOLD;
  const std::string newRef = OwnershipRefOfYear(Year, found);
  const TPortAllocType oldKind = GetAllocRefType(oldRef), newKind = GetAllocRefType(newRef);
  const std::string oldUID = GetNthToken(oldRef, "|", 2), newUID = GetNthToken(newRef, "|", 2);
  const std::string oldPreset = GetLibAllocRefStr(oldRef), newPreset = GetLibAllocRefStr(newRef);
  const bool balanceCalc = md && md->DoingBalanceCalc.Act;
  if (!balanceCalc) lSpecProps->SetValue("CalcACBDtl" + std::to_string(Year), "");

  // Between two PAT_AA allocations ReallocShares trades the differences itself, so the full sales
  // and the rebuild below are skipped.
  if (oldKind == PAT_AA && newKind == PAT_AA) {
    ReallocShares(oldRef, newRef, Gains, Year, CurValue);
    if (oldPreset != newPreset) {
      if (TurnoverRate)
        InitTurnoverRate(newRef, "", GetAllocRefLibTurnOverRate(newRef), CurValue, -1);
      SetLibShares(newPreset, true, CurValue);
    }
  } else {
    // Two detailed allocations can share the ID "1" and still differ, so their allocation texts
    // have to be compared as well.
    const bool dtlChanged = oldKind == PAT_Dtl && newKind == PAT_Dtl && oldUID == "1" &&
                            newUID == "1" && GetAllocRefAllocStr(oldRef) != GetAllocRefAllocStr(newRef);
    const bool uidChanged = oldUID != newUID;
    if ((oldKind == PAT_Basic || oldKind == PAT_SMA) && uidChanged) {
      if (Shares.Count() > 0) {
        TPortSubclsShares* r = Shares.Get(0);
        const double gain = SellShares(r, false, CurValue, false);
        if (oldKind == PAT_Basic)
          Gains[0] += gain;
        else
          AddGeoGains(*r, gain, Gains);
      }
      TurnoverRateByReallocYear->PutVal(Year, 100);
    } else if (oldKind == PAT_AA && uidChanged) {
      for (int i = 0; i < Shares.Count(); ++i) {
        TPortSubclsShares* r = Shares.Get(i);
        AddGeoGains(*r, SellShares(r, false, CurValue * r->Share, false), Gains);
      }
      TurnoverRateByReallocYear->PutVal(Year, 100);
    } else if (oldKind == PAT_Dtl && (uidChanged || dtlChanged)) {
      const TFinItem* own = GetOwnership();
      const std::string future =
          newKind == PAT_Dtl && !balanceCalc && own
              ? own->SpecProps().Values("FuturePortAllocationDtl" + std::to_string(Year))
              : std::string();
      const std::string newAlloc = GetAllocRefAllocStr(newRef);
      for (int i = 0; i < Shares.Count(); ++i) {
        TPortSubclsShares* r = Shares.Get(i);
        const double s = newKind == PAT_Dtl ? TvDtlTarget(*r, future, newAlloc) : 0;
        const double share = r->Share;
        // Sells just the part above the new target. With 100000 in the account, a share of 0.4 and
        // a target of 0.25, that is 15000, and the turnover of the year rises by 15 points. If the
        // new kind is not detailed, the target is 0 and all is sold.
        AddGeoGains(*r, SellShares(r, false, std::max(0.0, CurValue * share - CurValue * s), false), Gains);
        if (share != 0)
          TurnoverRateByReallocYear->PutVal(
              Year, TurnoverRateByReallocYear->GetVal(Year) + std::max(0.0, 1 - s / share) * share * 100);
      }
    }
    if (uidChanged || dtlChanged) {
      switch (newKind) {
        case PAT_Basic:
          ClearShares();
          SetBasicShares(newRef, true, CurValue);
          break;
        case PAT_SMA:
          ClearShares();
          SetSMAShares(newRef, true, CurValue);
          break;
        case PAT_AA:
          ClearShares();
          if (TurnoverRate) InitTurnoverRate(newRef, "", GetAllocRefLibTurnOverRate(newRef), CurValue, -1);
          SetLibShares(newPreset, true, CurValue);
          break;
        case PAT_Dtl:
          SetDtlShares(newRef, true, CurValue, Year);
          ClearZiroShares();
          break;
        default: break;
      }
    }
  }
  // Remembers the gains of the switch, so that they can be taken out of TurnOverGain at the end.
  const double g0 = Gains[0] + Gains[1] + Gains[2] + Gains[3];

  for (int i = 0; i < Shares.Count(); ++i) {
    TPortSubclsShares* r = Shares.Get(i);
    const double s = r->Share, base = CurValue * s;
    // u is the change in cost. Income that stays invested raises it, as it was bought with new
    // money, and returned capital lowers it. A base of 10000 with an IDRate of 0.02, half of it
    // withdrawn and GrowthK 1, adds 100.
    double u = base * r->IDRate * GrowthK * (1 - WithdrawnID);
    if (!CGWithdrawn) u += base * r->CGRate * GrowthK;
    u += base * r->OptPrem * GrowthK;
    u -= base * r->ROCRate * GrowthK * (1 - WithdrawnROC);
    double g = r->NRate;
    // GetCGRateOverTime works in percent, hence the factor of 100 on the way in and out.
    if (newKind == PAT_Basic) g = GetCGRateOverTime(Year, newRef, r->NRate * 100) / 100;
    double t = base * g * r->TurnOverR;
    u += t * GrowthK;
    r->SharesACB = std::max(0.0, r->SharesACB + u);
    if (r->ROCRate > 0) t = std::max(0.0, base * r->ROCRate - r->SharesACB);
    AddGeoGains(*r, t, Gains);
    // The record's fee is a percent; the growth rate a fraction.
    if (std::fabs(r->fSharesNumber) > 1)
      r->PricePerShare = (GrowthK * std::max(0.0, r->NRate - r->Fees / 100) + 1) * base / r->fSharesNumber;
    // Reinvested money buys at the price after growth, so the price must be set first. With a base
    // of 10000, 100 shares, an NRate of 0.06 and a fee of 1, the price becomes 105, and
    // reinvesting 210 at a share of 1 adds 2 shares.
    if (r->PricePerShare != 0)
      r->fSharesNumber = std::max(0.0, r->fSharesNumber + ReinvValue * s / r->PricePerShare);
  }
  TurnOverGain = Gains[0] + Gains[1] + Gains[2] + Gains[3] - g0;
}

double TPortfolioBaseShares::TurnOverShares(std::int32_t Year, double CurValue, double ReinvValue,
                                            double GrowthK, double& TurnOverGain, double WithdrawnID,
                                            bool CGWithdrawn, double WithdrawnROC) {
  std::array<double, 4> gains{};
  TurnOverShares(Year, gains, CurValue, ReinvValue, GrowthK, TurnOverGain, WithdrawnID, CGWithdrawn,
                 WithdrawnROC);
  return gains[0] + gains[1] + gains[2] + gains[3];
}

// Makes the cost equal to the value, which wipes out the gain built up so far.
void TPortfolioBaseShares::SetSharesACBToCurVal(double CurValue) {
  for (int i = 0; i < Shares.Count(); ++i) Shares.Get(i)->SharesACB = CurValue * Shares.Get(i)->Share;
}

// Sums TaxedPercent of the gain as if the account were sold at PortValue. This is no mere query:
// records with a positive NRate are really sold and lose shares and cost, while for the others
// just the gain is computed.
double TPortfolioBaseShares::GetCGFromUnrealizedGains(double TaxedPercent, double PortValue) {
  double sum = 0;
  for (int i = 0; i < Shares.Count(); ++i) {
    TPortSubclsShares* r = Shares.Get(i);
    const double s = PortValue * r->Share;
    if (r->NRate > 0 && s > 0)
      sum += TaxedPercent * SellShares(r, false, s, false) / 100;
    else if (r->NRate <= 0)
      sum += TaxedPercent * SellShares(r, false, s, true) / 100;
  }
  return sum;
}

double TPortfolioBaseShares::GetACB(std::string& Text) const {
  Text.clear();
  double sum = 0;
  for (int i = 0; i < Shares.Count(); ++i) {
    const TPortSubclsShares* r = Shares.Get(i);
    sum += r->SharesACB;
    Text += IntToStr62(r->SubClassUID, 0) + ":" + FloatToStrDot(r->SharesACB) + "|";
  }
  return sum;
}

double TPortfolioBaseShares::GetSharesTurnOverRate() const {
  double sum = 0;
  for (int i = 0; i < Shares.Count(); ++i) sum += Shares.Get(i)->TurnOverR * Shares.Get(i)->Share;
  return sum;
}

double TPortfolioBaseShares::GetAvgTurnRate() const {
  double sum = 0;
  for (int i = 0; i < Shares.Count(); ++i)
    if (Shares.Get(i)->Share != 0) sum += Shares.Get(i)->TurnOverR * Shares.Get(i)->Share;
  return sum;
}

double TPortfolioBaseShares::GetOptPremRate() const {
  double sum = 0;
  for (int i = 0; i < Shares.Count(); ++i) sum += Shares.Get(i)->OptPrem * Shares.Get(i)->Share;
  return sum;
}

// Counts subclasses whose dividend is a fixed amount for a share. It grows once for each year
// after CurYear: 2.00 at 5 percent is 2.205 two years on, or 220.5 for a Number of 100.
double TPortfolioBaseShares::GetDividendsInDlrAmount(std::int32_t Year) const {
  double sum = 0;
  for (int i = 0; i < Shares.Count(); ++i) {
    const TPortSubclsShares* r = Shares.Get(i);
    const TAssetSubClass* sub = FindDtlSubClass(r->SubClassUID);
    if (!sub || !sub->DividendsAsDlr) continue;
    double amount = sub->Dvd;
    for (std::int32_t y = CurYear + 1; y <= Year; ++y) amount *= 1 + sub->DvdGR / 100;
    sum += amount * r->Number;
  }
  return sum;
}

}  // namespace zq
