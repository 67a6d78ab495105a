#pragma once
// The plan-database header file "Models.dat": the plan's user file name and unique id, the
// plan-wide fields, the lists of main and needs models, twenty text pairs, the report text lines
// and the plan's report settings. The report settings are mirrored into the product's registry key
// (REGROOT + "\Rpt").
//
// Records of the file, in order (primitives of the buffered files; all numbers little-endian):
//   1  ShortStr  UserFileName (first 80 characters), 0x01, Uid in base 224
//   2  Str       17 fields joined by 0x01 (see below)
//   3  section   main models (TModels::SaveData)
//   4  section   needs models
//   5  byte      number of text pairs (the writer writes 20)
//   6  pairs     that many times two ShortStr
//   7  Int       number n of report text lines
//   8  n x Str   the report text lines
//   9  11 x Str  SETTINGS, USER, COMPANY, ADDR1, ADDR2, CITY, PROV, PCODE, PHONE, FAX, EMAIL
//   10 Str       empty; read and ignored
// Fields of record 2: Comment, Notes, SaveDate, isQuickPlan, RetirementExpenses, LastBackupName,
// QuickPlanType, isPostRetPlan, isFDFImported, ShowFreqConf, RetirementExpensesAnn, FileInUse,
// isKeepConfidential, the password check (field 14), isKeepConfidentialEncrypted,
// ZOLTExportedFromSolutionName, FreezeDate.
//
// Confidential plans. The comment, the notes and the models' names and descriptions are stored
// enciphered under a key made from the plan's password (MakeModelsConfidentialKey). The password
// itself is never written: field 14 holds the byte 0x02, "PSW1:" and the Base64 text of the empty
// text enciphered under the same key, which tells a right password from a wrong one. A file whose
// field 14 does not start with 0x02 comes from an older writer that stored the password there as
// entered; such a file is still read with that password, and the next Save writes the check form.
// The check is also the file's one key derivation (TPswFileKey in foundation/ZQfnCryptUtils2.h):
// every other enciphered text of the file takes its key from it, so a load or a save derives the
// expensive key once, not once per text. Texts of files written when each had its own derivation
// still read.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_Config.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "platform/ZQStrings.h"

namespace zq {

class TBufReadFile;

enum TPlanType : std::int32_t { PT_NONE = 0, PT_RA = 1, PT_REA = 2 };

// Twenty rows of four texts; the file keeps the first two texts of each row.
constexpr int ENVAL_ROWS = 20;
using TEnValAr = std::array<std::array<std::string, 4>, ENVAL_ROWS>;

// The file is not a plan-database header, or it is damaged; the message names the file, the
// offset and what is wrong.
class EProjHdrError : public Exception {
public:
  using Exception::Exception;
};

// The password given for a confidential plan database is wrong ("Invalid data"), or no password
// was given where one is needed.
class EConfidentialPassword : public Exception {
public:
  using Exception::Exception;
};

// Saving did not complete. When the new header could not be put in place of the old one, the old
// file is untouched and the complete new header stays beside it as "~" + the file name.
class EProjHdrSaveError : public EFileError {
public:
  using EFileError::EFileError;
};

class TProjHdr {
public:
  // RootDir and DbDir get a trailing "\" when they are not empty and lack one.
  TProjHdr(TProduct Product, const std::string& RootDir, const std::string& DbDir,
           const std::string& FileName);

