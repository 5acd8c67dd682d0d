#pragma once
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <vector>

// verify --all: what the chip holds where it differs from the image. Bits
// set that should be clear are what a chip that was not erased shows; bits
// clear that should be set, one that was programmed with something else.
class VerifyTally {
public:
  static constexpr int ListedBytes = 16;

  void Add(int32_t address, uint8_t expected, uint8_t found);
  int64_t Differing() const { return differing; }

  // "3 bytes differ (2 with bits set that should be clear, 1 with bits clear
  // that should be set); first: 01A3 expected 5A, found FF, ..."
  QString Text() const;
  QJsonObject Json() const;

private:
  struct Difference {
    int32_t address;
    uint8_t expected;
    uint8_t found;
  };
  int64_t differing = 0;
  int64_t setThatShouldBeClear = 0;
  int64_t clearThatShouldBeSet = 0;
  std::vector<Difference> first;
};
