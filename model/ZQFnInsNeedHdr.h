#pragma once
// Insurance-need headers: the inputs and last result of one insurance-needs analysis of one person
// (which need, for whom, as of which date, the current cover, the need, whether it was computed),
// with the analysis options of its kind. The corporate kinds add one record per corporation with
// the need split by purpose. A plan model keeps them in its setting "InsHdrs".
//
// Text form. Numbers: R62 is an integer in base 62 ("0"-"9", "A"-"Z", "a"-"z"), most significant
// digit first, "-" before a negative value; F62 the whole part of a double as R62; U62 a unique ID
// in base 62 with the least significant digit first; DEC a decimal integer; FLT a decimal number
// with ".". Booleans are R62 of 0 or 1.
//   header:    D, need type (R62), D, party UID (R62 of the unsigned value), D, the date rounded
//              to the nearest whole day (R62); every writer passes "," as D
//   base body: "," cover (F62) "," need (F62) "," computed flag
//   kind body: each field after ","; the corporate kinds write the number of records (R62), each
//              record as one field of ":"-joined values, then EndSalary (DEC)
// Empty R62, F62 and U62 values read as 0. An R62 or F62 value with a character outside the 62
// digits, or too large for its field, raises EConvertError and no header is built; U62, DEC and
// FLT values never fail (DEC and FLT fall back to their defaults).
//
// Fields after the last one a kind knows, and values after the last one a record knows (a later
// writer's), are kept as read and written back after the known ones, so a header read and written
// again gives the text it was read from.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"

namespace zq {

class TInsNeedHdr {
public:
  TInsNeedHdr(std::uint32_t PartyUid, TDateTime Date) : PartyUid(PartyUid), Date(Date) {}
  virtual ~TInsNeedHdr() = default;
  TInsNeedHdr(const TInsNeedHdr&) = delete;
  TInsNeedHdr& operator=(const TInsNeedHdr&) = delete;

  TNeeds FNeedType = NEEDS_NONE;
  double FCurVal = 0;  // the current cover
  double FNeed = 0;    // the need
  std::uint32_t PartyUid = 0;
  TDateTime Date = 0;
  bool Calculated = false;

  TNeeds NeedType() const { return FNeedType; }
  double CurVal() const { return FCurVal; }
  void SetCurVal(double Value) { FCurVal = Value; }
  double Need() const { return FNeed; }
  void SetNeed(double Value) { FNeed = Value; }

