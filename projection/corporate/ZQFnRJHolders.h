#pragma once
// The details a corporate projection run keeps of every holding of a plan corporation's shares
// (TCCShareDtl) and of every partnership interest in a joint venture (TPartIntDtl): the parties
// involved, the combined operations, the price per share and the chain of yearly totals. The
// driver makes them at set-up and the run context frees them at the end, after writing each
// holding's operations back into its pays.
//
// SortHolders orders the parties of a year so that every party stands before all the parties that
// hold it.
#include <cstdint>
#include <memory>
#include <vector>

#include "items/corporate/ZQFnPCShares.h"

namespace zq {

class TCCShares;
class TCorpShare;
class TCorporation;
class TParticipant;
class TRJPartInt;
class TJointVenture;
class TFinItemList;

class TCCShareDtl {
public:
  // Takes the holding's class and issuer; when both exist also its first owner, the combined
  // operations and the price, and clears the class's additions.
  explicit TCCShareDtl(TCCShares* aCCShs);
  ~TCCShareDtl();
  TCCShareDtl(const TCCShareDtl&) = delete;
  TCCShareDtl& operator=(const TCCShareDtl&) = delete;

  TCCShares* CCShs = nullptr;         // the holding
  TCorpShare* CorpShare = nullptr;    // the class held
  TCorporation* Corp = nullptr;       // the corporation that issued it
  TParticipant* Owner = nullptr;      // the holding's first owner
  std::int32_t OwnLifeExpYearCalc = 0;  // an owner corporation's last year in the issuer's calendar
  TPCSharesOpArray aBuySell;          // the combined operations
  double CurPrice = 0;                // price per share
  std::unique_ptr<TPCSharesYearList> lTTL;  // the yearly totals in year order
  double fMaxNum = 0;                 // what was written through SetMaxNum

  // The holding's number of shares on 1 December of the year, less IRCount from IRYear on.
  double GetMaxNum(std::int32_t Year);
  // Stores Value whatever the year; reading does not return it.
  void SetMaxNum(std::int32_t Year, double Value);
  // The year record of the year; nil when there is none.
  TPCSharesYear* GetYearTTL(std::int32_t aYear) const;
};

class TPartIntDtl {
public:
  explicit TPartIntDtl(TRJPartInt* aPartInt);
  ~TPartIntDtl();
  TPartIntDtl(const TPartIntDtl&) = delete;
  TPartIntDtl& operator=(const TPartIntDtl&) = delete;

  TRJPartInt* PartInt = nullptr;
  bool IsTrust = false;
  TJointVenture* JV = nullptr;
  TParticipant* Owner = nullptr;
  TPCSharesOpArray aBuySell;
  double CurPrice = 0;
  std::unique_ptr<TPCSharesYearList> lTTL;
};

// True when party P holds party H in the year through the holdings, interests or trust interests
// of the lists.
bool PartyHoldsParty(TModelData* md, TParticipant* P, TParticipant* H, const TFinItemList& lCCShares,
                     std::int32_t YearCalc, const TFinItemList& lRJPartInt);

}  // namespace zq
