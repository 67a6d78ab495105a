#include "model/ZQFnInsNeedHdr.h"

#include <cmath>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

std::string R62(std::int64_t v) { return Int64ToRadixStr(v, 62); }
std::string F62(double v) { return FloatToRadixStr(v, 62); }
std::string B62(bool v) { return v ? "1" : "0"; }

std::int64_t ReadR62(std::string& Text) { return RadixStrToInt64(ExtractToken(Text, ","), 62, true); }
double ReadF62(std::string& Text) { return RadixStrToFloat(ExtractToken(Text, ","), 62, true); }
bool ReadB62(std::string& Text) { return ReadR62(Text) != 0; }
int ReadDec(std::string& Text, int def) { return StrToIntDef(ExtractToken(Text, ","), def); }

// Reads the header part: need type, party UID and date; Text keeps the body.
void DecodeHdr(std::string& Text, TNeeds& need, std::uint32_t& uid, TDateTime& date) {
  std::string d = Text.empty() ? std::string(",") : Text.substr(0, 1);
  if (!Text.empty()) Text.erase(0, 1);
  need = TNeeds(std::uint8_t(RadixStrToInt64(ExtractToken(Text, d), 62, true)));
  uid = std::uint32_t(RadixStrToInt64(ExtractToken(Text, d), 62, true));
  // The date is the last field of the header part: it ends at the next delimiter, and the body
  // follows with its own "," fields.
  const std::size_t p = Text.find(d);
  std::string dateField = p == std::string::npos ? Text : Text.substr(0, p);
  Text = p == std::string::npos ? std::string() : Text.substr(p);
  date = TDateTime(RadixStrToInt64(dateField, 62, true));
}

}  // namespace

std::string TInsNeedHdr::Encode(char Dlmtr) const {
  std::string s(1, Dlmtr);
  s += R62(FNeedType);
  s += Dlmtr;
  s += R62(PartyUid);
  s += Dlmtr;
  s += R62(std::int64_t(std::nearbyint(Date)));
  EncodeBody(s);
  return s;
}

void TInsNeedHdr::Decode(const std::string& Text) {
  std::string t = Text;
  DecodeHdr(t, FNeedType, PartyUid, Date);
  if (!t.empty() && t[0] == ',') t.erase(0, 1);
  DecodeBody(t);
}

void TInsNeedHdr::EncodeBody(std::string& Text) const {
  Text += "," + F62(FCurVal) + "," + F62(FNeed) + "," + B62(Calculated);
}

void TInsNeedHdr::DecodeBody(std::string& Text) {
  FCurVal = ReadF62(Text);
  FNeed = ReadF62(Text);
  Calculated = ReadB62(Text);
}

std::unique_ptr<TInsNeedHdr> TInsNeedHdr::NewOfType(TNeeds NeedType, std::uint32_t PartyUid,
                                                    TDateTime Date) {
  switch (NeedType) {
    case NEEDS_KX_L: return std::make_unique<TInsNeedHdrKXL>(PartyUid, Date);
    case NEEDS_KX_D: return std::make_unique<TInsNeedHdrKXD>(PartyUid, Date);
    case NEEDS_KX_CI: return std::make_unique<TInsNeedHdrKXCI>(PartyUid, Date);
    case NEEDS_KX_LTC: return std::make_unique<TInsNeedHdrKXLTC>(PartyUid, Date);
    case NEEDS_RJ_L: return std::make_unique<TInsNeedHdrRJL>(PartyUid, Date);
    case NEEDS_RJ_D: return std::make_unique<TInsNeedHdrRJD>(PartyUid, Date);
    case NEEDS_RJ_CI: return std::make_unique<TInsNeedHdrRJCI>(PartyUid, Date);
    default: return nullptr;
  }
}

std::unique_ptr<TInsNeedHdr> TInsNeedHdr::DecodeNew(const std::string& Text) {
  std::string t = Text;
  TNeeds need;
  std::uint32_t uid;
  TDateTime date;
  DecodeHdr(t, need, uid, date);
  auto h = NewOfType(need, uid, date);
  if (!h) return nullptr;
  if (!t.empty() && t[0] == ',') t.erase(0, 1);
  h->DecodeBody(t);
  return h;
}

