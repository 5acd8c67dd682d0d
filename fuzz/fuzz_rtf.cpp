// libFuzzer harness for the help window's RTF reader. Every input is also laid
// out, as the help window would, so that formats the reader lets through are
// exercised by the layout code too.
#include <QGuiApplication>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>

#include "ui/rtf/RtfReader.h"

// Fontconfig links its cached patterns by offsets that LeakSanitizer cannot
// follow, so the font cache the layout fills reads as leaked at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  new QGuiApplication(*argc, *argv);  // lives for the whole run
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QTextDocument document;
  ReadRtf(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)), document);
  document.setTextWidth(600);
  document.size();
  return 0;
}
