#pragma once
// The share lists of the parties: how something is divided among parties in percent (TSharesList
// of TPayer), the share lists by year (TIntHashSharesList) and the beneficiary lists (TBenef).
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "foundation/ZQFnParty_Codes.h"
#include "foundation/ZQFixedPool.h"
#include "foundation/ZQFnParty_Lists.h"
#include "foundation/ZQKeyedList.h"
#include "foundation/ZQOwnedList.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQStrings.h"  // TObject

namespace zq {

class TParty;
class TParticipant;

// One share of a share list: a party and its percentage.
class TPayer {
public:
  TPayer() = default;
  TPayer(const TPayer&) = delete;
  TPayer& operator=(const TPayer&) = delete;

  // A plan holds two or three payers for each of its pays: they come from a pool of their own.
  static void* operator new(std::size_t n) { return TFixedPool<sizeof(TPayer), alignof(TPayer)>::Alloc(n); }
  // For a new-expression whose payer is never made (delete itself goes to the form below it).
  static void operator delete(void* p, std::size_t n) noexcept {
    TFixedPool<sizeof(TPayer), alignof(TPayer)>::Free(p, n);
  }
  // Frees the payer where it was made: its pool, or the general allocator (NewBeside).
  static void operator delete(TPayer* p, std::destroying_delete_t) noexcept {
    const bool beside = p->fBeside;
    p->~TPayer();
    if (beside)
      ::operator delete(static_cast<void*>(p));
    else
      TFixedPool<sizeof(TPayer), alignof(TPayer)>::Free(p, sizeof(TPayer));
  }
  // A payer made by the general allocator, that is, next to what was made just before it rather
  // than among the payers of the plan's pays. The owners of an item are read for every lookup of
  // items by owner: made with their list they share its cache lines instead of costing a read far
  // away in the pool each.
  static std::unique_ptr<TPayer> NewBeside();

  double Share = 0;          // percent
  TParty* Party = nullptr;   // not owned, except a temporary party the payer was given
  TSparseStr Props;          // empty for nearly every payer
  bool Enabled = true;

private:
  bool fBeside = false;  // made by NewBeside

public:

  // Makes Party a temporary party that this payer owns.
  void AdoptParty(std::unique_ptr<TParty> party);
  // True when Party is the temporary party this payer owns.
  bool OwnsParty() const { return fTmpParty != nullptr && fTmpParty.get() == Party; }
  // A party this payer owns, or a party with ID -10: written with its name, copied by value.
  bool HasTempParty() const;

private:
  std::unique_ptr<TParty> fTmpParty;
};

// How something is divided among parties in percent. The list owns its payers (the owned list:
// Count, Get, Put, Add, Insert, Delete, IndexOf, Exchange); most lists have one or two, which it
// holds without a room of its own on the heap.
class TSharesList : public TOwnedList<TPayer, 2> {
public:
  TSharesList() = default;
  TSharesList(const TSharesList&) = delete;
  TSharesList& operator=(const TSharesList&) = delete;
  ~TSharesList() override;

  // A payer for this list, not added yet; the shares added make their payers through it.
  virtual std::unique_ptr<TPayer> NewPayer() const { return std::make_unique<TPayer>(); }

  // Frees every payer and the temporary parties they own.
  virtual void Clear();
  // Adds Share to the payer of Party when there is one (and Party is not null), else appends a
  // new payer. The list does not own Party.
  virtual TPayer* AddShare(TParty* Party, double Share);
  // Appends a new payer that owns the temporary party Party.
  TPayer* AddShare(std::unique_ptr<TParty> Party, double Share);
  void DeleteParty(const TParty* Party);
  TPayer* Find(const TParty* Party) const;
  TPayer* FindByPartyID(std::int32_t PartyID) const;
  double ShareVal(const TParty* Party) const;
  double ShareVal(std::int32_t PartyID) const;
  double Sum() const;
  double JointShareVal() const;
  bool OwnedByJoint() const;
  int PrincPartyCount() const;
  TPayer* GetPrincParty(int Index) const;
  TPayer* PrincParty(int Index) const { return GetPrincParty(Index); }
  int PrincPartyCountByShare(double CountShare) const;
  int ShareCount(std::span<const double> Shares) const;
  int ShareCount(std::initializer_list<double> Shares) const;
  void SetEqualShares();
  // Brings the shares to 100 percent (see FixShares) and returns the sum of the incoming shares.
  // A list that already sums to exactly 100 with every share within 0 to 100 is left untouched.
  // A list that sums to 100 only through shares outside 0 to 100 is corrected too, and the result
  // is then the sum of the shares' magnitudes (above 100), so that the caller sees the change.
  // PayerToChange must be -1 or a payer's index (else ERangeError).
  double Validate(int PayerToChange, int FracLength);
  static double FixShares(std::span<double> Shares, int ShareToChange, int FracLength);
  static double FixSharesExcept(std::span<double> Shares, int ShareToSkip, int FracLength);
  void CopySharesFrom(const TSharesList* slSrc);
  void Assign(const TSharesList* src);
  static void SumLists(const TSharesList* sl1, const TSharesList* sl2, TSharesList& slSum);
  bool CompareByPartyId(const TSharesList& list, bool PrincOnly, bool OwnJntOnly) const;

