#include "model/ZQFnInsNeedHdr.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

std::string R62(std::int64_t v) { return Int64ToRadixStr(v, 62); }
std::string F62(double v) { return FloatToRadixStr(v, 62); }
std::string B62(bool v) { return v ? "1" : "0"; }

// The error of the base-62 reader for a value that does not fit its field.
[[noreturn]] void InsHdrBadValue(const std::string& Text) {
  throw EConvertError("For input string: \"" + Text + "\"");
}

std::int64_t ReadR62(std::string& Text) { return RadixStrToInt64(ExtractToken(Text, ","), 62, true); }
std::int32_t ReadInt62(std::string& Text) { return RadixStrToInt(ExtractToken(Text, ","), 62, true); }
double ReadF62(std::string& Text) { return RadixStrToFloat(ExtractToken(Text, ","), 62, true); }
bool ReadB62(std::string& Text) { return ReadR62(Text) != 0; }
int ReadDec(std::string& Text, int def) { return StrToIntDef(ExtractToken(Text, ","), def); }

// Reads the header part: need type, party UID and date; Text keeps what follows the date field.
void DecodeHdr(std::string& Text, std::int64_t& need, std::uint32_t& uid, TDateTime& date) {
  std::string d = Text.empty() ? std::string(",") : Text.substr(0, 1);
  if (!Text.empty()) Text.erase(0, 1);
  need = RadixStrToInt64(ExtractToken(Text, d), 62, true);
  const std::string uidText = ExtractToken(Text, d);
  const std::int64_t u = RadixStrToInt64(uidText, 62, true);
  if (u < 0 || u > std::int64_t(std::numeric_limits<std::uint32_t>::max())) InsHdrBadValue(uidText);
  uid = std::uint32_t(u);
  // The date is the last field of the header part: it ends at the next delimiter, and the body
  // follows with its own "," fields.
  const std::size_t p = Text.find(d);
  std::string dateField = p == std::string::npos ? Text : Text.substr(0, p);
  Text = p == std::string::npos ? std::string() : Text.substr(p);
  date = TDateTime(RadixStrToInt64(dateField, 62, true));
  if (!Text.empty() && Text[0] == ',') Text.erase(0, 1);
}

// ---- the values of a corporation record, joined by ":" ----

class TCorpRecWriter {
public:
  TCorpRecWriter& U62(std::uint32_t v) { return Add(IntToStr62(v, 0)); }
  TCorpRecWriter& F62v(double v) { return Add(F62(v)); }
  TCorpRecWriter& R62v(std::int32_t v) { return Add(R62(v)); }
  TCorpRecWriter& FLT(double v) { return Add(FloatToStrDot(v)); }
  std::string Done(const std::string& MoreValues) {
    if (!MoreValues.empty()) Add(MoreValues);
    return fText;
  }

private:
  TCorpRecWriter& Add(const std::string& v) {
    if (fAny) fText += ":";
    fText += v;
    fAny = true;
    return *this;
  }
  std::string fText;
  bool fAny = false;
};

// Takes the values from the front of one record field; missing values read as 0.
class TCorpRecReader {
public:
  explicit TCorpRecReader(std::string Field) : fField(std::move(Field)) {}
  std::uint32_t U62() { return std::uint32_t(StrToInt62(Next())); }
  double F62v() { return RadixStrToFloat(Next(), 62, true); }
  std::int32_t R62v() { return RadixStrToInt(Next(), 62, true); }
  double FLT() { return StrToFloatDefDot(Next(), 0); }
  std::string Rest() { return std::move(fField); }

private:
  std::string Next() { return ExtractToken(fField, ":"); }
  std::string fField;
};

std::string EncodeCorpRec(const TInsNeedHdrRJLCorpRec& r) {
  TCorpRecWriter w;
  w.U62(r.CorpUID).F62v(r.CurVal).F62v(r.Need).R62v(r.HireCharge);
  w.FLT(r.CoverVal).FLT(r.ShNeed).FLT(r.KENeed);
  return w.Done(r.MoreValues);
}

void DecodeCorpRec(const std::string& Field, TInsNeedHdrRJLCorpRec& r) {
  TCorpRecReader f(Field);
  r.CorpUID = f.U62();
  r.CurVal = f.F62v();
  r.Need = f.F62v();
  r.HireCharge = f.R62v();
  r.CoverVal = f.FLT();
  r.ShNeed = f.FLT();
  r.KENeed = f.FLT();
  r.MoreValues = f.Rest();
}

