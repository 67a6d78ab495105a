#include "model/ZQProjHdr.h"

#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "foundation/ZQFnBufFile.h"
#include "foundation/ZQfnCryptUtils2.h"
#include "items/core/ZQFnFIUtils.h"
#include "platform/ZQClock.h"
#include "platform/ZQFiles.h"
#include "platform/ZQFormat.h"
#include "platform/ZQRegistry.h"

namespace zq {

namespace {

constexpr char FIELD_SEP = '\x01';
constexpr std::string_view FIELD_SEP_TEXT = "\x01";
// Field 14 of a header written here: this prefix and the password check.
constexpr std::string_view PSW_CHECK_PREFIX = "\x02PSW1:";
constexpr int USER_FILE_NAME_MAX = 80;
constexpr int TEXT_PAIR_COUNT = 20;

// The report settings values of the registry mirror, in the order they are written.
struct TRptField {
  const char* Name;
  std::string TRptSettingsRec::*Field;
};
const TRptField kRegistryFields[] = {
    {"SETTINGS", &TRptSettingsRec::SETTINGS},   {"SETTINGSRA", &TRptSettingsRec::SETTINGS_RA},
    {"SETTINGSREA", &TRptSettingsRec::SETTINGS_REA}, {"USER", &TRptSettingsRec::USER},
    {"COMPANY", &TRptSettingsRec::COMPANY},     {"ADDR1", &TRptSettingsRec::ADDR1},
    {"ADDR2", &TRptSettingsRec::ADDR2},         {"CITY", &TRptSettingsRec::CITY},
    {"PROV", &TRptSettingsRec::PROV},           {"PCODE", &TRptSettingsRec::PCODE},
    {"PHONE", &TRptSettingsRec::PHONE},         {"FAX", &TRptSettingsRec::FAX},
    {"EMAIL", &TRptSettingsRec::EMAIL},         {"TEXTTMPL", &TRptSettingsRec::TEXTTMPL},
    {"SPECPROPS", &TRptSettingsRec::SPECPROPS}, {"MANSEC", &TRptSettingsRec::MANSEC},
    {"WEBSITE", &TRptSettingsRec::WEBSITE},
};

// The eleven report settings fields stored in the file, in file order.
std::string TRptSettingsRec::*const kFileFields[] = {
    &TRptSettingsRec::SETTINGS, &TRptSettingsRec::USER,  &TRptSettingsRec::COMPANY,
    &TRptSettingsRec::ADDR1,    &TRptSettingsRec::ADDR2, &TRptSettingsRec::CITY,
    &TRptSettingsRec::PROV,     &TRptSettingsRec::PCODE, &TRptSettingsRec::PHONE,
    &TRptSettingsRec::FAX,      &TRptSettingsRec::EMAIL,
};
constexpr int FILE_RPT_FIELDS = int(sizeof(kFileFields) / sizeof(kFileFields[0]));

// The fields a load empties before it reads the file's (SPECPROPS and MANSEC keep their values).
std::string TRptSettingsRec::*const kClearedFields[] = {
    &TRptSettingsRec::SETTINGS, &TRptSettingsRec::SETTINGS_RA, &TRptSettingsRec::SETTINGS_REA,
    &TRptSettingsRec::USER,     &TRptSettingsRec::COMPANY,     &TRptSettingsRec::ADDR1,
    &TRptSettingsRec::ADDR2,    &TRptSettingsRec::CITY,        &TRptSettingsRec::PROV,
    &TRptSettingsRec::PCODE,    &TRptSettingsRec::PHONE,       &TRptSettingsRec::FAX,
    &TRptSettingsRec::EMAIL,    &TRptSettingsRec::TEXTTMPL,    &TRptSettingsRec::WEBSITE,
};

// A text of record 1 or 2 as stored: the field separator would shift every following field, so
// it becomes a blank.
std::string StoredText(std::string s) {
  for (char& c : s)
    if (c == FIELD_SEP) c = ' ';
  return s;
}

std::string Flag(bool b) { return b ? "1" : "0"; }

// The file key of a password check under password, or null when the password does not open it.
// This is the one key derivation of a load: every enciphered text of the file reads through it.
std::unique_ptr<TPswFileKey> OpenFileKey(const std::string& check, const std::string& password) {
  try {
    return std::make_unique<TPswFileKey>(check, MakeModelsConfidentialKey(password));
  } catch (const EInvalidData&) {
    return nullptr;
  }
}

}  // namespace

// What a load has read, kept apart until the whole load has succeeded.
struct TProjHdr::TLoaded {
  std::uint32_t Uid = 0;
  std::string UserFileName, Comment, Notes;
  TDateTime SaveDate = 0;
  bool isQuickPlan = false, isPostRetPlan = false;
  double RetirementExpenses = 0;
  bool RetirementExpensesAnn = true;
  TPlanType QuickPlanType = PT_NONE;
  std::string LastBackupName;
  bool isFDFImported = false, ShowFreqConf = false, FileInUse = false;
  bool isKeepConfidential = false, isKeepConfidentialEncrypted = false;
  std::string KeepConfidentialPsw;
  std::string ZOLTExportedFromSolutionName;
  std::int32_t FreezeDate = -1;
  std::string PswCheck, LegacyPsw;
  bool PswVerified = false, Locked = false;
  std::unique_ptr<TPswFileKey> FileKey;  // of the password check, when the password opened it

