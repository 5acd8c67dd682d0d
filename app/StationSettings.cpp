/*
 * Turns the lines of a station file into StationSettings and ends at the first line that does not
 * fit, giving its number counted from 1.
 */
#include "app/StationSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace modFunc {

Result<StationSettings> ReadStationSettings(const QString& path) {
  StationSettings settings;
  QFile file(path);
  if (!file.exists()) return settings;
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    return Problem::InFile(path, "It cannot be read: " + file.errorString());
  const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
  for (qsizetype k = 0; k < lines.size(); ++k) {
    const QString line = lines[k].trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const qsizetype equals = line.indexOf('=');
    const QString name = line.left(equals).trimmed();
    const QString value = line.mid(equals + 1).trimmed();
    // Without "=" equals is -1 and mid(0) yields the whole line as value, so the test for an empty
    // value alone would let it pass.
    if (equals < 0 || value.isEmpty())
      return Problem(QString("\"%1\" is not name=value.").arg(line), path, k + 1);
    // A repeated name replaces the earlier value. For /opt/q/station.cfg, operator_job=jobs/a.qjob
    // becomes /opt/q/jobs/a.qjob.
    if (name == "start_key")
      settings.startKey = value;
    else if (name == "operator_job")
      settings.operatorJob = QFileInfo(path).absoluteDir().absoluteFilePath(value);
    else
      return Problem(QString("\"%1\" is not start_key or operator_job.").arg(name), path, k + 1);
  }
  return settings;
}

}  // namespace modFunc