  std::string Encode(char Dlmtr) const;
  // Reads a text of this header's kind. Raises EConvertError on a field that does not read, or
  // when the text names another need type (the header keeps its kind).
  void Decode(const std::string& Text);
  // The header of the kind the text names; nil for a need type outside 1 to 7. Raises
  // EConvertError on a field that does not read.
  static std::unique_ptr<TInsNeedHdr> DecodeNew(const std::string& Text);
  // A header of the kind for the need type; nil for NEEDS_NONE or an unknown type.
  static std::unique_ptr<TInsNeedHdr> NewOfType(TNeeds NeedType, std::uint32_t PartyUid,
                                                TDateTime Date);
  // Takes every field of Src, a header of the same kind, through its text.
  void Assign(const TInsNeedHdr& Src);
  std::unique_ptr<TInsNeedHdr> Clone() const;

protected:
  // The fields after the header part. EncodeBody appends them, each after ","; DecodeBody takes
  // them from the front of Text (which starts after the header's date field and its ",").
  virtual void EncodeBody(std::string& Text) const;
  virtual void DecodeBody(std::string& Text);

private:
  void DecodeRest(std::string& Text);
  std::string fMoreFields;  // the fields after the kind's last one, as read
};

class TInsNeedHdrKXL : public TInsNeedHdr {
public:
  TInsNeedHdrKXL(std::uint32_t PartyUid, TDateTime Date);
  bool NeedLSValid = false;
  double CurValLS = 0, CurValEst = 0, NeedLS = 0, NeedEst = 0;  // lump sum at death and estate
  bool EstCalculated = false;

protected:
  void EncodeBody(std::string& Text) const override;
  void DecodeBody(std::string& Text) override;
};

class TInsNeedHdrKXD : public TInsNeedHdr {
public:
  TInsNeedHdrKXD(std::uint32_t PartyUid, TDateTime Date);
  std::int32_t MedExp = 0;
  bool SellAssets = true;
  double CurValTF = 0;
  std::int32_t BenefEndAge = 65;

protected:
  void EncodeBody(std::string& Text) const override;
  void DecodeBody(std::string& Text) override;
};

class TInsNeedHdrKXCI : public TInsNeedHdr {
public:
  TInsNeedHdrKXCI(std::uint32_t PartyUid, TDateTime Date);
  std::int32_t MedExp = 0;
  bool SellAssets = true;
  bool IncludeLiabPrepayments = false;

protected:
  void EncodeBody(std::string& Text) const override;
  void DecodeBody(std::string& Text) override;
};

class TInsNeedHdrKXLTC : public TInsNeedHdr {
public:
  TInsNeedHdrKXLTC(std::uint32_t PartyUid, TDateTime Date);
  std::int32_t MedExp = 0;
  bool Fac = false;
  bool SellAssets = true;

protected:
  void EncodeBody(std::string& Text) const override;
  void DecodeBody(std::string& Text) override;
};

// ---- the corporate kinds (life, disability, critical illness) ----

// The need of one corporation: fields beginning with Sh hold the shareholder part, those with KE
// the key-employee part. Text: CorpUID (U62), CurVal, Need (F62), HireCharge (R62), CoverVal,
// ShNeed, KENeed (FLT).
struct TInsNeedHdrRJLCorpRec {
  std::uint32_t CorpUID = 0;
  double CurVal = 0, ShNeed = 0, KENeed = 0, CoverVal = 0, Need = 0;
  std::int32_t HireCharge = 0;
  std::string MoreValues;  // values after the known ones, as read (without the leading ":")
};

// Text: CorpUID (U62), CurVal, Need (F62), HireCharge, Severance (R62), ShNeed, KENeed,
// ShBenNeed, KEBenNeed, ShAddNeed, CoverVal (FLT).
struct TInsNeedHdrRJDCorpRec {
  std::uint32_t CorpUID = 0;
  double CurVal = 0, Need = 0, ShNeed = 0, KENeed = 0, ShBenNeed = 0, KEBenNeed = 0,
         ShAddNeed = 0, CoverVal = 0;
  std::int32_t HireCharge = 0, Severance = 0;
  std::string MoreValues;
};

// As the disability record, with WageLoss (R62) after Severance in the text.
struct TInsNeedHdrRJCICorpRec : TInsNeedHdrRJDCorpRec {
  std::int32_t WageLoss = 0;
};

template <class TCorpRec>
class TInsNeedHdrRJ : public TInsNeedHdr {
public:
  std::vector<TCorpRec> CorpRecs;  // one per corporation, in the order they were set
  bool EndSalary = false;

  // A copy of the record of the corporation; a record of zeros when it has none.
  TCorpRec GetCorpRec(std::uint32_t CorpUID) const;
  // Overwrites the record with the same CorpUID in its place, or appends it.
  void SetCorpRec(const TCorpRec& CorpRec);
  bool IsShrNeedEnabled(bool IsEmployee, bool IsShareholder) const {
    (void)IsEmployee;
    return IsShareholder;
  }
  bool IsEmpNeedEnabled(bool IsEmployee, bool IsShareholder) const {
    (void)IsShareholder;
    return IsEmployee;
  }

protected:
  TInsNeedHdrRJ(TNeeds Need, std::uint32_t PartyUid, TDateTime Date);
  void EncodeBody(std::string& Text) const override;
  // Raises EConvertError also for a negative number of records, or one beyond the fields that
  // follow it (each record is one field).
  void DecodeBody(std::string& Text) override;
};

extern template class TInsNeedHdrRJ<TInsNeedHdrRJLCorpRec>;
extern template class TInsNeedHdrRJ<TInsNeedHdrRJDCorpRec>;
extern template class TInsNeedHdrRJ<TInsNeedHdrRJCICorpRec>;

class TInsNeedHdrRJL : public TInsNeedHdrRJ<TInsNeedHdrRJLCorpRec> {
public:
  TInsNeedHdrRJL(std::uint32_t PartyUid, TDateTime Date)
      : TInsNeedHdrRJ(NEEDS_RJ_L, PartyUid, Date) {}
};
class TInsNeedHdrRJD : public TInsNeedHdrRJ<TInsNeedHdrRJDCorpRec> {
public:
  TInsNeedHdrRJD(std::uint32_t PartyUid, TDateTime Date)
      : TInsNeedHdrRJ(NEEDS_RJ_D, PartyUid, Date) {}
};
class TInsNeedHdrRJCI : public TInsNeedHdrRJ<TInsNeedHdrRJCICorpRec> {
public:
  TInsNeedHdrRJCI(std::uint32_t PartyUid, TDateTime Date)
      : TInsNeedHdrRJ(NEEDS_RJ_CI, PartyUid, Date) {}
};

}  // namespace zq