// The disability record; the critical-illness record adds its wage loss after the severance.
std::string EncodeDisRec(const TInsNeedHdrRJDCorpRec& r, const std::int32_t* WageLoss) {
  TCorpRecWriter w;
  w.U62(r.CorpUID).F62v(r.CurVal).F62v(r.Need).R62v(r.HireCharge).R62v(r.Severance);
  if (WageLoss) w.R62v(*WageLoss);
  w.FLT(r.ShNeed).FLT(r.KENeed).FLT(r.ShBenNeed).FLT(r.KEBenNeed).FLT(r.ShAddNeed).FLT(r.CoverVal);
  return w.Done(r.MoreValues);
}

void DecodeDisRec(const std::string& Field, TInsNeedHdrRJDCorpRec& r, std::int32_t* WageLoss) {
  TCorpRecReader f(Field);
  r.CorpUID = f.U62();
  r.CurVal = f.F62v();
  r.Need = f.F62v();
  r.HireCharge = f.R62v();
  r.Severance = f.R62v();
  if (WageLoss) *WageLoss = f.R62v();
  r.ShNeed = f.FLT();
  r.KENeed = f.FLT();
  r.ShBenNeed = f.FLT();
  r.KEBenNeed = f.FLT();
  r.ShAddNeed = f.FLT();
  r.CoverVal = f.FLT();
  r.MoreValues = f.Rest();
}

std::string EncodeCorpRec(const TInsNeedHdrRJDCorpRec& r) { return EncodeDisRec(r, nullptr); }
void DecodeCorpRec(const std::string& Field, TInsNeedHdrRJDCorpRec& r) {
  DecodeDisRec(Field, r, nullptr);
}
std::string EncodeCorpRec(const TInsNeedHdrRJCICorpRec& r) { return EncodeDisRec(r, &r.WageLoss); }
void DecodeCorpRec(const std::string& Field, TInsNeedHdrRJCICorpRec& r) {
  DecodeDisRec(Field, r, &r.WageLoss);
}

}  // namespace

std::string TInsNeedHdr::Encode(char Dlmtr) const {
  std::string s(1, Dlmtr);
  s += R62(FNeedType);
  s += Dlmtr;
  s += R62(PartyUid);
  s += Dlmtr;
  s += F62(std::nearbyint(Date));  // halves to even
  EncodeBody(s);
  if (!fMoreFields.empty()) s += "," + fMoreFields;
  return s;
}

void TInsNeedHdr::Decode(const std::string& Text) {
  std::string t = Text;
  std::int64_t need;
  std::uint32_t uid;
  TDateTime date;
  DecodeHdr(t, need, uid, date);
  if (need != FNeedType)
    throw EConvertError("An insurance-need header of need type " + std::to_string(int(FNeedType)) +
                        " cannot read the text of need type " + std::to_string(need));
  PartyUid = uid;
  Date = date;
  DecodeRest(t);
}

void TInsNeedHdr::DecodeRest(std::string& Text) {
  DecodeBody(Text);
  fMoreFields = Text;
}

void TInsNeedHdr::EncodeBody(std::string& Text) const {
  // A false -Wstringop-overflow of GCC 12 at -O3: it takes the short string copy below for one past the largest object size.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
  Text += "," + F62(FCurVal) + "," + F62(FNeed) + "," + B62(Calculated);
#pragma GCC diagnostic pop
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
  std::int64_t need;
  std::uint32_t uid;
  TDateTime date;
  DecodeHdr(t, need, uid, date);
  // The type is tested before it is narrowed: 261 is no header, not a corporate life need.
  if (need < NEEDS_KX_L || need > NEEDS_RJ_CI) return nullptr;
  auto h = NewOfType(TNeeds(need), uid, date);
  h->DecodeRest(t);
  return h;
}

void TInsNeedHdr::Assign(const TInsNeedHdr& Src) { Decode(Src.Encode(',')); }