  // "ID:share[:props]" per payer with a party, joined by ","; a temporary party is written
  // "ID|first name".
  virtual std::string GetAsString() const;
  std::string AsString() const { return GetAsString(); }
  // Replaces the content by the text; parties are looked up by ID in Parties, "ID|name" makes a
  // temporary participant that the list owns.
  virtual void SetAsString(const std::string& Val, const TParticipantList& Parties);
  void SetAsString(const std::string& Val, const TPartyList& Parties);

private:
  void AddShareOf(const TPayer& src, bool copyFlags);
  template <class L>
  void SetAsStringFrom(const std::string& Val, const L& Parties);
};

// The owners of an item (TFinItem::ItemOwners): a share list whose payers are made next to it
// by the general allocator (TPayer::NewBeside), since lookups of items by owner read them far
// more often than they change.
class TItemOwners final : public TSharesList {
public:
  std::unique_ptr<TPayer> NewPayer() const override { return TPayer::NewBeside(); }
};

// Share lists by an integer key (a year), ascending, one per key. With DestroyVals the container
// frees the share lists of the records it removes.
class TIntHashSharesList {
public:
  TIntHashSharesList() = default;
  TIntHashSharesList(const TIntHashSharesList&) = delete;
  TIntHashSharesList& operator=(const TIntHashSharesList&) = delete;
  ~TIntHashSharesList();

  bool DestroyVals = false;

  int Count() const { return fItems.Count(); }
  std::int32_t Key(int Index) const;
  TSharesList* ValAt(int Index) const;
  // The list of the key, nullptr when absent.
  TSharesList* GetVal(std::int32_t Key) const;
  TSharesList* Vals(std::int32_t Key) const { return GetVal(Key); }
  // Sets the key's list, inserting a record when the key is new. A replaced value is not freed:
  // it is returned (nullptr when the key was new), and the caller decides what becomes of it.
  TSharesList* PutVal(std::int32_t Key, TSharesList* Val);
  void Clear();
  void DelInd(int Index);
  void DelKey(std::int32_t Key);

private:
  struct Rec {
    std::int32_t Ind = 0;
    TSharesList* Val = nullptr;
  };
  void FreeVal(TSharesList* val);
  TKeyedList<Rec> fItems;
};

// The beneficiaries of an asset of one participant, with contingent beneficiaries and the
// disposition chosen for the asset.
class TBenef : public TSharesList {
public:
  TBenef() = default;
  ~TBenef() override;

  TDateTime fDspDate = 0;
  TParticipant* Participant = nullptr;  // not owned
  bool EstDbt = false;
  std::unique_ptr<TSharesList> Contingent;
  TDspType DspType = DSPNONE;
  TParticipant* DspParty = nullptr;     // not owned
  std::int32_t DspItemID = 0;
  TObject* DspItem = nullptr;           // not owned, not persisted
  double DspComm = 0;
  double DspVal = -1;
  bool DspCG = false;
  bool Flag = false;                    // working flag
  std::int32_t TmpCG = 0;               // working value
  bool QualifiesForCEI = false;
  bool DSPTransferLiab = false;

  TDateTime DspDate() const { return fDspDate; }
  void SetDspDate(TDateTime v) { fDspDate = v; }

  // The share list's Clear, then the contingent list's (which stays).
  void Clear() override;
  using TSharesList::Assign;
  // The shares, the disposition and a copy of the contingent list; a null src only clears.
  void Assign(const TBenef* src);
  int GetRealizeCG(int Index) const;
  void SetRealizeCG(int Index, int Value);
  int RealizeCG(int Index) const { return GetRealizeCG(Index); }

  // "participant:disposition:payers[|contingent payers]"; empty without a participant.
  // Participant 2, no disposition, beneficiary 5 at 100 percent: 2:0,0,0,0,0,-1,0,0,0,0:5,100
  std::string Encode() const;
  // Adds to the list as it is; parties are looked up by ID in Parties.
  void Decode(const std::string& str, const TParticipantList& Parties);

  // Some participant has tax status 5 and is disabled or infirm.
  static bool HasHenson(const TParticipantList& Participants);
  // The last participant (in list order, IDs above 0, PartyID itself skipped) whose tax status for
  // Year (or SecondTaxStatus, for a parent of relation 6 whose OtherPartySpouseID is PartyID) is
  // one of Statuses; nullptr when none.
  static TParticipant* GetPartnerByTaxStatus(std::int32_t PartyID,
                                             const TParticipantList& Participants,
                                             const std::vector<std::uint8_t>& Statuses, int Year);
  // The trust kinds an inter vivos trust of these persons may take.
  static TTrustKindSet GetIVTrustTypes(const std::vector<TParticipant*>& Persons,
                                       const TParticipantList& Participants, int Year,
                                       bool CheckLifeExp);
};

}  // namespace zq
