/*
 * Holds a list of model records and carries it to and from a file section made of a few header
 * Ints and fixed-size entries. Reading cuts an entry into fields at fixed offsets, splits its
 * first text into tokens and builds an owned record; saving runs the same steps backwards, so
 * offsets, token order and key must change on both sides together. The confidentiality switches
 * and the password must be set before either call. Damage found in an entry is left as a message
 * in FReadFailure, while a description too long to encipher throws.
 */
#include "model/ZQFnModels.h"

#include <cstring>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "foundation/ZQFnBufFile.h"
#include "foundation/ZQfnCryptUtils2.h"
#include "items/core/ZQFnFIUtils.h"

namespace zq {

namespace {

// Offsets of the fields of a model entry.
constexpr int OFS_TEXT = 0;
// The text field's length byte and 200 text bytes fill offsets 0 to 200. A description length byte
// of at most 255 ends the description by 456, before the file number at 460.
constexpr int OFS_DESCRIPTION = 201;
constexpr int OFS_FILENO = 460;
constexpr int OFS_COPIEDFROM = 464;
constexpr int OFS_NEEDS = 468;
constexpr int OFS_PARTY = 472;
constexpr int OFS_DIRTY = 476;
constexpr int OFS_LASTEDIT = 480;
constexpr int OFS_LASTENTRY = 488;
constexpr int OFS_TAXOPT = 492;
constexpr int OFS_DATA = 496;
// The two bytes after Data are written as zero.
static_assert(OFS_DATA + MODEL_DATA_SIZE + 2 == MODEL_ENTRY_SIZE);

constexpr char TOKEN_SEP = '\x01';
constexpr std::string_view TOKEN_SEP_TEXT = "\x01";

using TModelRecord = std::array<std::uint8_t, MODEL_ENTRY_SIZE>;

// Stores the low byte first whatever the machine's byte order: 0x01020304 becomes 04 03 02 01.
void PutU32(TModelRecord& e, int ofs, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) e[std::size_t(ofs + k)] = std::uint8_t(v >> (8 * k));
}

std::uint32_t GetU32(const TModelRecord& e, int ofs) {
  std::uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v |= std::uint32_t(e[std::size_t(ofs + k)]) << (8 * k);
  return v;
}

// Moves the bit pattern, not a rounded text, so GetDouble returns exactly the value stored.
void PutDouble(TModelRecord& e, int ofs, double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  for (int k = 0; k < 8; ++k) e[std::size_t(ofs + k)] = std::uint8_t(bits >> (8 * k));
}

double GetDouble(const TModelRecord& e, int ofs) {
  std::uint64_t bits = 0;
  for (int k = 0; k < 8; ++k) bits |= std::uint64_t(e[std::size_t(ofs + k)]) << (8 * k);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// A length byte and the text bytes (the caller keeps the text within the field).
void PutShortText(TModelRecord& e, int ofs, const std::string& s) {
  e[std::size_t(ofs)] = std::uint8_t(s.size());
  std::memcpy(e.data() + ofs + 1, s.data(), s.size());
}

// The length comes from the caller, so ReadData can refuse a bad length byte before copying text.
std::string GetShortText(const TModelRecord& e, int ofs, std::size_t len) {
  return std::string(reinterpret_cast<const char*>(e.data()) + ofs + 1, len);
}

// A model name as stored: at most 80 characters, without the token separator (which would shift
// the following tokens of the text field).
std::string StoredName(const std::string& name) {
  // A name made of A, the separator and B is stored as "A B"; left alone, B would be read back as
  // the Uid token.
  std::string s = name.substr(0, MODEL_NAME_MAX);
  for (char& c : s)
    if (c == TOKEN_SEP) c = ' ';
  return s;
}

// Length of the Base64 text of EncryptStrPsw for an n-byte text.
constexpr int EncryptedLength(int n) { return 4 * ((32 + n + 2) / 3); }
// Enciphering adds 32 bytes, and Base64 turns each started group of 3 bytes into 4 characters: for
// an empty text 34 / 3 gives 11 groups, so 44.
static_assert(EncryptedLength(0) == 44);
// The longest plain text field (80-character name, five-digit base-224 numbers, eleven-character
// decimals and four separators) still fits the 200 bytes once enciphered.
static_assert(EncryptedLength(MODEL_NAME_MAX + 5 + 11 + 11 + 5 + 4) <= MODEL_TEXT_MAX);

}  // namespace

// One object for the whole program, made on the first call. Changing it affects keys built
// afterwards, so lists enciphered earlier are then read with a different key.
TConfidentialKeySettings& ConfidentialKeySettings() {
  static TConfidentialKeySettings settings;
  return settings;
}

std::string MakeModelsConfidentialKey(const std::string& password) {
  const TConfidentialKeySettings& k = ConfidentialKeySettings();
  return MakeConfidentialKey(k.Prefix, k.Suffix, password, "", k.Mask);
}

// The offset counts bytes, not words: 4 reads Data[4] to Data[7], low byte first. The caller must
// keep offset + 3 inside Data.
std::uint32_t TModelInfoRec::DataWord(int offset) const {
  std::uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v |= std::uint32_t(Data[std::size_t(offset + k)]) << (8 * k);
  return v;
}

void TModelInfoRec::SetDataWord(int offset, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) Data[std::size_t(offset + k)] = std::uint8_t(v >> (8 * k));
}

