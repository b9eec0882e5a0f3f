// Catalogue files and titles: counts, caps at 15 and nine, short files, the three title forms.
#include "orders/catalogue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/working_dir.h"
#include "util/files.h"

namespace qcc {
namespace {

const std::string kBar = "\xCD";

std::string bars(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += kBar;
  return s;
}

TEST(Catalogue, CategoryNames) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {{"2", "Shareware CD-ROMs", "Modems"}, {"Shareware CD-ROMs", "Modems"}},
      {{"2,Games,\"Tools, Utilities\""}, {"Games", "Tools, Utilities"}},
      {{"11", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"},
       {"a", "b", "c", "d", "e", "f", "g", "h", "i"}},
      {{"3", "only one"}, {"only one"}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseCategoryNames(c.lines), c.names);
}

TEST(Catalogue, SubscriptionCountAbove15KeepsFirst15) {
  std::vector<std::string> lines = {"20"};
  for (int i = 1; i <= 20; ++i)
    lines.push_back("Plan " + std::to_string(i) + "   10," + std::to_string(20 + i) + ",3,60");
  LoadedList l = parseList(1, lines);
  ASSERT_EQ(l.list.items.size(), 15u);
  EXPECT_EQ(l.list.items[14].name, "Plan 15   10");
  EXPECT_EQ(l.list.items[14].securityLevel, "35");
  EXPECT_EQ(l.list.items[14].months, "3");
  EXPECT_EQ(l.list.items[14].minutes, "60");
  EXPECT_EQ(l.list.fileName, "QCCSUBS.DAT");
  EXPECT_EQ(l.shortNote, "");
}

TEST(Catalogue, ShortFilesKeepWhatIsThereAndSayWhy) {
  struct Case {
    int category;
    std::vector<std::string> lines;
    size_t items;
    const char* note;
  };
  const Case cases[] = {
      {3,
       {"5", "One   10", "Two   20", "Three   30"},
       3,
       "ERROR --- QCCSOFT1.DAT holds 3 of 5 items --- ERROR"},
      {2, {"A   1", "B   2"}, 2, "ERROR --- ZQPRICE.LST holds 2 of 15 items --- ERROR"},
      // A record without all four fields grants nothing: it is left out.
      {1,
       {"2", "Month   10,50,1,30", "Year   90,50"},
       1,
       "ERROR --- QCCSUBS.DAT holds 1 of 2 items --- ERROR"},
      {4, {}, 0, "ERROR --- QCCSOFT2.DAT is empty --- ERROR"},
      {9, {"0"}, 0, ""},
      {9, {"-3", "x"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.category);
    LoadedList l = parseList(c.category, c.lines);
    EXPECT_EQ(l.list.items.size(), c.items);
    EXPECT_EQ(l.shortNote, c.note);
  }
}

TEST(Catalogue, SoftwareListTakesExactly15NamesWithoutCount) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 17; ++i) lines.push_back("Item " + std::to_string(i) + "    5");
  LoadedList l = parseList(2, lines);
  ASSERT_EQ(l.list.items.size(), 15u);
  EXPECT_EQ(l.list.items[0].name, "Item 1    5");
}

TEST(Catalogue, Titles) {
  EXPECT_EQ(categoryTitle("Shareware CD-ROMs 20"), "Shareware CD-ROMs 20 " + bars(34));
  EXPECT_EQ(softwareTitle(), bars(10) + " QEL*SOFTWARE - QEL*NET - QEL*BBS " + bars(11));
  EXPECT_EQ(subscriptionTitle("HARBOR LIGHTS BBS"), "HARBOR LIGHTS BBS SUBSCRIPTIONS " + bars(23));
  // A name longer than the bar is cut so that the title still ends with it.
  std::string longName(60, 'x');
  EXPECT_EQ(categoryTitle(longName), std::string(54, 'x') + " ");
  EXPECT_EQ(categoryTitle(""), " " + bars(54));
  EXPECT_EQ(listFileName(5), "QCCSOFT3.DAT");
  EXPECT_EQ(listFileName(10), "");
}

// A door directory of its own for the tests that read files.
class CatalogueFiles : public ::testing::Test {
 protected:
  void write(const std::string& name, const std::vector<std::string>& lines) {
    std::filesystem::remove(name);
    appendLines(name, lines);
  }
  testing::WorkingDir dir_;
  Door door_;
  OrderDesk desk_{door_};
};

TEST_F(CatalogueFiles, LongBbsNameIsCutForTheRestOfTheVisit) {
  write("QCCSUBS.DAT", {"1", "Month   10,50,1,30"});
  door_.s.bbsName = "THE VERY LONG NAMED HARBOR LIGHTS BBS SYSTEMS";  // 45 characters
  ASSERT_EQ(door_.s.bbsName.size(), 45u);
  auto l = loadList(desk_, 1);
  ASSERT_TRUE(l);
  EXPECT_EQ(door_.s.bbsName, "THE VERY LONG NAMED HARBOR LIGHTS BBS SY");
  EXPECT_EQ(l->list.title, "THE VERY LONG NAMED HARBOR LIGHTS BBS SY SUBSCRIPTIONS ");
  EXPECT_EQ(l->list.title.size(), 55u);
}

TEST_F(CatalogueFiles, CategoryListsByNumberAndNameFromTheTable) {
  write("QCCHEAD.DAT", {"2", "Shareware CD-ROMs", "Modems"});
  write("qccsoft2.dat", {"1", "Fast Modem   99"});  // found whatever its case
  loadCategoryTable(desk_);
  ASSERT_EQ(desk_.categoryNames.size(), 2u);
  auto l = loadList(desk_, 4);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->list.category, 4);
  EXPECT_EQ(l->list.fileName, "QCCSOFT2.DAT");
  EXPECT_EQ(l->list.title, "Modems " + bars(48));
  ASSERT_EQ(l->list.items.size(), 1u);
  EXPECT_EQ(l->list.items[0].name, "Fast Modem   99");
  EXPECT_FALSE(loadList(desk_, 3));  // QCCSOFT1.DAT is not there
}

}  // namespace
}  // namespace qcc
