#pragma once
// Insurance-need headers: the inputs and last result of one insurance-needs analysis of one person
// (which need, for whom, as of which date, the current cover, the need, whether it was computed),
// with the analysis options of its kind. A plan model keeps them in its setting "InsHdrs".
//
// Text form: the delimiter, the need type (base 62), the delimiter, the party UID (base 62), the
// delimiter, the date rounded to a whole day (base 62); then ",", the whole cover and need (base
// 62) and the computed flag; then the kind's fields, each after ",". The corporate kinds keep the
// part after the base fields (their per-corporation records and the end-salary flag) as read, so a
// header written back keeps every field it was read with.
#include <cstdint>
#include <memory>
#include <string>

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
  double FCurVal = 0;
  double FNeed = 0;
  std::uint32_t PartyUid = 0;
  TDateTime Date = 0;
  bool Calculated = false;

  TNeeds NeedType() const { return FNeedType; }

  std::string Encode(char Dlmtr) const;
  // Raises EConvertError on a field that is not base 62.
  void Decode(const std::string& Text);
  // The header of the kind the text names; nil for a need type outside 1 to 7. Raises
  // EConvertError on a field that is not base 62.
  static std::unique_ptr<TInsNeedHdr> DecodeNew(const std::string& Text);
  // A header of the kind for the need type; nil for NEEDS_NONE or an unknown type.
  static std::unique_ptr<TInsNeedHdr> NewOfType(TNeeds NeedType, std::uint32_t PartyUid,
                                                TDateTime Date);
  std::unique_ptr<TInsNeedHdr> Clone() const;

protected:
  // The fields after the header part; Text starts after the header's date field.
  virtual void EncodeBody(std::string& Text) const;
  virtual void DecodeBody(std::string& Text);
};

class TInsNeedHdrKXL : public TInsNeedHdr {
public:
  TInsNeedHdrKXL(std::uint32_t PartyUid, TDateTime Date);
  bool NeedLSValid = false;
  double CurValLS = 0, CurValEst = 0, NeedLS = 0, NeedEst = 0;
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

// The corporate kinds (life, disability, critical illness).
class TInsNeedHdrRJ : public TInsNeedHdr {
public:
  TInsNeedHdrRJ(TNeeds Need, std::uint32_t PartyUid, TDateTime Date);
  // The per-corporation records and the end-salary flag in their text form, each field after ",";
  // no records and EndSalary 0 for a new header.
  std::string CorpBody = ",0,0";

protected:
  void EncodeBody(std::string& Text) const override;
  void DecodeBody(std::string& Text) override;
};
class TInsNeedHdrRJL : public TInsNeedHdrRJ {
public:
  TInsNeedHdrRJL(std::uint32_t PartyUid, TDateTime Date) : TInsNeedHdrRJ(NEEDS_RJ_L, PartyUid, Date) {}
};
class TInsNeedHdrRJD : public TInsNeedHdrRJ {
public:
  TInsNeedHdrRJD(std::uint32_t PartyUid, TDateTime Date) : TInsNeedHdrRJ(NEEDS_RJ_D, PartyUid, Date) {}
};
class TInsNeedHdrRJCI : public TInsNeedHdrRJ {
public:
  TInsNeedHdrRJCI(std::uint32_t PartyUid, TDateTime Date)
      : TInsNeedHdrRJ(NEEDS_RJ_CI, PartyUid, Date) {}
};

}  // namespace zq
