/*
 * Tests the text logged for a delay-load failure and the check that picks out one specific
 * module's module-not-found failure.
 */
#include <gtest/gtest.h>

#include "installer/util/delay_load_exception.h"

namespace installer {
namespace {

TEST(DelayLoadException, FormatsOnlyTheNamesItHas) {
  // The parts run together with no separator: the code is printed in decimal, and each name part
  // appears only when its string is non-empty.
  EXPECT_EQ(FormatDelayLoadException({kDelayLoadModuleNotFound, "cplib.dll", "CryptoProInit"}),
            "Exception with code=3228369022dll_name=cplib.dllproc_name=CryptoProInit");
  EXPECT_EQ(FormatDelayLoadException({0xC06D007F, "", "Proc"}), "Exception with code=3228369023proc_name=Proc");
  EXPECT_EQ(FormatDelayLoadException({5, "a.dll", ""}), "Exception with code=5dll_name=a.dll");
  EXPECT_EQ(FormatDelayLoadException({0, "", ""}), "Exception with code=0");
}

TEST(DelayLoadException, RecognisesOnlyTheCryptoProModuleFailure) {
  struct Case {
    DelayLoadException exception;
    bool crypto_pro;
  } cases[] = {
      {{kDelayLoadModuleNotFound, "CPLIB.DLL", "xCrYpToPrOx"}, true},
      {{kDelayLoadModuleNotFound, "cplib.dll", "CryptoPro"}, true},
      {{kDelayLoadModuleNotFound, "cplib32.dll", "CryptoPro"}, false},
      {{kDelayLoadModuleNotFound, "cplib.dll ", "CryptoPro"}, false},
      {{kDelayLoadModuleNotFound, "cplib.dll", "Crypto Pro"}, false},
      {{kDelayLoadModuleNotFound, "cplib.dll", ""}, false},
      {{0xC06D007F, "cplib.dll", "CryptoPro"}, false},  // procedure not found
      {{0xC0000005, "cplib.dll", "CryptoPro"}, false},
  };
  // A match needs three things: the module-not-found code, a module name equal to the expected one
  // ignoring case with no extra characters, and a procedure name that contains the expected text
  // anywhere, ignoring case. An empty procedure name or any other code never matches.
  for (const Case& c : cases) {
    EXPECT_EQ(IsCryptoProDelayLoadFailure(c.exception), c.crypto_pro)
        << c.exception.code << " " << c.exception.dll_name << " " << c.exception.proc_name;
  }
}

}  // namespace
}  // namespace installer
