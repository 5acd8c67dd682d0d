#include <QTemporaryDir>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "files/FileCompare.h"
#include "files/FileLoad.h"
#include "tests/screenshots/ShotRun.h"
#include "ui/frmCompare.h"
#include "ui/mdiMain.h"

// The report of Buffer > Compare with File for an S-record file saved from
// the buffer, after ten bytes of the buffer were changed.
QUORVEN_SHOT("compare") {
  QTemporaryDir scratch;
  const QString path = scratch.filePath("firmware.s19");
  const int32_t size = modFunc::SelectedDeviceInfo().Size;
  for (int a = 0; a < 0x400; ++a) modFunc::Buffer[a] = uint8_t(a * 7);
  if (modFunc::SaveBufferToFile(path, modFunc::FileFormat::SRecord, size)) return run.Save(nullptr);
  for (const int a : {0x012, 0x013, 0x0A0, 0x155, 0x156, 0x157, 0x201, 0x2F1, 0x3FE, 0x3FF}) modFunc::Buffer[a] = 0x00;
  const modFunc::FileComparison comparison =
      modFunc::CompareFileWithBuffer(path, modFunc::FileFormat::SRecord, 0, 0, size);
  run.SaveModal([&] {
    // Named as a user's file would be, not by the scratch folder.
    frmCompare report(&run.Main(), "/home/user/firmware.s19", modFunc::FileFormat::SRecord, comparison);
    report.exec();
  });
  modFunc::ClearBuffer();
}
