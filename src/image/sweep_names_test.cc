/*
 * Checks how names are judged against the default pattern and against patterns given, and the
 * exact text reported for them.
 */
#include "image/sweep_names.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

SweepNames matching(std::initializer_list<const char*> patterns) {
  SweepNames names;
  for (const char* pattern : patterns) names.images.push_back(compileGlob(pattern).value);
  return names;
}

TEST(MiscasedImageName, IsTrxInAnotherLetterCaseByDefault) {
  for (const char* name : {"FW.TRX", "fw.Trx", "fw.trX", ".TRX", "a.trx.TRX"}) {
    EXPECT_TRUE(isMiscasedImageName({}, name)) << name;
  }
  // fw.trx and .trx are refused because they match exactly and so are images; the others match in
  // neither letter case, TRX and fwTRX for want of the dot.
  for (const char* name :
       {"fw.trx", ".trx", "fw.trx.bak", "fw.TRXX", "TRX", "fwTRX", "fw.tr", ""}) {
    EXPECT_FALSE(isMiscasedImageName({}, name)) << name;
  }
  EXPECT_EQ(miscasedReason({}, "FW.TRX"), "not checked: the extension is not exactly .trx");
}

TEST(MiscasedImageName, FollowsTheImagePatterns) {
  const SweepNames names = matching({"*.img", "uImage"});
  for (const char* name : {"FW.IMG", "UIMAGE", "uimage"}) {
    EXPECT_TRUE(isMiscasedImageName(names, name)) << name;
  }
  // Patterns given replace the default rather than add to it, so FW.TRX is no near miss here.
  for (const char* name : {"fw.img", "uImage", "FW.TRX", "fw.trx"}) {
    EXPECT_FALSE(isMiscasedImageName(names, name)) << name;
  }
  // The reason names the pattern that matched, not the first in the list.
  EXPECT_EQ(miscasedReason(names, "UIMAGE"),
            "not checked: the name matches uImage only in another letter case");
}

TEST(SweepNames, ListsTheImagePatterns) {
  EXPECT_EQ(imagePatternList({}), "*.trx");
  EXPECT_EQ(imagePatternList(matching({"*.img", "uImage"})), "*.img, uImage");
  EXPECT_TRUE(isImageName(matching({"*.img", "uImage"}), "uImage"));
  EXPECT_FALSE(isImageName(matching({"*.img"}), "fw.trx"));
}

}  // namespace