// ---------------------------------------------------------------------------------------------

TModels::TModels(const std::string& RootDir, const std::string& DbDir, const std::string& Prefix)
    : FRootDir(AddPathDelimiter(RootDir)), FDbDir(AddPathDelimiter(DbDir)), FPrefix(Prefix) {}

TModels::~TModels() { Clear(); }

// The list keeps ownership, so the pointer is dead once Put, Delete or Clear removes the record.
TModelInfoRec* TModels::Get(int ModelInd) const {
  if (ModelInd < 0 || ModelInd >= Count())
    throw EListError("List index out of bounds (" + std::to_string(ModelInd) + ")");
  return FItems[std::size_t(ModelInd)].get();
}

void TModels::Put(int ModelInd, std::unique_ptr<TModelInfoRec> rec) {
  // Called for its bounds check alone: a bad index throws before the old record is replaced and
  // destroyed.
  Get(ModelInd);
  FItems[std::size_t(ModelInd)] = std::move(rec);
}

int TModels::Append(std::unique_ptr<TModelInfoRec> rec) {
  FItems.push_back(std::move(rec));
  return Count() - 1;
}

int TModels::Add(const std::string& Name, std::int32_t CopiedFrom, TNeeds Needs, std::int32_t Party) {
  const int i = Append(std::make_unique<TModelInfoRec>());
  Init(i);
  TModelInfoRec* r = Get(i);
  r->Name = Name.substr(0, MODEL_NAME_MAX);
  r->CopiedFrom = CopiedFrom;
  r->Needs = Needs;
  r->Party = Party;
  return i;
}

// Resets the entry in place but leaves Uid, SavedName and IMPORTUID as they are.
void TModels::Init(int ModelInd) {
  TModelInfoRec* r = Get(ModelInd);
  r->FileNo = 0;
  r->Name.clear();
  r->Description.clear();
  r->CopiedFrom = -1;
  r->Needs = NEEDS_NONE;
  r->Party = -1;
  r->Dirty = false;
  r->LastEdit = 0;
  r->LastEntry = 0;
  r->TaxOpt = 0;
  r->Flags = 0;
  r->SplitPensionStartYear = 0;
  r->Data.fill(0);
}

// Later entries move down by one, so an index held for one of them then names its neighbour.
void TModels::Delete(int ModelInd) {
  Get(ModelInd);
  FItems.erase(FItems.begin() + ModelInd);
}

void TModels::Clear() {
  while (!FItems.empty()) FItems.pop_back();
}

// Searches down from the plain limit for the longest description whose enciphered form still fits
// the field.
int TModels::MaxConfidentialDescriptionLength() {
  int n = MODEL_DESCRIPTION_MAX;
  while (n > 0 && EncryptedLength(n) > MODEL_DESCRIPTION_MAX) --n;
  return n;
}

