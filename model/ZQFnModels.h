#pragma once
// The list of models of a plan database (main models or insurance-needs models) and its section of
// the plan-database header file "Models.dat".
//
// Section layout (all integers 4-byte little-endian):
//   DefIndex, the marker -1, IVIndex, count n, then n model entries of 580 bytes each.
// An older section has no marker: its second integer is the count and IVIndex is 0.
//
// Model entry (580 bytes, zero-filled before the fields are put in):
//   offset   0  201  text field: length byte (0..200) + bytes; five tokens joined by 0x01:
//                    name (at most 80), Uid (base 224), SplitPensionStartYear, Flags (decimal),
//                    IMPORTUID (base 224)
//   offset 201  256  Description: length byte (0..255) + bytes
//   offset 460    4  FileNo          offset 464  4  CopiedFrom     offset 468  1  Needs
//   offset 472    4  Party           offset 476  1  Dirty          offset 480  8  LastEdit (double)
//   offset 488    4  LastEntry       offset 492  4  TaxOpt         offset 496 82  Data
//   every other byte is zero.
// In a confidential list the text field and the description hold the Base64 text of their bytes
// enciphered under the plan's confidential key.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"

namespace zq {

class TBufReadFile;
class TBufWriteFile;

// Need type of an insurance-needs model.
enum TNeeds : std::uint8_t {
  NEEDS_NONE = 0,
  NEEDS_KX_L = 1,    // life
  NEEDS_KX_D = 2,    // disability
  NEEDS_KX_CI = 3,   // critical illness
  NEEDS_KX_LTC = 4,  // long-term care
  NEEDS_RJ_L = 5,
  NEEDS_RJ_D = 6,
  NEEDS_RJ_CI = 7,
};

// The three constant texts that are mixed with a confidential plan's password to make the key of
// its enciphered fields (the header's comment and notes, the models' names and descriptions).
// They are settings of the installation: a file can only be read back with the values it was
// written with. Prefix and Suffix have 9 characters, Mask 26.
struct TConfidentialKeySettings {
  std::string Prefix = "Qv7#pLm2x";
  std::string Suffix = "r9!Kd4@Zw";
  std::string Mask = "T3q&Vn8*Hs1%Yb6$Gc0^Fj5(Ue";
};

// The settings in use (the defaults above unless the installation changed them).
TConfidentialKeySettings& ConfidentialKeySettings();

// The key under which the fields of a confidential plan database are enciphered: MakeConfidentialKey
// of the three settings and the plan's password. Made again for every use, never stored.
std::string MakeModelsConfidentialKey(const std::string& password);

// Sizes of the model entry.
constexpr int MODEL_ENTRY_SIZE = 580;
constexpr int MODEL_TEXT_MAX = 200;         // bytes of the text field
constexpr int MODEL_DESCRIPTION_MAX = 255;  // bytes of the description
constexpr int MODEL_NAME_MAX = 80;          // characters of a model name
constexpr int MODEL_DATA_SIZE = 82;

// One model of the list.
struct TModelInfoRec {
  std::uint32_t Uid = 0;
  std::string Name;         // display name, at most 80 characters; a placeholder in a confidential list
  std::string SavedName;    // the name as stored in the file (the real name of a confidential model)
  std::string Description;  // at most 255 characters
  std::int32_t FileNo = 0;  // number of the model folder
  std::int32_t CopiedFrom = 0;  // index in the main list of the model this one was copied from; -1 none
  TNeeds Needs = NEEDS_NONE;
  std::int32_t Party = 0;  // 0 none, -1 joint, else the participant's ID
  bool Dirty = false;
  TDateTime LastEdit = 0;
  std::int32_t LastEntry = 0;
  std::int32_t TaxOpt = 0;
  std::int32_t SplitPensionStartYear = 0;
  std::int32_t Flags = 0;
  std::uint32_t IMPORTUID = 0;
  std::int32_t Version = 0;  // not stored in the section
  // The first twelve bytes hold DtsCreated, DtsSynched and DtsNeedSynch (seconds since 1 January
  // 2000, little-endian); the other 70 bytes pass through unchanged.
  std::array<std::uint8_t, MODEL_DATA_SIZE> Data{};

  std::uint32_t DtsCreated() const { return DataWord(0); }
  std::uint32_t DtsSynched() const { return DataWord(4); }
  std::uint32_t DtsNeedSynch() const { return DataWord(8); }
  void SetDtsCreated(std::uint32_t v) { SetDataWord(0, v); }
  void SetDtsSynched(std::uint32_t v) { SetDataWord(4, v); }
  void SetDtsNeedSynch(std::uint32_t v) { SetDataWord(8, v); }

private:
  std::uint32_t DataWord(int offset) const;
  void SetDataWord(int offset, std::uint32_t v);
};

// A confidential model field does not fit its place in the entry once enciphered; raised by
// SaveData before anything of the section is written.
class EModelFieldTooLong : public Exception {
public:
  using Exception::Exception;
};

// A model folder could not be copied; the folders are as they were before the copy.
class EModelCopyError : public Exception {
public:
  using Exception::Exception;
};

// The list of one kind of model of a plan database; owns its records.
class TModels {
public:
  // RootDir and DbDir get a trailing "\" when they are not empty and lack one. Index and DefIndex
  // start at -1, IVIndex at 0; no records.
  TModels(const std::string& RootDir, const std::string& DbDir, const std::string& Prefix);
  ~TModels();
  TModels(const TModels&) = delete;
  TModels& operator=(const TModels&) = delete;

