// The change log of a plan model and its insurance-need headers.
#include <algorithm>

#include "foundation/QvCrypt.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQClock.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

// The types that a deletion of an item or a party makes obsolete.
bool ObsoletedBy(TMdLogType deletion, TMdLogType t) {
  if (deletion == MDL_IDEL) return t == MDL_INEW || t == MDL_IEDT;
  // The two ranges leave out type 57, so a record of that type outlives this clearing.
  if (deletion == MDL_PDEL) return (t >= 25 && t <= 56) || (t >= 58 && t <= 87);
  return false;
}

}  // namespace

// Keeps at most one record for a type and UID: a repeat renews the time of the record already
// there, which stays in its place, so the log is not sorted by time.
void TModelData::AddLog(TMdLogType ALogType, std::uint32_t AUid, bool UpdateHeader) {
  const std::uint32_t now = std::uint32_t(SecondsSince2000(Now()));
  // Runs from the back so that an erase does not shift the records still to be checked.
  for (std::size_t i = Log.size(); i-- > 0;)
    if (Log[i].Uid == AUid && ObsoletedBy(ALogType, Log[i].LogType))
      Log.erase(Log.begin() + std::ptrdiff_t(i));
  TMdLogRec rec{ALogType, AUid, now};
  const int found = FindLog(ALogType, AUid);
  if (found >= 0) {
    Log[std::size_t(found)].Dts = now;
  } else {
    // A log of exactly kMdLogMax records loses one from the front (size - max + 1 = 1); a longer
    // one is cut to max - 1, leaving room for the new record.
    if (int(Log.size()) >= kMdLogMax) Log.erase(Log.begin(), Log.begin() + (Log.size() - kMdLogMax + 1));
    Log.push_back(rec);
  }
  if (UpdateHeader) LogUpdateHeader(rec);
}

// The need-synch time only moves forward here, while the created and synched times are simply
// overwritten.
void TModelData::LogUpdateHeader(const TMdLogRec& MdLogRec) {
  TModelInfoRec* r = FPModelInfo;
  if (!r) return;
  if (MdLogRec.LogType == MDL_MNEW)
    r->SetDtsCreated(MdLogRec.Dts);
  else if (MdLogRec.LogType == MDL_MSYN)
    r->SetDtsSynched(MdLogRec.Dts);
  else if (MdLogRec.Dts > r->DtsNeedSynch())
    r->SetDtsNeedSynch(MdLogRec.Dts);
}

void TModelData::DelLog(TMdLogType ALogType, std::uint32_t AUid) {
  const int i = FindLog(ALogType, AUid);
  if (i >= 0) Log.erase(Log.begin() + i);
}

int TModelData::FindLog(TMdLogType ALogType, std::uint32_t AUid) const {
  for (std::size_t i = 0; i < Log.size(); ++i)
    if (Log[i].LogType == ALogType && Log[i].Uid == AUid) return int(i);
  return -1;
}

void TModelData::InitLog() {
  Log.clear();
  // Without a record of its own the model has no UID to log; the log starts with UID 0.
  AddLog(MDL_MNEW, FPModelInfo ? FPModelInfo->Uid : 0, true);
  // Reset to zero, so the next logged change with a later time raises it again.
  if (FPModelInfo) FPModelInfo->SetDtsNeedSynch(0);
}

TInsNeedHdr* TModelData::FindInsNeedHdr(std::uint8_t NeedType, std::uint32_t PartyUID) const {
  for (const auto& h : InsHdrs)
    if (h && h->FNeedType == NeedType && h->PartyUid == PartyUID) return h.get();
  return nullptr;
}

TInsNeedHdr* TModelData::AddInsNeedHdr(std::uint8_t NeedType, const TParticipant* Party,
                                       TDateTime Date) {
  auto h = TInsNeedHdr::NewOfType(TNeeds(NeedType), Party ? Party->UID : 0, Date);
  if (!h) return nullptr;
  InsHdrs.push_back(std::move(h));
  // The list keeps ownership; the pointer is valid until the header is deleted.
  return InsHdrs.back().get();
}

// Removes the first match only, the same header that FindInsNeedHdr would return.
void TModelData::DelInsNeedHdr(std::uint8_t NeedType, std::uint32_t PartyUID) {
  for (std::size_t i = 0; i < InsHdrs.size(); ++i)
    if (InsHdrs[i] && InsHdrs[i]->FNeedType == NeedType && InsHdrs[i]->PartyUid == PartyUID) {
      InsHdrs.erase(InsHdrs.begin() + std::ptrdiff_t(i));
      return;
    }
}

}  // namespace zq
