/*
 * Holds the table of operations that the front ends are run against, one row for each combination
 * of operation and device. The list is built on the first call and every caller gets a reference
 * to that same list, so a new row reaches all of them without further changes.
 */
#include "tests/support/FrontEndContract.h"

const QList<ContractCase>& FrontEndContract() {
  // The fields are positional, in the order of ContractCase: name, operation, device, whether the
  // chip starts with the pattern, and the Auto steps. That flag decides the outcome of some rows:
  // the two Verify rows have the same device, but the buffer holds the pattern, so only the chip
  // that starts with it compares equal. For Blank it is the other way round: the pattern gives the
  // blank error.
  static const QList<ContractCase> cases{
      {"read, code 1", Operation::Read, {"AT89C52", "", "", 1, 2048, 0, 0, 0}, true, {}},
      {"read, code 31", Operation::Read, {"W27C512", "", "", 31, 1024, 0, 0, 0}, true, {}},
      {"erase, code 1", Operation::Erase, {"AT89C51", "", "", 1, 1024, 0, 0, 0}, true, {}},
      {"erase, code 4: two sessions", Operation::Erase, {"AT89C2051", "", "", 4, 1024, 0, 0, 0}, true, {}},
      {"erase, code 31: long erase", Operation::Erase, {"W27C512", "", "", 31, 1024, 0, 0, 0}, true, {}},
      {"erase, code 20: not supported", Operation::Erase, {"AT28C64", "", "", 20, 1024, 64, 0, 0}, true, {}},
      {"blank, code 1, erased", Operation::Blank, {"AT89C52", "", "", 1, 2048, 0, 0, 0}, false, {}},
      {"blank, code 2, blank error", Operation::Blank, {"AT89S51", "", "", 2, 1024, 0, 0, 0}, true, {}},
      {"program, code 1", Operation::Program, {"AT89C52", "", "", 1, 2048, 0, 0, 0}, false, {}},
      {"program, code 20: pages of 64", Operation::Program, {"AT28C64", "", "", 20, 1024, 64, 0, 0}, false, {}},
      {"program, code 30", Operation::Program, {"W27C512", "", "", 30, 1024, 0, 0, 0}, false, {}},
      {"program, code 45: only 'V'", Operation::Program, {"X45", "", "", 45, 1024, 0, 0, 0}, false, {}},
      {"verify, code 1, equal", Operation::Verify, {"AT89C52", "", "", 1, 2048, 0, 0, 0}, true, {}},
      {"verify, code 1, verify error", Operation::Verify, {"AT89C52", "", "", 1, 2048, 0, 0, 0}, false, {}},
      {"lock, code 1: two runs", Operation::Lock, {"AT89C51", "", "", 1, 256, 0, 0, 0}, false, {}},
      {"lock, code 2: three runs", Operation::Lock, {"AT89S51", "", "", 2, 256, 0, 0, 0}, false, {}},
      {"lock, code 20: not supported", Operation::Lock, {"AT28C64", "", "", 20, 1024, 64, 0, 0}, false, {}},
      {"auto, code 1: erase, blank, program, verify", Operation::Auto, {"AT89C52", "", "", 1, 2048, 0, 0, 0}, true,
       {1, 2, 3, 4}},
  };
  return cases;
}
