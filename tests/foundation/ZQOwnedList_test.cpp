#include "foundation/ZQOwnedList.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ZQException.h"

namespace {

using namespace zq;

// An element that writes its name into a log when it is freed.
struct Logged {
  Logged(std::string name, std::vector<std::string>& log) : Name(std::move(name)), Log(log) {}
  ~Logged() { Log.push_back(Name); }
  std::string Name;
  std::vector<std::string>& Log;
};

TEST(TOwnedList, FreesWhatItOwnsAndHandsOverWhatIsExtracted) {
  std::vector<std::string> log;
  std::unique_ptr<Logged> kept;
  {
    TOwnedList<Logged> l;
    for (const char* n : {"a", "b", "c", "d", "e"}) l.Add(std::make_unique<Logged>(n, log));
    l.Put(1, std::make_unique<Logged>("B", log));  // frees b
    l.Delete(2);                                    // frees c
    kept = l.Extract(0);                            // a leaves the list alive
    l.Insert(0, std::make_unique<Logged>("z", log));
    ASSERT_EQ(l.Count(), 4);
    EXPECT_EQ(l.Get(0)->Name, "z");
    EXPECT_EQ(l[1]->Name, "B");
    EXPECT_EQ(l.IndexOf(l.Get(3)), 3);
    EXPECT_EQ(l.IndexOf(kept.get()), -1);
    l.Exchange(0, 3);
    EXPECT_EQ(l.Get(0)->Name, "e");
    EXPECT_EQ(log, (std::vector<std::string>{"b", "c"}));
    l.Add(nullptr);  // null elements are allowed
    EXPECT_EQ(l.Get(4), nullptr);
  }  // the rest is freed from the last to the first
  EXPECT_EQ(log, (std::vector<std::string>{"b", "c", "z", "d", "B", "e"}));
  EXPECT_EQ(kept->Name, "a");
}

// A list that holds its first elements in place behaves as the plain one across the point where
// it moves to the heap: the same elements in the same order, freed at the same steps.
template <class List>
std::vector<std::string> InPlaceScript(std::vector<std::string>& order) {
  std::vector<std::string> log;
  {
    List l;
    auto names = [&] {
      for (int i = 0; i < l.Count(); ++i) order.push_back(l.Get(i)->Name);
      order.push_back("|");
    };
    l.Add(std::make_unique<Logged>("a", log));
    l.Insert(0, std::make_unique<Logged>("b", log));  // b a: in place
    names();
    l.Insert(1, std::make_unique<Logged>("c", log));  // b c a: grows while inserting
    l.Add(std::make_unique<Logged>("d", log));
    l.Delete(0);                                      // frees b
    names();
    l.Put(2, std::make_unique<Logged>("D", log));     // frees d
    std::unique_ptr<Logged> out = l.Extract(0);       // c leaves alive
    l.Exchange(0, 1);
    names();
    List moved(std::move(l));  // takes the heap room: nothing freed, the source left empty
    EXPECT_EQ(l.Count(), 0);
    l.Add(std::make_unique<Logged>("e", log));  // the source is usable again
    l.Add(std::move(out));
    List back(std::move(l));  // two in place: each element moved over
    names();
    moved.Clear();  // D a, from the last to the first
    for (int i = 0; i < back.Count(); ++i) order.push_back(back.Get(i)->Name);
  }
  return log;
}

TEST(TOwnedList, InPlaceElementsBehaveAsThePlainList) {
  std::vector<std::string> plainOrder, inPlaceOrder;
  const std::vector<std::string> plain = InPlaceScript<TOwnedList<Logged>>(plainOrder);
  const std::vector<std::string> inPlace = InPlaceScript<TOwnedList<Logged, 2>>(inPlaceOrder);
  EXPECT_EQ(plain, (std::vector<std::string>{"b", "d", "a", "D", "c", "e"}));
  EXPECT_EQ(plainOrder, (std::vector<std::string>{"b", "a", "|", "c", "a", "d", "|", "D", "a", "|",
                                                  "|", "e", "c"}));
  EXPECT_EQ(inPlace, plain);
  EXPECT_EQ(inPlaceOrder, plainOrder);
}

TEST(TOwnedList, PositionsOutsideTheListRaiseListErrors) {
  TOwnedList<int> l;
  l.Add(std::make_unique<int>(1));
  l.Add(std::make_unique<int>(2));
  const struct {
    const char* what;
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {"Get -1", [&] { l.Get(-1); }, "List index out of bounds (-1)"},
      {"Get Count", [&] { l.Get(2); }, "List index out of bounds (2)"},
      {"Put", [&] { l.Put(2, nullptr); }, "List index out of bounds (2)"},
      {"Delete", [&] { l.Delete(5); }, "List index out of bounds (5)"},
      {"Extract", [&] { l.Extract(-3); }, "List index out of bounds (-3)"},
      {"Exchange", [&] { l.Exchange(0, 2); }, "List index out of bounds (2)"},
      {"Insert past Count", [&] { l.Insert(3, nullptr); }, "List index out of bounds (3)"},
      {"Insert -1", [&] { l.Insert(-1, nullptr); }, "List index out of bounds (-1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      ADD_FAILURE() << "no error";
    } catch (const EListError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_EQ(l.Count(), 2);  // nothing changed
  l.Insert(2, std::make_unique<int>(3));  // at Count: appends
  EXPECT_EQ(*l.Get(2), 3);
}

TEST(TRefList, FreesOnlyTheElementsItWasHanded) {
  std::vector<std::string> log;
  Logged borrowed("borrowed", log);
  {
    TRefList<Logged> l;
    l.Add(&borrowed);
    l.Add(std::make_unique<Logged>("owned1", log));
    l.Add(std::make_unique<Logged>("owned2", log));
    l.Insert(0, nullptr);
    EXPECT_FALSE(l.Owns(1));
    EXPECT_TRUE(l.Owns(2));
    EXPECT_EQ(l.Remove(&borrowed), 1);  // a reference goes without being freed
    EXPECT_TRUE(log.empty());
    l.Put(1, &borrowed);  // replaces owned1, which is freed
    EXPECT_EQ(log, std::vector<std::string>{"owned1"});
    std::unique_ptr<Logged> out = l.Extract(2);  // owned2 is handed over
    EXPECT_EQ(out->Name, "owned2");
    EXPECT_EQ(l.Extract(1), nullptr);  // a reference hands over nothing
    EXPECT_EQ(l.Count(), 1);
    EXPECT_THROW(l.Get(1), EListError);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"owned1", "owned2"}));
}

}  // namespace