  // Reads the file. Without ReadBody only records 1 and 2 are read and the other arguments are left
  // untouched. With ReadBody the two model lists are created and handed to the caller, rows of
  // AEnVal are filled, the lines of ARptTxt are replaced and AFileRpt is filled (the registry's
  // report settings win over the file's when the product's "\Rpt" key exists).
  //
  // A confidential header is read with KeepConfidentialPsw as set by the caller (a file of an
  // older writer brings its own). A wrong password raises EConfidentialPassword "Invalid data".
  // Without the right password a header-only load still succeeds: ConfidentialLocked() is then
  // true and Comment and Notes are empty; a load with the body raises EConfidentialPassword.
  //
  // Every failure raises before anything of the header or of the arguments is changed; the file
  // on disk is never changed by a load.
  void Load(bool ReadBody, std::unique_ptr<TModels>& AMainModels,
            std::unique_ptr<TModels>& ANeedsModels, TEnValAr& AEnVal, TStringList& ARptTxt,
            TRptSettingsRec& AFileRpt);
  // The same as Load, over a reader that is already open (its content from the current position).
  void Load(TBufReadFile& F, bool ReadBody, std::unique_ptr<TModels>& AMainModels,
            std::unique_ptr<TModels>& ANeedsModels, TEnValAr& AEnVal, TStringList& ARptTxt,
            TRptSettingsRec& AFileRpt);
  // Load without the body.
  void LoadHeader();
  // Reads the 17 report settings values of the product's "\Rpt" key into AFileRpt when the key
  // opens for reading (a missing value gives an empty text); otherwise leaves AFileRpt unchanged.
  void LoadReportSettings(TRptSettingsRec& AFileRpt) const;

  // Writes the file through "~" + the file name, mirrors the report settings into the registry and
  // puts the new file in place of the old one. isKeepConfidentialEncrypted follows
  // isKeepConfidential; the two lists are written under the header's own confidentiality settings.
  // A confidential header needs its password (a header loaded locked cannot be saved). Raises
  // EProjHdrSaveError when the new file cannot be put in place (the "~" file is kept) and the
  // writer's error when writing fails (the "~" file is removed; the old file is untouched).
  void Save(TModels& AMainModels, TModels& ANeedsModels, const TEnValAr& AEnVal,
            const TStringList& ARptTxt, const TRptSettingsRec& AFileRpt, bool UpdateSaveDate);

  // A new header for the same file, with copies of Uid, UserFileName, Comment and Notes only.
  std::unique_ptr<TProjHdr> Clone() const;

  // Last modification time of the file (local time); raises EFileError when it cannot be read.
  TDateTime LastUpdateDate() const;

  // True when the password check of a confidential header (as last loaded) accepts Password.
  bool CheckConfidentialPassword(const std::string& Password) const;
  // True after a load of a confidential header without its password: Comment and Notes are empty.
  bool ConfidentialLocked() const { return FLocked; }

  const std::string& FullFileName() const { return FFullFileName; }
  const std::string& FileName() const { return FFileName; }
  const std::string& RootDir() const { return FRootDir; }
  const std::string& DbDir() const { return FDbDir; }
  TProduct Product() const { return FProduct; }

  std::uint32_t Uid = 0;
  std::string UserFileName;
  std::string Comment;
  std::string Notes;
  TDateTime SaveDate = 0;
  bool InUse = false;
  TDateTime InUseDate = 0;
  std::string InUseOwner;
  std::string InUseOwnerID;
  bool isQuickPlan = false;
  bool isPostRetPlan = false;
  double RetirementExpenses = 0;
  bool RetirementExpensesAnn = false;
  TPlanType QuickPlanType = PT_NONE;
  std::string LastBackupName;
  bool isFDFImported = false;
  bool ShowFreqConf = false;
  bool isKeepConfidential = false;
  bool isKeepConfidentialEncrypted = false;
  std::string KeepConfidentialPsw;  // the confidential plan's password; never written to the file
  std::string ZOLTExportedFromSolutionName;
  std::int32_t FreezeDate = 0;
  bool FileInUse = false;

private:
  struct TLoaded;
  void ReadHeadRecords(TBufReadFile& F, TLoaded& r) const;
  void ReadBodyRecords(TBufReadFile& F, TLoaded& r) const;
  void WriteRegistryMirror(const TRptSettingsRec& AFileRpt) const;
  std::string RptKey() const;

  std::string FFullFileName;
  std::string FFileName;
  std::string FRootDir;
  std::string FDbDir;
  TProduct FProduct;
  std::string FPswCheck;      // password check of field 14 as last loaded or saved
  bool FPswVerified = false;  // KeepConfidentialPsw passed FPswCheck
  std::string FLegacyPsw;     // field 14 of an older writer's file (the password as entered)
  bool FLocked = false;
};

}  // namespace zq
