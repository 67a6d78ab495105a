#pragma once
// What an item's accounts text says to the restore of a year's balance in the withdrawal solver:
// the further account expressions it posts (other than its entry's own account), whether it posts
// "AUTOWD" and "TI1_GE", and how it posts for its joint person. It is a reading of the text and
// the entry alone, so a run keeps each reading by the two and reads a text again only when an item
// holds a text (or belongs to an entry) not met before.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/ZQFnEntries.h"
#include "model/services/ZQFnPostingModes.h"

namespace zq::autowd {

struct TItemPosting {
  // Each further expression with the account it names, in the order of the text.
  std::vector<std::pair<std::string, std::string>> Further;
  bool AutoWD = false;
  bool GrossIncome = false;
  TPostMode Mode = TPostMode::Individual;
};

// The reading itself.
TItemPosting ReadItemPosting(const std::string& Accounts, std::int32_t EntryID);

// The readings of a run, by entry and text.
class TItemPostings {
public:
  const TItemPosting& Of(const std::string& Accounts, std::int32_t EntryID);
  std::size_t Size() const;

private:
  std::unordered_map<std::int32_t, std::unordered_map<std::string, TItemPosting>> fByEntry;
};

namespace detail {

// The comma-separated expressions of an accounts text, empty ones left out.
inline std::vector<std::string> SplitExpressions(const std::string& List) {
  std::vector<std::string> r;
  std::size_t from = 0;
  while (from <= List.size()) {
    std::size_t comma = List.find(',', from);
    if (comma == std::string::npos) comma = List.size();
    if (comma > from) r.push_back(List.substr(from, comma - from));
    from = comma + 1;
  }
  return r;
}

}  // namespace detail

inline TItemPosting ReadItemPosting(const std::string& Accounts, std::int32_t EntryID) {
  TItemPosting r;
  const std::string own = std::to_string(EntryID);
  for (std::string& e : detail::SplitExpressions(Accounts)) {
    std::string acc = TEntries::ExtractAccount(e);
    if (acc != own) r.Further.emplace_back(std::move(e), std::move(acc));
  }
  r.AutoWD = TEntries::AccountIn("AUTOWD", Accounts);
  r.GrossIncome = TEntries::AccountIn("TI1_GE", Accounts);
  r.Mode = PostingModeOf(Accounts, EntryID);
  return r;
}

inline const TItemPosting& TItemPostings::Of(const std::string& Accounts, std::int32_t EntryID) {
  auto& texts = fByEntry[EntryID];
  auto it = texts.find(Accounts);
  if (it == texts.end()) it = texts.emplace(Accounts, ReadItemPosting(Accounts, EntryID)).first;
  return it->second;
}

inline std::size_t TItemPostings::Size() const {
  std::size_t n = 0;
  for (const auto& [entry, texts] : fByEntry) n += texts.size();
  return n;
}

}  // namespace zq::autowd