std::unique_ptr<TInsNeedHdr> TInsNeedHdr::Clone() const {
  auto h = NewOfType(FNeedType, PartyUid, Date);
  if (h) h->Assign(*this);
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
  MedExp = ReadInt62(Text);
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
  // A false -Wstringop-overflow of GCC 12 at -O3: it takes the short string copy below for one past the largest object size.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
  Text += "," + R62(MedExp) + "," + B62(SellAssets) + "," + B62(IncludeLiabPrepayments);
#pragma GCC diagnostic pop
}
void TInsNeedHdrKXCI::DecodeBody(std::string& Text) {
  TInsNeedHdr::DecodeBody(Text);
  MedExp = ReadInt62(Text);
  SellAssets = ReadB62(Text);
  IncludeLiabPrepayments = ReadDec(Text, 1) != 0;
}

TInsNeedHdrKXLTC::TInsNeedHdrKXLTC(std::uint32_t PartyUid, TDateTime Date)
    : TInsNeedHdr(PartyUid, Date) {
  FNeedType = NEEDS_KX_LTC;
}
void TInsNeedHdrKXLTC::EncodeBody(std::string& Text) const {
  TInsNeedHdr::EncodeBody(Text);
  // A false -Wstringop-overflow of GCC 12 at -O3: it takes the short string copy below for one past the largest object size.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
  Text += "," + R62(MedExp) + "," + B62(Fac) + "," + B62(SellAssets);
#pragma GCC diagnostic pop
}
void TInsNeedHdrKXLTC::DecodeBody(std::string& Text) {
  TInsNeedHdr::DecodeBody(Text);
  MedExp = ReadInt62(Text);
  Fac = ReadB62(Text);
  SellAssets = ReadB62(Text);
}

// ---- the corporate kinds ----

template <class TCorpRec>
TInsNeedHdrRJ<TCorpRec>::TInsNeedHdrRJ(TNeeds Need, std::uint32_t PartyUid, TDateTime Date)
    : TInsNeedHdr(PartyUid, Date) {
  FNeedType = Need;
}

template <class TCorpRec>
TCorpRec TInsNeedHdrRJ<TCorpRec>::GetCorpRec(std::uint32_t CorpUID) const {
  for (const TCorpRec& r : CorpRecs)
    if (r.CorpUID == CorpUID) return r;
  return TCorpRec{};
}

template <class TCorpRec>
void TInsNeedHdrRJ<TCorpRec>::SetCorpRec(const TCorpRec& CorpRec) {
  for (TCorpRec& r : CorpRecs)
    if (r.CorpUID == CorpRec.CorpUID) {
      r = CorpRec;
      return;
    }
  CorpRecs.push_back(CorpRec);
}

template <class TCorpRec>
void TInsNeedHdrRJ<TCorpRec>::EncodeBody(std::string& Text) const {
  TInsNeedHdr::EncodeBody(Text);
  Text += "," + R62(std::int64_t(CorpRecs.size()));
  // A false -Wstringop-overflow of GCC 12 at -O3: it takes the short string copy below for one past the largest object size.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
  for (const TCorpRec& r : CorpRecs) Text += "," + EncodeCorpRec(r);
#pragma GCC diagnostic pop
  Text += EndSalary ? ",1" : ",0";
}

template <class TCorpRec>
void TInsNeedHdrRJ<TCorpRec>::DecodeBody(std::string& Text) {
  TInsNeedHdr::DecodeBody(Text);
  const std::string countText = ExtractToken(Text, ",");
  const std::int32_t count = RadixStrToInt(countText, 62, true);
  // Each record is one field of the text, so the count cannot exceed the fields that follow; a
  // larger one is a damaged text, not a reason to make records of nothing.
  const std::size_t fields =
      Text.empty() ? 0 : std::size_t(std::count(Text.begin(), Text.end(), ',')) + 1;
  if (count < 0 || std::size_t(count) > fields)
    throw EConvertError("The insurance-need header counts " + std::to_string(count) +
                        " corporation records where its text holds " + std::to_string(fields) +
                        " fields");
  std::vector<TCorpRec> recs(static_cast<std::size_t>(count));
  for (TCorpRec& r : recs) DecodeCorpRec(ExtractToken(Text, ","), r);
  EndSalary = ReadDec(Text, 0) != 0;
  CorpRecs = std::move(recs);
}

template class TInsNeedHdrRJ<TInsNeedHdrRJLCorpRec>;
template class TInsNeedHdrRJ<TInsNeedHdrRJDCorpRec>;
template class TInsNeedHdrRJ<TInsNeedHdrRJCICorpRec>;

}  // namespace zq