std::unique_ptr<TInsNeedHdr> TInsNeedHdr::Clone() const {
  auto h = NewOfType(FNeedType, PartyUid, Date);
  if (h) h->Decode(Encode(','));
  return h;
}

TInsNeedHdrKXL::TInsNeedHdrKXL(std::uint32_t PartyUid, TDateTime Date) : TInsNeedHdr(PartyUid, Date) {
  FNeedType = NEEDS_KX_L;
}
void TInsNeedHdrKXL::EncodeBody(std::string& Text) const {
  TInsNeedHdr::EncodeBody(Text);
  Text += "," + B62(NeedLSValid) + "," + F62(CurValLS) + "," + F62(CurValEst) + "," + F62(NeedLS) +
          "," + F62(NeedEst) + "," + B62(EstCalculated);
}
void TInsNeedHdrKXL::DecodeBody(std::string& Text) {
  TInsNeedHdr::DecodeBody(Text);
  NeedLSValid = ReadB62(Text);
  CurValLS = ReadF62(Text);
  CurValEst = ReadF62(Text);
  NeedLS = ReadF62(Text);
  NeedEst = ReadF62(Text);
  EstCalculated = ReadB62(Text);
}

TInsNeedHdrKXD::TInsNeedHdrKXD(std::uint32_t PartyUid, TDateTime Date) : TInsNeedHdr(PartyUid, Date) {
  FNeedType = NEEDS_KX_D;
}
void TInsNeedHdrKXD::EncodeBody(std::string& Text) const {
  TInsNeedHdr::EncodeBody(Text);
  Text += "," + R62(MedExp) + "," + B62(SellAssets) + "," + F62(CurValTF) + "," +
          std::to_string(BenefEndAge);
}
void TInsNeedHdrKXD::DecodeBody(std::string& Text) {
  TInsNeedHdr::DecodeBody(Text);
  MedExp = std::int32_t(ReadR62(Text));
  SellAssets = ReadB62(Text);
  CurValTF = ReadF62(Text);
  BenefEndAge = ReadDec(Text, 65);
}

TInsNeedHdrKXCI::TInsNeedHdrKXCI(std::uint32_t PartyUid, TDateTime Date)
    : TInsNeedHdr(PartyUid, Date) {
  FNeedType = NEEDS_KX_CI;
}
void TInsNeedHdrKXCI::EncodeBody(std::string& Text) const {
  TInsNeedHdr::EncodeBody(Text);
  Text += "," + R62(MedExp) + "," + B62(SellAssets) + "," + B62(IncludeLiabPrepayments);
}
void TInsNeedHdrKXCI::DecodeBody(std::string& Text) {
  TInsNeedHdr::DecodeBody(Text);
  MedExp = std::int32_t(ReadR62(Text));
  SellAssets = ReadB62(Text);
  IncludeLiabPrepayments = ReadDec(Text, 1) != 0;
}

TInsNeedHdrKXLTC::TInsNeedHdrKXLTC(std::uint32_t PartyUid, TDateTime Date)
    : TInsNeedHdr(PartyUid, Date) {
  FNeedType = NEEDS_KX_LTC;
}
void TInsNeedHdrKXLTC::EncodeBody(std::string& Text) const {
  TInsNeedHdr::EncodeBody(Text);
  Text += "," + R62(MedExp) + "," + B62(Fac) + "," + B62(SellAssets);
}
void TInsNeedHdrKXLTC::DecodeBody(std::string& Text) {
  TInsNeedHdr::DecodeBody(Text);
  MedExp = std::int32_t(ReadR62(Text));
  Fac = ReadB62(Text);
  SellAssets = ReadB62(Text);
}

TInsNeedHdrRJ::TInsNeedHdrRJ(TNeeds Need, std::uint32_t PartyUid, TDateTime Date)
    : TInsNeedHdr(PartyUid, Date) {
  FNeedType = Need;
}
void TInsNeedHdrRJ::EncodeBody(std::string& Text) const {
  TInsNeedHdr::EncodeBody(Text);
  Text += CorpBody;
}
void TInsNeedHdrRJ::DecodeBody(std::string& Text) {
  TInsNeedHdr::DecodeBody(Text);
  CorpBody = Text.empty() ? std::string(",0,0") : "," + Text;
  Text.clear();
}

}  // namespace zq