// Replaces the whole list. A bad entry stops the reading but leaves the entries before it in the
// list, so the caller must look at the failure message, not just the count.
void TModels::ReadData(TBufReadFile& F, TProduct aProduct) {
  Clear();
  FReadFailure.clear();
  DefIndex = F.ReadInt();
  if (DefIndex < 0) DefIndex = 0;
  Index = DefIndex;
  IVIndex = 0;
  std::int32_t count = F.ReadInt();
  // A second Int of -1 announces a stored IVIndex: 2, -1, 0, 5 means DefIndex 2, IVIndex 0 and
  // five entries, while the shorter form 2, 5 gives the same result.
  if (count == -1) {
    IVIndex = F.ReadInt();
    count = F.ReadInt();
  }
  if (count < 1) return;

  // Reading follows isKeepConfidentialEncrypted but saving follows isKeepConfidential, so a list
  // read as plain text can be saved enciphered.
  const std::string key =
      isKeepConfidentialEncrypted ? MakeModelsConfidentialKey(KeepConfidentialPsw) : std::string();
  TModelRecord e;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int64_t at = F.Position();
    auto fail = [&](const std::string& why) {
      FReadFailure = "\"" + F.FileName() + "\": the list of models (" + FPrefix + ") holds " +
                     std::to_string(count) + " entries, but entry " + std::to_string(i + 1) +
                     " at offset " + std::to_string(at) + " " + why;
    };
    // Tested before each entry, so a count larger than the file can hold ends in a message.
    if (F.Remaining() < MODEL_ENTRY_SIZE) {
      fail("passes the end of the file");
      return;
    }
    F.ReadData(e.data(), MODEL_ENTRY_SIZE);
    const std::size_t textLen = e[OFS_TEXT];
    if (textLen > std::size_t(MODEL_TEXT_MAX)) {
      fail("has a text field of " + std::to_string(textLen) + " bytes (at most 200)");
      return;
    }
    std::string text = GetShortText(e, OFS_TEXT, textLen);
    std::string description = GetShortText(e, OFS_DESCRIPTION, e[OFS_DESCRIPTION]);
    if (isKeepConfidentialEncrypted) {
      try {
        text = DecryptStrPsw(text, key).substr(0, MODEL_TEXT_MAX);
        description = DecryptStrPsw(description, key).substr(0, MODEL_DESCRIPTION_MAX);
      } catch (const EInvalidData&) {
        fail("does not decipher under the plan's password (Invalid data)");
        return;
      }
    }

    auto r = std::make_unique<TModelInfoRec>();
    // Tokens must be taken in the order SaveData joins them: name, Uid, SplitPensionStartYear,
    // Flags, IMPORTUID.
    r->Name = ExtractToken(text, TOKEN_SEP_TEXT).substr(0, MODEL_NAME_MAX);
    // Kept before a placeholder such as "*Solution #1*" replaces Name; without it the next save
    // would write the placeholder over the real name.
    r->SavedName = r->Name;
    if (isKeepConfidential) r->Name = "*Solution #" + std::to_string(i + 1) + "*";
    r->Uid = std::uint32_t(StrToInt224(ExtractToken(text, TOKEN_SEP_TEXT)));
    // Zero counts as no id, so a new one is made, which the next save stores.
    if (r->Uid == 0) r->Uid = std::uint32_t(NewUniqueID(r->Name));
    r->SplitPensionStartYear = StrToIntDef(ExtractToken(text, TOKEN_SEP_TEXT), 0);
    r->Flags = StrToIntDef(ExtractToken(text, TOKEN_SEP_TEXT), 0);
    const std::string importUid = ExtractToken(text, TOKEN_SEP_TEXT);
    r->IMPORTUID = importUid.empty() ? 0 : std::uint32_t(StrToInt224(importUid));
    if (r->IMPORTUID == 0 && aProduct == PROD_KX)
      r->IMPORTUID = std::uint32_t(NewUniqueID(r->Name));

    r->Description = description;
    r->FileNo = std::int32_t(GetU32(e, OFS_FILENO));
    r->CopiedFrom = std::int32_t(GetU32(e, OFS_COPIEDFROM));
    r->Needs = TNeeds(e[OFS_NEEDS]);
    r->Party = std::int32_t(GetU32(e, OFS_PARTY));
    r->Dirty = e[OFS_DIRTY] != 0;
    r->LastEdit = GetDouble(e, OFS_LASTEDIT);
    r->LastEntry = std::int32_t(GetU32(e, OFS_LASTENTRY));
    r->TaxOpt = std::int32_t(GetU32(e, OFS_TAXOPT));
    std::memcpy(r->Data.data(), e.data() + OFS_DATA, MODEL_DATA_SIZE);
    FItems.push_back(std::move(r));
  }
}

