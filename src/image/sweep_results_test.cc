/*
 * Tries names against the test for a miscased image extension.
 */
#include "image/sweep_results.h"

#include <gtest/gtest.h>

namespace {

TEST(MiscasedImageExtension, IsTrxInAnotherLetterCase) {
  for (const char* name : {"FW.TRX", "fw.Trx", "fw.trX", ".TRX", "a.trx.TRX"}) {
    EXPECT_TRUE(hasMiscasedImageExtension(name)) << name;
  }
  // `fw.trx` is already in lower case; `TRX` and `fwTRX` lack the dot.
  for (const char* name :
       {"fw.trx", ".trx", "fw.trx.bak", "fw.TRXX", "TRX", "fwTRX", "fw.tr", ""}) {
    EXPECT_FALSE(hasMiscasedImageExtension(name)) << name;
  }
}

}  // namespace