  std::unique_ptr<TModels> MainModels, NeedsModels;
  std::vector<std::pair<std::string, std::string>> Pairs;
  std::vector<std::string> Lines;
  bool HasRpt = false;
  std::string Rpt[FILE_RPT_FIELDS];
};

TProjHdr::TProjHdr(TProduct Product, const std::string& RootDir, const std::string& DbDir,
                   const std::string& FileName)
    : FFileName(FileName),
      FRootDir(AddPathDelimiter(RootDir)),
      FDbDir(AddPathDelimiter(DbDir)),
      FProduct(Product) {
  FFullFileName = FRootDir + FDbDir + FFileName;
}

std::string TProjHdr::RptKey() const {
  const std::string& root = ProdConsts[FProduct].REGROOT;
  return root.empty() ? std::string() : root + "\\Rpt";
}

namespace {

// Runs one step of reading and turns the reader's end-of-content errors into the header's own
// error, which says which record is damaged.
template <typename Fn>
void InRecord(const TBufReadFile& F, const char* what, Fn&& fn) {
  try {
    fn();
  } catch (const EBufReadError& e) {
    throw EProjHdrError("Damaged plan-database header \"" + F.FileName() + "\" (" + what +
                        "): " + e.Message());
  }
}

}  // namespace

void TProjHdr::ReadHeadRecords(TBufReadFile& F, TLoaded& r) const {
  std::string rec1, rec2;
  InRecord(F, "file name and id", [&] { rec1 = F.ReadShortStr(); });
  InRecord(F, "plan fields", [&] { rec2 = F.ReadStr(); });

  r.UserFileName = ExtractToken(rec1, FIELD_SEP_TEXT);
  r.Uid = std::uint32_t(StrToInt224(rec1));
  if (r.Uid == 0) r.Uid = std::uint32_t(NewUniqueID(FFileName));

  auto next = [&rec2] { return ExtractToken(rec2, FIELD_SEP_TEXT); };
  auto nextInt = [&](int def) { return StrToIntDef(next(), def); };
  r.Comment = next();
  r.Notes = next();
  r.SaveDate = StrToFloatDefDot(next(), 0);
  r.isQuickPlan = nextInt(0) != 0;
  r.RetirementExpenses = StrToFloatDefDot(next(), 0);
  r.LastBackupName = next();
  const std::string planType = next();
  if (planType.empty())
    r.QuickPlanType = r.isQuickPlan ? PT_RA : PT_NONE;
  else
    r.QuickPlanType = TPlanType(StrToIntDef(planType, 0));
  r.isPostRetPlan = nextInt(0) != 0;
  r.isFDFImported = nextInt(0) != 0;
  r.ShowFreqConf = nextInt(0) != 0;
  r.RetirementExpensesAnn = nextInt(1) != 0;
  r.FileInUse = nextInt(0) != 0;
  r.isKeepConfidential = nextInt(0) != 0;
  const std::string pswField = next();
  r.isKeepConfidentialEncrypted = nextInt(0) != 0;
  r.ZOLTExportedFromSolutionName = next();
  r.FreezeDate = nextInt(-1);

  if (pswField.compare(0, PSW_CHECK_PREFIX.size(), PSW_CHECK_PREFIX) == 0) {
    r.PswCheck = pswField.substr(PSW_CHECK_PREFIX.size());
    if ((r.FileKey = OpenFileKey(r.PswCheck, KeepConfidentialPsw))) {
      r.PswVerified = true;
      r.KeepConfidentialPsw = KeepConfidentialPsw;
    } else if (!KeepConfidentialPsw.empty()) {
      throw EConfidentialPassword("Invalid data");
    } else {
      // No password given: what is enciphered stays unread.
      r.Locked = r.isKeepConfidentialEncrypted;
    }
  } else {
    // An older writer kept the password as entered.
    if (r.isKeepConfidential && !pswField.empty() && !KeepConfidentialPsw.empty() &&
        KeepConfidentialPsw != pswField)
      throw EConfidentialPassword("Invalid data");
    r.LegacyPsw = pswField;
    r.KeepConfidentialPsw = pswField;
  }

  if (r.isKeepConfidentialEncrypted) {
    if (r.Locked) {
      r.Comment.clear();
      r.Notes.clear();
    } else {
      // A text that does not decipher under a password that passed the check is damaged; the
      // cipher reports it as "Invalid data". A file of an older writer has no check: each of its
      // texts has a derivation of its own.
      const std::string key = MakeModelsConfidentialKey(r.KeepConfidentialPsw);
      r.Comment = r.FileKey ? r.FileKey->Decrypt(r.Comment) : DecryptStrPsw(r.Comment, key);
      r.Notes = r.FileKey ? r.FileKey->Decrypt(r.Notes) : DecryptStrPsw(r.Notes, key);
    }
  }
}

void TProjHdr::ReadBodyRecords(TBufReadFile& F, TLoaded& r) const {
  // The lists decipher their models' texts through the file key of the check.
  std::optional<TPswFileKeyScope> scope;
  if (r.FileKey) scope.emplace(*r.FileKey);
  auto readList = [&](const char* prefix, const char* what) {
    auto list = std::make_unique<TModels>(FRootDir, FDbDir, prefix);
    list->isKeepConfidential = r.isKeepConfidential;
    list->KeepConfidentialPsw = r.KeepConfidentialPsw;
    list->isKeepConfidentialEncrypted = r.isKeepConfidentialEncrypted;
    InRecord(F, what, [&] { list->ReadData(F, FProduct); });
    // A list that stopped early would leave the reader inside the section; what follows could
    // not be read, and saving the header again would lose the models after the damage.
    if (!list->ReadFailure().empty())
      throw EProjHdrError("Damaged plan-database header \"" + F.FileName() + "\" (" + what +
                          "): " + list->ReadFailure());
    return list;
  };
  r.MainModels = readList("Main", "main models");
  r.NeedsModels = readList("Needs", "needs models");

  if (!F.Eof()) {
    InRecord(F, "text pairs", [&] {
      const int count = F.ReadByte();
      if (count > TEXT_PAIR_COUNT)
        throw EProjHdrError("Damaged plan-database header \"" + F.FileName() + "\" (text pairs): " +
                            std::to_string(count) + " pairs at offset " +
                            std::to_string(F.Position() - 1) + ", at most 20");
      for (int i = 0; i < count; ++i) {
        std::string a = F.ReadShortStr();
        std::string b = F.ReadShortStr();
        r.Pairs.emplace_back(std::move(a), std::move(b));
      }
    });
  }

  if (!F.Eof()) {
    InRecord(F, "report text lines", [&] {
      const std::int64_t at = F.Position();
      const std::int32_t count = F.ReadInt();
      // Every line takes at least its four length bytes.
      if (count > F.Remaining() / 4)
        throw EProjHdrError("Damaged plan-database header \"" + F.FileName() +
                            "\" (report text lines): " + std::to_string(count) +
                            " lines announced at offset " + std::to_string(at) + ", but only " +
                            std::to_string(F.Remaining()) + " bytes follow");
      for (std::int32_t i = 0; i < count; ++i) r.Lines.push_back(F.ReadStr());
    });
  }

  if (!F.Eof()) {
    InRecord(F, "report settings", [&] {
      for (std::string& s : r.Rpt) s = F.ReadStr();
    });
    r.HasRpt = true;
  }

  if (!F.Eof()) InRecord(F, "closing record", [&] { F.ReadStr(); });
}

void TProjHdr::Load(bool ReadBody, std::unique_ptr<TModels>& AMainModels,
                    std::unique_ptr<TModels>& ANeedsModels, TEnValAr& AEnVal,
                    TStringList& ARptTxt, TRptSettingsRec& AFileRpt) {
  TBufReadFile F(FFullFileName, true);
  Load(F, ReadBody, AMainModels, ANeedsModels, AEnVal, ARptTxt, AFileRpt);
}

void TProjHdr::Load(TBufReadFile& F, bool ReadBody, std::unique_ptr<TModels>& AMainModels,
                    std::unique_ptr<TModels>& ANeedsModels, TEnValAr& AEnVal,
                    TStringList& ARptTxt, TRptSettingsRec& AFileRpt) {
  TLoaded r;
  ReadHeadRecords(F, r);
  TRptSettingsRec rpt;
  if (ReadBody) {
    if (r.Locked)
      throw EConfidentialPassword("The plan database \"" + FFullFileName +
                                  "\" is confidential: its password is needed to read its models");
    ReadBodyRecords(F, r);
    rpt = AFileRpt;
    for (auto field : kClearedFields) (rpt.*field).clear();
    if (r.HasRpt)
      for (int i = 0; i < FILE_RPT_FIELDS; ++i) rpt.*kFileFields[i] = r.Rpt[i];
    LoadReportSettings(rpt);
  }

  // Everything was read: take it over.
  Uid = r.Uid;
  UserFileName = std::move(r.UserFileName);
  Comment = std::move(r.Comment);
  Notes = std::move(r.Notes);
  SaveDate = r.SaveDate;
  isQuickPlan = r.isQuickPlan;
  RetirementExpenses = r.RetirementExpenses;
  LastBackupName = std::move(r.LastBackupName);
  QuickPlanType = r.QuickPlanType;
  isPostRetPlan = r.isPostRetPlan;
  isFDFImported = r.isFDFImported;
  ShowFreqConf = r.ShowFreqConf;
  RetirementExpensesAnn = r.RetirementExpensesAnn;
  FileInUse = r.FileInUse;
  isKeepConfidential = r.isKeepConfidential;
  KeepConfidentialPsw = std::move(r.KeepConfidentialPsw);
  isKeepConfidentialEncrypted = r.isKeepConfidentialEncrypted;
  ZOLTExportedFromSolutionName = std::move(r.ZOLTExportedFromSolutionName);
  FreezeDate = r.FreezeDate;
  FPswCheck = std::move(r.PswCheck);
  FPswVerified = r.PswVerified;
  FLegacyPsw = std::move(r.LegacyPsw);
  FLocked = r.Locked;
  if (!ReadBody) return;

  AMainModels = std::move(r.MainModels);
  ANeedsModels = std::move(r.NeedsModels);
  for (std::size_t i = 0; i < r.Pairs.size(); ++i) {
    AEnVal[i][0] = std::move(r.Pairs[i].first);
    AEnVal[i][1] = std::move(r.Pairs[i].second);
  }
  ARptTxt.Clear();
  for (const std::string& line : r.Lines) ARptTxt.Add(line);
  AFileRpt = rpt;
}

void TProjHdr::LoadHeader() {
  std::unique_ptr<TModels> mainModels, needsModels;
  TEnValAr enVal;
  TStringList rptTxt;
  TRptSettingsRec rpt;
  Load(false, mainModels, needsModels, enVal, rptTxt, rpt);
}

void TProjHdr::LoadReportSettings(TRptSettingsRec& AFileRpt) const {
  const std::string key = RptKey();
  if (key.empty()) return;
  TRegistry reg;
  if (!reg.OpenKeyReadOnly(key)) return;
  TRptSettingsRec rpt = AFileRpt;
  for (const TRptField& f : kRegistryFields) rpt.*f.Field = reg.ReadString(f.Name);
  AFileRpt = rpt;
}

void TProjHdr::WriteRegistryMirror(const TRptSettingsRec& AFileRpt) const {
  const std::string key = RptKey();
  if (key.empty()) return;
  try {
    TRegistry reg;
    if (!reg.OpenKey(key, true)) return;
    for (const TRptField& f : kRegistryFields) {
      const std::string& value = AFileRpt.*f.Field;
      // Every write rewrites the store; a value that is already there is left as it is.
      if (reg.GetDataType(f.Name) == TRegDataType::rdString && reg.ReadString(f.Name) == value)
        continue;
      reg.WriteString(f.Name, value);
    }
  } catch (const ERegistryException&) {
    // The mirror is a copy of what the file holds; a registry that cannot take it is skipped.
  }
}

void TProjHdr::Save(TModels& AMainModels, TModels& ANeedsModels, const TEnValAr& AEnVal,
                    const TStringList& ARptTxt, const TRptSettingsRec& AFileRpt,
                    bool UpdateSaveDate) {
  if (FLocked)
    throw EConfidentialPassword("The plan database \"" + FFullFileName +
                                "\" was read without its confidential password; it cannot be "
                                "saved before it is read with the password");

  isKeepConfidentialEncrypted = isKeepConfidential;
  // The lists are read back under the header's settings, so they are written under them too.
  for (TModels* list : {&AMainModels, &ANeedsModels}) {
    list->isKeepConfidential = isKeepConfidential;
    list->isKeepConfidentialEncrypted = isKeepConfidential;
    list->KeepConfidentialPsw = KeepConfidentialPsw;
  }

  // One key derivation for the whole file: a new password check and its file key, under which the
  // comment, the notes and every model's texts are enciphered.
  std::unique_ptr<TPswFileKey> fileKey;
  std::string pswCheck;
  bool pswVerified = FPswVerified;
  if (isKeepConfidential || !KeepConfidentialPsw.empty()) {
    fileKey = std::make_unique<TPswFileKey>(MakeModelsConfidentialKey(KeepConfidentialPsw));
    pswCheck = fileKey->CheckText();
    pswVerified = true;
  } else if (!FPswCheck.empty() && !FPswVerified) {
    pswCheck = FPswCheck;  // a password this header was not given stays as it was
  }

  std::string comment = StoredText(Comment), notes = StoredText(Notes);
  if (isKeepConfidential) {
    comment = fileKey->Encrypt(Comment);
    notes = fileKey->Encrypt(Notes);
  }

  std::string rec2;
  auto add = [&rec2](const std::string& field, bool first = false) {
    if (!first) rec2 += FIELD_SEP;
    rec2 += field;
  };
  add(comment, true);
  add(notes);
  add(FloatToStrDot(UpdateSaveDate ? Now() : SaveDate));
  add(Flag(isQuickPlan));
  add(FloatToStrDot(RetirementExpenses));
  add(StoredText(LastBackupName));
  add(IntToStr(QuickPlanType));
  add(Flag(isPostRetPlan));
  add(Flag(isFDFImported));
  add(Flag(ShowFreqConf));
  add(Flag(RetirementExpensesAnn));
  add(Flag(FileInUse));
  add(Flag(isKeepConfidential));
  add(pswCheck.empty() ? std::string() : std::string(PSW_CHECK_PREFIX) + pswCheck);
  add(Flag(isKeepConfidentialEncrypted));
  add(StoredText(ZOLTExportedFromSolutionName));
  add(IntToStr(FreezeDate));

  const std::string tmpName = FRootDir + FDbDir + "~" + FFileName;
  WriteWholeBufFile(tmpName, [&](TBufWriteFile& W) {
    std::optional<TPswFileKeyScope> scope;
    if (fileKey) scope.emplace(*fileKey);
    W.WriteShortStr(StoredText(UserFileName.substr(0, USER_FILE_NAME_MAX)) + FIELD_SEP + IntToStr224(Uid, 0));
    W.WriteStr(rec2);
    AMainModels.SaveData(W);
    ANeedsModels.SaveData(W);
    W.WriteByte(TEXT_PAIR_COUNT);
    for (const auto& row : AEnVal) {
      W.WriteShortStr(row[0]);
      W.WriteShortStr(row[1]);
    }
    W.WriteInt(ARptTxt.Count());
    for (int i = 0; i < ARptTxt.Count(); ++i) W.WriteStr(ARptTxt[i]);
    for (auto field : kFileFields) W.WriteStr(AFileRpt.*field);
    W.WriteStr("");
  });

  FPswCheck = pswCheck;
  FPswVerified = pswVerified;
  FLegacyPsw.clear();

  WriteRegistryMirror(AFileRpt);

  // The rename replaces the old header in one step; until it succeeds the old header is intact and
  // the new one is complete in the "~" file.
  if (!RenameFile(tmpName, FFullFileName))
    throw EProjHdrSaveError("Cannot put the new plan-database header in place of \"" +
                            FFullFileName + "\"; it is kept as \"" + tmpName + "\"");
}

std::unique_ptr<TProjHdr> TProjHdr::Clone() const {
  auto h = std::make_unique<TProjHdr>(FProduct, FRootDir, FDbDir, FFileName);
  h->Uid = Uid;
  h->UserFileName = UserFileName;
  h->Comment = Comment;
  h->Notes = Notes;
  return h;
}

TDateTime TProjHdr::LastUpdateDate() const {
  std::ifstream in(ToOsPath(FFullFileName), std::ios::binary);
  const TDateTime age = in ? FileAge(FFullFileName) : -1;
  if (age < 0) throw EFileError("Cannot open file \"" + FFullFileName + "\"");
  return age;
}

bool TProjHdr::CheckConfidentialPassword(const std::string& Password) const {
  if (!FPswCheck.empty()) return OpenFileKey(FPswCheck, Password) != nullptr;
  return Password == FLegacyPsw;
}

}  // namespace zq