void TModels::SaveData(TBufWriteFile& F) const {
  // Every entry is made first, so that a field that cannot be stored stops the save before any
  // byte of the section is written.
  const std::string key =
      isKeepConfidential ? MakeModelsConfidentialKey(KeepConfidentialPsw) : std::string();
  std::vector<TModelRecord> entries(FItems.size());
  for (std::size_t i = 0; i < FItems.size(); ++i) {
    const TModelInfoRec& r = *FItems[i];
    TModelRecord& e = entries[i];
    e.fill(0);
    // An entry without a SavedName, such as one made by Add, is stored under its Name.
    const std::string& name =
        (isKeepConfidential && !r.SavedName.empty()) ? r.SavedName : r.Name;
    std::string text = StoredName(name);
    text += TOKEN_SEP;
    text += IntToStr224(r.Uid, 0);
    text += TOKEN_SEP;
    text += std::to_string(r.SplitPensionStartYear);
    text += TOKEN_SEP;
    text += std::to_string(r.Flags);
    text += TOKEN_SEP;
    text += IntToStr224(r.IMPORTUID, 0);
    // The parts reach at most 80 + 5 + 11 + 11 + 5 + 4 = 116 characters, which encipher to exactly
    // 200, so this cut is a backstop.
    if (text.size() > std::size_t(MODEL_TEXT_MAX)) text.resize(MODEL_TEXT_MAX);
    std::string description = r.Description.substr(0, MODEL_DESCRIPTION_MAX);
    if (isKeepConfidential) {
      // Refused rather than cut, because a shortened cipher text could not be deciphered again.
      if (int(description.size()) > MaxConfidentialDescriptionLength())
        throw EModelFieldTooLong(
            "The description of the model \"" + StoredName(name) + "\" has " +
            std::to_string(description.size()) + " characters; a model of a confidential plan "
            "database can keep at most " + std::to_string(MaxConfidentialDescriptionLength()) +
            " characters");
      text = EncryptStrPsw(text, key);
      description = EncryptStrPsw(description, key);
    }
    PutShortText(e, OFS_TEXT, text);
    PutShortText(e, OFS_DESCRIPTION, description);
    PutU32(e, OFS_FILENO, std::uint32_t(r.FileNo));
    PutU32(e, OFS_COPIEDFROM, std::uint32_t(r.CopiedFrom));
    // Needs and Dirty each use one byte of a four-byte slot; the other three stay zero from the
    // fill.
    e[OFS_NEEDS] = std::uint8_t(r.Needs);
    PutU32(e, OFS_PARTY, std::uint32_t(r.Party));
    e[OFS_DIRTY] = r.Dirty ? 1 : 0;
    PutDouble(e, OFS_LASTEDIT, r.LastEdit);
    PutU32(e, OFS_LASTENTRY, std::uint32_t(r.LastEntry));
    PutU32(e, OFS_TAXOPT, std::uint32_t(r.TaxOpt));
    std::memcpy(e.data() + OFS_DATA, r.Data.data(), MODEL_DATA_SIZE);
  }

  // Index is not stored; ReadData sets it from DefIndex. The -1 tells ReadData that IVIndex comes
  // before the count.
  F.WriteInt(DefIndex);
  F.WriteInt(-1);
  F.WriteInt(IVIndex);
  F.WriteInt(Count());
  for (const TModelRecord& e : entries) F.WriteData(e.data(), e.size());
}

}  // namespace zq