  const std::string& RootDir() const { return FRootDir; }
  const std::string& DbDir() const { return FDbDir; }
  const std::string& Prefix() const { return FPrefix; }

  int Count() const { return static_cast<int>(FItems.size()); }
  // The record at ModelInd; an index out of range raises EListError.
  TModelInfoRec* Get(int ModelInd) const;
  TModelInfoRec* Find(int ModelInd) const { return Get(ModelInd); }
  void Put(int ModelInd, std::unique_ptr<TModelInfoRec> rec);
  // Appends a new record set up by Init with Name (cut to 80 characters), CopiedFrom, Needs and
  // Party; returns its index. Uid and IMPORTUID are left to the caller.
  int Add(const std::string& Name, std::int32_t CopiedFrom, TNeeds Needs, std::int32_t Party);
  // Appends a record as it is; returns its index.
  int Append(std::unique_ptr<TModelInfoRec> rec);
  // Resets the record at ModelInd (Uid, SavedName, IMPORTUID and Version keep their values).
  void Init(int ModelInd);
  void Delete(int ModelInd);
  // Frees every record, last first.
  void Clear();

  // Reads the section at the reader's position and leaves the reader just after it. The list is
  // emptied first. An entry that cannot be read (the content ends inside it, or a confidential field
  // does not decipher) ends the list with the entries read so far, without an error; the reason is
  // kept in ReadFailure() so that a caller that needs the whole section can refuse it.
  void ReadData(TBufReadFile& F, TProduct aProduct);
  // Writes the section that ReadData reads. Raises EModelFieldTooLong (before writing anything)
  // when a confidential description does not fit once enciphered; otherwise fails only through the
  // writer.
  void SaveData(TBufWriteFile& F) const;

  // Why the last ReadData stopped before the count of entries it announced; empty when it read
  // the whole section.
  const std::string& ReadFailure() const { return FReadFailure; }

  // ---- model folders ----
  // Marks the record changed now by the item of EntryID; nothing for a nil record.
  static void SetModelDirty(TModelInfoRec* PModelInfo, std::int32_t EntryID);
  // "KX" + Prefix, followed by Index when it is not 0.
  std::string AliasName() const;
  // Prefix followed by the record's FileNo when that is not 0 (Main, Main1, ...).
  std::string DirName(int Ind) const;
  // RootDir + DbDir + DirName(Ind) + "\".
  std::string Path(int Ind) const;
  // Removes the model and its folder. The folder stays when another model of the list names the
  // same folder (a duplicated FileNo), and a folder that is a link is removed as a link. The
  // CopiedFrom links of this list and of Copies (the needs list whose links point into this one;
  // CurrentNeedsModels when this list is CurrentMainModels and Copies is nil) follow the removal:
  // a link to a later model moves down by one, a link to the removed model becomes -1.
  void DeleteModel(int Ind, TModels* Copies = nullptr);
  // Copies the files of a model folder (of FromModels' record FromIndex; the product's empty
  // model when FromIndex < 0) into the folder of model ToIndex, or into a new folder when ToIndex
  // is not a model of this list; returns the folder number. The files are first copied beside
  // the target, so a failure (raised as EModelCopyError) leaves the target as it was and no new
  // folder behind.
  std::int32_t CopyModelFile(TModels* FromModels, int FromIndex, int ToIndex);
  // Adds a copy of FromModels' model FromIndex (the empty model when negative) in a new folder;
  // returns its index.
  int CopyModel(TModels* FromModels, int FromIndex, TNeeds Needs, std::int32_t PartyId,
                const std::string& PartyName);
  // The default name of the copied model at Index, made unique within the list.
  std::string DefName(int Index, TModels* MainModels, const std::string& PartyName) const;
  static std::string NeedsName(TNeeds Needs);
  static std::string NeedsAgeName(TNeeds Needs);

  // The longest description (in bytes) that still fits its place once enciphered.
  static int MaxConfidentialDescriptionLength();

  std::int32_t IVIndex = 0;
  std::int32_t DefIndex = -1;
  std::int32_t Index = -1;
  bool BkInUse = false;
  TDateTime BkInUseDate = 0;
  bool isKeepConfidential = false;           // names hidden on reading, enciphered on writing
  bool isKeepConfidentialEncrypted = false;  // the section being read holds enciphered fields
  std::string KeepConfidentialPsw;           // the plan's confidential password, set by the header

private:
  std::string FRootDir;
  std::string FDbDir;
  std::string FPrefix;
  std::vector<std::unique_ptr<TModelInfoRec>> FItems;
  std::string FReadFailure;
};

}  // namespace zq
