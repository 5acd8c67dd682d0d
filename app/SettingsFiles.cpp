/*
 * Moves the program's settings, device catalogue and automatic steps between globals and three
 * files of text items. Each loader reads the whole file and passes its bytes to its From function,
 * which parses into locals and stores them only when no item failed, so a bad file leaves its
 * globals as they were. SaveSettings and SaveAuto write items in the order their loaders read
 * them, and the two must change together. The settings have to load before the catalogue, whose
 * number of records is DeviceCount.
 */
#include "app/SettingsFiles.h"

#include "app/OutputFile.h"
#include "app/TextItems.h"
#include "app/modFunc.h"

namespace modFunc {

static const char* const SettingsFileName = "quorven.cfg";
static const char* const CatalogueFileName = "quorven.dev";
static const char* const AutoFileName = "auto.cfg";

// The range of the int16_t fields, so that the casts of numbers within it lose nothing.
constexpr int32_t IntegerMin = INT16_MIN;
constexpr int32_t IntegerMax = INT16_MAX;

MaybeProblem LoadSettings() {
  const QString path = AppFile(SettingsFileName);
  const Result<QByteArray> content = ReadWholeFile(path);
  if (!content) return content.Fault();
  return LoadSettingsFrom(*content, path);
}

MaybeProblem LoadSettingsFrom(const QByteArray& content, const QString& path) {
  TextItemReader items(content, path);
  const auto port = int16_t(items.Number("ComPort", 1, 16));
  const auto count = int16_t(items.Number("DeviceCount", 0, MaxDevices));
  // Bounded by the table, not by the count just read: 5 loads even with a DeviceCount of 3.
  const auto selected = int16_t(items.Number("SelectedDevice", 0, MaxDevices));
  const QString version = items.Text("AppVersion");
  const QString date = items.Text("AppDate");
  if (items.Fault()) return items.Fault();
  ComPort = port;
  DeviceCount = count;
  SelectedDevice = selected;
  AppVersion = version;
  AppDate = date;
  return std::nullopt;
}

MaybeProblem SaveSettings() {
  TextItemWriter items;
  items.Number(ComPort);
  items.Number(DeviceCount);
  items.Number(SelectedDevice);
  items.Text(AppVersion);
  items.Text(AppDate);
  return ReplaceFile(AppFile(SettingsFileName), items.Content());
}

MaybeProblem LoadCatalogue() {
  const QString path = AppFile(CatalogueFileName);
  const Result<QByteArray> content = ReadWholeFile(path);
  if (!content) return content.Fault();
  return LoadCatalogueFrom(*content, path);
}

MaybeProblem LoadCatalogueFrom(const QByteArray& content, const QString& path) {
  TextItemReader items(content, path);
  // Starts with empty records, so slots past DeviceCount are cleared rather than keeping a
  // previous catalogue; records count from 1 and slot 0 stays empty.
  std::array<DeviceInfo, MaxDevices + 1> read{};
  for (int k = 1; k <= DeviceCount && k <= MaxDevices; ++k) {
    const QString record = QString("record %1 ").arg(k);
    DeviceInfo& d = read[k];
    d.Name = items.Text(record + "Name");
    d.Text2 = items.Text(record + "Text2");
    d.Text3 = items.Text(record + "Text3");
    d.Algorithm = int16_t(items.Number(record + "Algorithm", IntegerMin, IntegerMax));
    // Numbers are held to the range of their type only: a Size of 100 loads here, and it is
    // DesignFault that objects to it.
    d.Size = items.Number(record + "Size", INT32_MIN, INT32_MAX);
    d.PageSize = int16_t(items.Number(record + "PageSize", IntegerMin, IntegerMax));
    d.Aux1 = int16_t(items.Number(record + "Aux1", IntegerMin, IntegerMax));
    d.Aux2 = int16_t(items.Number(record + "Aux2", IntegerMin, IntegerMax));
  }
  if (items.Fault()) return items.Fault();
  Devices = read;
  return std::nullopt;
}

MaybeProblem LoadAuto() {
  const QString path = AppFile(AutoFileName);
  const Result<QByteArray> content = ReadWholeFile(path);
  if (!content) return content.Fault();
  return LoadAutoFrom(*content, path);
}

MaybeProblem LoadAutoFrom(const QByteArray& content, const QString& path) {
  TextItemReader items(content, path);
  const auto count = int16_t(items.Number("AutoCount", 0, MaxAutoSteps));
  // Starts from the current steps, unlike the catalogue: loading 2 steps over 5 replaces slots 1
  // and 2 and leaves 3 to 5 in place, beyond AutoCount.
  std::array<int16_t, MaxAutoSteps + 1> steps = AutoSteps;
  for (int k = 1; k <= count; ++k) steps[k] = int16_t(items.Number(QString("step %1").arg(k), IntegerMin, IntegerMax));
  if (items.Fault()) return items.Fault();
  AutoCount = count;
  AutoSteps = steps;
  return std::nullopt;
}

MaybeProblem LoadSettingsFiles(bool withAuto) {
  // A failure ends the sequence, but what the earlier files stored stays.
  if (auto problem = LoadSettings()) return problem;
  if (auto problem = LoadCatalogue()) return problem;
  return withAuto ? LoadAuto() : std::nullopt;
}

MaybeProblem SaveAuto() {
  TextItemWriter items;
  items.Number(AutoCount);
  for (int k = 1; k <= AutoCount && k <= MaxAutoSteps; ++k) items.Number(AutoSteps[k]);
  return ReplaceFile(AppFile(AutoFileName), items.Content());
}

}  // namespace modFunc
