#pragma once
// A corporation's residence in a province or territory, with the yearly credit and carry-forward
// amounts the user enters for it. The corporate return reads the amounts through the accessors;
// an amount with a "...ToYear" limit applies up to and including that year. TRJResidence is a
// residential property held by a corporation: it deducts no mortgage interest in a year in which
// the property earns income.
#include <cstdint>

#include "items/assets/ZQFnRentProp.h"
#include "items/loans/ZQFnResidences.h"

namespace zq {

// Shared settings code of the provincial residences: the amounts are stored after the residence's
// own keys, decimals with "." and years as integers; bad or missing text reads as 0.
class TRJResBase : public TResidence {
public:
  using TResidence::TResidence;
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  // A new residence sets every year limit to the plan year (in the item's fiscal year), kept
  // within the first owner's life.
  void AfterNewCreated(TSharesList* slOwners) override;

protected:
  struct TResKey {
    const char* Key;
    double* Amount;       // one of the two is set
    std::int32_t* Year;
  };
  // The class's keys in stored order.
  virtual std::vector<TResKey> Keys() { return {}; }
  bool HasYearLimits();
};

class TRJResAB : public TRJResBase {
public:
  using TRJResBase::TRJResBase;
  static TItemClass ClassInfo();
  double Roy = 0, X = 0;

protected:
  std::vector<TResKey> Keys() override;
};

class TRJResBC : public TRJResBase {
public:
  using TRJResBase::TRJResBase;
  static TItemClass ClassInfo();
  double VenCapCfwd = 0, VenCap = 0;
  std::int32_t LogToYear = 0, FilmToYear = 0, MinExToYear = 0;
  double Log(std::int32_t Year) const { return GetContProp(FLog, Year, LogToYear); }
  double Film(std::int32_t Year) const { return GetContProp(FFilm, Year, FilmToYear); }
  double MinEx(std::int32_t Year) const { return GetContProp(FMinEx, Year, MinExToYear); }

protected:
  double FLog = 0, FFilm = 0, FMinEx = 0;
  std::vector<TResKey> Keys() override;
};

// Manitoba and New Brunswick hold a film amount alone.
class TRJResMB : public TRJResBase {
public:
  using TRJResBase::TRJResBase;
  static TItemClass ClassInfo();
  std::int32_t FilmToYear = 0;
  double Film(std::int32_t Year) const { return GetContProp(FFilm, Year, FilmToYear); }

protected:
  double FFilm = 0;
  std::vector<TResKey> Keys() override;
};

class TRJResNB : public TRJResBase {
public:
  using TRJResBase::TRJResBase;
  static TItemClass ClassInfo();
  std::int32_t FilmToYear = 0;
  double Film(std::int32_t Year) const { return GetContProp(FFilm, Year, FilmToYear); }

protected:
  double FFilm = 0;
  std::vector<TResKey> Keys() override;
};

class TRJResNL : public TRJResBase {
public:
  using TRJResBase::TRJResBase;
  static TItemClass ClassInfo();
  std::int32_t FilmToYear = 0, DEIToYear = 0;
  double Film(std::int32_t Year) const { return GetContProp(FFilm, Year, FilmToYear); }
  double DEI(std::int32_t Year) const { return GetContProp(FDEI, Year, DEIToYear); }

protected:
  double FFilm = 0, FDEI = 0;
  std::vector<TResKey> Keys() override;
};

class TRJResNS : public TRJResBase {
public:
  using TRJResBase::TRJResBase;
  static TItemClass ClassInfo();
  double TRNSB = 0, EE = 0, VC = 0;
  std::int32_t FilmToYear = 0;
  double Film(std::int32_t Year) const { return GetContProp(FFilm, Year, FilmToYear); }

protected:
  double FFilm = 0;
  std::vector<TResKey> Keys() override;
};

class TRJResON : public TRJResBase {
public:
  using TRJResBase::TRJResBase;
  static TItemClass ClassInfo();
  double SBDCCfwd = 0, OIDMTC = 0;
  std::int32_t FilmToYear = 0;
  double Film(std::int32_t Year) const { return GetContProp(FFilm, Year, FilmToYear); }

protected:
  double FFilm = 0;
  std::vector<TResKey> Keys() override;
};

class TRJResPE : public TRJResBase {
public:
  using TRJResBase::TRJResBase;
  static TItemClass ClassInfo();
  std::int32_t CorpInvToYear = 0;
  double CorpInv(std::int32_t Year) const { return GetContProp(FCorpInv, Year, CorpInvToYear); }

protected:
  double FCorpInv = 0;
  std::vector<TResKey> Keys() override;
};

// The Quebec film amount has no year limit: readers take the field.
class TRJResQC : public TRJResBase {
public:
  using TRJResBase::TRJResBase;
  static TItemClass ClassInfo();
  double Film = 0, X = 0;
  std::int32_t LogToYear = 0;
  double Log(std::int32_t Year) const { return GetContProp(FLog, Year, LogToYear); }

protected:
  double FLog = 0;
  std::vector<TResKey> Keys() override;
};

class TRJResSK : public TRJResBase {
public:
  using TRJResBase::TRJResBase;
  static TItemClass ClassInfo();
  double MPRI = 0;

protected:
  std::vector<TResKey> Keys() override;
};

// The territories without amounts of their own are marked changed when created.
class TRJResNT : public TRJResBase {
public:
  using TRJResBase::TRJResBase;
  static TItemClass ClassInfo();
  void AfterNewCreated(TSharesList* slOwners) override;
};

class TRJResNU : public TRJResBase {
public:
  using TRJResBase::TRJResBase;
  static TItemClass ClassInfo();
  void AfterNewCreated(TSharesList* slOwners) override;
};

class TRJResYT : public TRJResBase {
public:
  using TRJResBase::TRJResBase;
  static TItemClass ClassInfo();
  std::int32_t MinExToYear = 0;
  double MinEx(std::int32_t Year) const { return GetContProp(FMinEx, Year, MinExToYear); }

protected:
  double FMinEx = 0;
  std::vector<TResKey> Keys() override;
};

class TRJResidence : public TRentProp {
public:
  using TRentProp::TRentProp;
  static TItemClass ClassInfo();
  void ApplyRate() override;
};

}  // namespace zq
