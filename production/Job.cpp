/*
 * Turns a job into JSON text and back, and checks that what the job refers to is still the same.
 * JobFileContent builds the object and adds a digest over everything else in it; ParseJob checks
 * version and digest before it reads the other members, then returns either the filled job or a
 * fault. Paths and ports are kept relative to the job file's folder, so PathForJob and PortForJob
 * belong to writing, JobRelativePath and JobUnitPort to reading. JobImageFault and JobDeviceFault
 * compare a parsed job with the image file and the catalogue's record.
 */
#include "production/Job.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "production/NumberText.h"
#include "production/Sha256.h"

namespace {

// Hexadecimal as the command line takes it, without a prefix.
QString Hex(uint64_t value) { return QString::number(qulonglong(value), 16).toUpper(); }
QString Decimal(uint64_t value) { return QString::number(qulonglong(value)); }

// DeviceFrom reads these same keys, and JobDeviceFault compares records through this object, so a
// field left out here is neither kept in a job nor noticed when it changes.
QJsonObject DeviceJson(const DeviceInfo& d) {
  return {{"name", d.Name},          {"text2", d.Text2},   {"text3", d.Text3}, {"algorithm", d.Algorithm},
          {"size", int(d.Size)},     {"page_size", d.PageSize}, {"aux1", d.Aux1}, {"aux2", d.Aux2}};
}

QJsonObject JobJson(const Job& job) {
  const JobImage& i = job.image;
  // Only a job that names a pool carries JobPoolFormatVersion; ParseJob accepts both numbers.
  QJsonObject json{
      {"quorven_job", job.serial && !job.serial->pool.isEmpty() ? JobPoolFormatVersion : JobFormatVersion},
      {"name", job.name},
      {"created", job.created},
      {"device", DeviceJson(job.device)},
      {"image", QJsonObject{{"path", i.path},
                            {"format", i.format},
                            {"file_offset", Hex(uint64_t(i.fileOffset))},
                            {"buffer_offset", Hex(uint64_t(i.bufferOffset))},
                            {"size", double(i.size)},
                            {"sha256", i.sha256},
                            {"crc32", i.crc32},
                            {"allow_outside", i.allowOutside}}},
      {"sequence", QJsonObject{{"steps", QJsonArray::fromStringList(job.steps)}, {"skip_blank", job.skipBlank}}},
      {"operator_required", job.operatorRequired},
  };
  if (job.serial) {
    const SerialField& f = job.serial->field;
    QJsonObject serial{{"address", Hex(uint64_t(f.address))},
                                 {"width", f.width},
                                 {"encoding", SerialEncodingName(f.encoding)},
                                 {"start", Decimal(f.start)},
                                 {"step", Decimal(f.step)},
                                 {"file", job.serial->file},
                                 {"failed", job.serial->failed == SerialFailed::Skip ? "skip" : "reuse"}};
    if (f.end) serial["end"] = Decimal(*f.end);
    // Only when there is one, so that a job written before lists and pools existed keeps its digest.
    if (!job.serial->list.isEmpty()) serial["list"] = job.serial->list;
    if (!job.serial->pool.isEmpty()) serial["pool"] = job.serial->pool;
    json["serial"] = serial;
  }
  // ParseJob refuses an empty list, so a job without units has to leave the member out.
  if (!job.units.isEmpty()) json["units"] = QJsonArray::fromStringList(job.units);
  return json;
}

// Keys sorted (a QJsonObject keeps them so), no spaces, without the digest:
// the same job gives the same bytes whoever wrote it.
QString DigestOf(QJsonObject json) {
  // The object is a copy, so the caller's keeps its digest. ParseJob passes the object as read
  // from the file, which means that spacing and key order there do not count, but every member
  // does, whether this code reads it or not.
  json.remove("digest");
  return Sha256Text(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

// Reads the members of one object, remembering the first that is missing
// or of another kind, so that a job is refused with the member named.
class Members {
public:
  Members(const QJsonObject& object, QString where) : object(object), where(std::move(where)) {}

  // Like the other readers, goes on with an empty value after noting a fault, so what was read
  // means nothing until Fault() has been found empty.
  QString Text(const char* key) {
    const QJsonValue v = object.value(key);
    if (!v.isString()) Missing(key, "a text");
    return v.toString();
  }
  bool Flag(const char* key) {
    const QJsonValue v = object.value(key);
    if (!v.isBool()) Missing(key, "true or false");
    return v.toBool();
  }
  int64_t Whole(const char* key, int64_t low, int64_t high) {
    const QJsonValue v = object.value(key);
    const double d = v.toDouble(-1);
    // The range first: a value beyond int64_t cannot be cast to see whether it is whole.
    if (!v.isDouble() || d < double(low) || d > double(high) || d != std::floor(d))
      Missing(key, QString("a whole number from %1 to %2").arg(low).arg(high));
    return int64_t(d);
  }
  // A number written as text, so that 64 bits survive every JSON reader.
  uint64_t Number(const char* key, std::optional<uint64_t> (*read)(const QString&), const QString& what) {
    const std::optional<uint64_t> value = read(Text(key));
    if (!value) Missing(key, what);
    return value.value_or(0);
  }
  bool Has(const char* key) const { return object.contains(key); }
  QJsonObject Object(const char* key) {
    const QJsonValue v = object.value(key);
    if (!v.isObject()) Missing(key, "an object");
    return v.toObject();
  }
  MaybeProblem Fault() const { return fault; }
  void Refuse(const char* key, const QString& what) { Missing(key, what); }

private:
  void Missing(const char* key, const QString& what) {
    // The first fault stays, because later ones may only follow from it. With where "device." and
    // key "size" the message names device.size.
    if (!fault) fault = Problem(QString("the job's %1%2 is missing or not %3").arg(where, key, what));
  }
  QJsonObject object;
  QString where;
  MaybeProblem fault;
};

// The bounds given to Whole lie within the field's own type, so no accepted value is cut by the
// cast: a page_size of 40000 is refused, not turned into -25536.
DeviceInfo DeviceFrom(Members& m) {
  DeviceInfo d;
  d.Name = m.Text("name");
  d.Text2 = m.Text("text2");
  d.Text3 = m.Text("text3");
  d.Algorithm = int16_t(m.Whole("algorithm", INT16_MIN, INT16_MAX));
  d.Size = int32_t(m.Whole("size", 0, INT32_MAX));
  d.PageSize = int16_t(m.Whole("page_size", INT16_MIN, INT16_MAX));
  d.Aux1 = int16_t(m.Whole("aux1", INT16_MIN, INT16_MAX));
  d.Aux2 = int16_t(m.Whole("aux2", INT16_MIN, INT16_MAX));
  return d;
}

// Two places to count from would hand one number out twice.
MaybeProblem SerialSourcesFault(const JobSerial& s) {
  QStringList named;
  if (!s.file.isEmpty()) named << "serial.file";
  if (!s.list.isEmpty()) named << "serial.list";
  if (!s.pool.isEmpty()) named << "serial.pool";
  // Naming none is allowed, and an empty text counts as not named.
  if (named.size() < 2) return std::nullopt;
  return Problem(QString("the job names %1: its numbers come from one of serial.file, serial.list and serial.pool")
                     .arg(named.join(" and ")));
}

}  // namespace

QByteArray JobFileContent(const Job& job) {
  QJsonObject json = JobJson(job);
  // Set last, since it covers all the other members. The file is indented while the digest is
  // taken over compact text; ParseJob makes that text again from what it read.
  json["digest"] = DigestOf(json);
  return QJsonDocument(json).toJson(QJsonDocument::Indented);
}

Result<Job> ParseJob(const QByteArray& content) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(content, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject())
    return Problem("the job is not a JSON object: " + (document.isNull() ? error.errorString() : "another value"));
  const QJsonObject json = document.object();
  const QJsonValue version = json.value("quorven_job");
  // The version comes before the digest, so a job of another version is told as such and not as
  // one that was changed.
  if (!version.isDouble()) return Problem("the job has no quorven_job version: it is not a QUORVEN job");
  if (version.toDouble() != JobFormatVersion && version.toDouble() != JobPoolFormatVersion)
    return Problem(QString("the job is of version %1; this quorven-cli reads job versions %2 and %3")
                       .arg(version.toDouble())
                       .arg(JobFormatVersion)
                       .arg(JobPoolFormatVersion));
  if (!json.value("digest").isString()) return Problem("the job has no digest, so a change by hand could not be told");
  if (json.value("digest").toString() != DigestOf(json))
    return Problem("the job was changed after it was written: its digest does not match its content");

  Job job;
  job.digest = json.value("digest").toString();
  Members top(json, "");
  job.name = top.Text("name");
  job.created = top.Text("created");
  job.operatorRequired = top.Flag("operator_required");
  Members device(top.Object("device"), "device.");
  job.device = DeviceFrom(device);
  // Returned before the other faults are looked at: a job with no device object at all is told as
  // lacking device.name.
  if (auto fault = device.Fault()) return *fault;

  Members image(top.Object("image"), "image.");
  job.image.path = image.Text("path");
  job.image.format = image.Text("format");
  // Hex writes an offset of -16 as FFFFFFFFFFFFFFF0; the cast back to int64_t makes that value -16
  // again.
  job.image.fileOffset = int64_t(image.Number("file_offset", HexTextValue, "hexadecimal"));
  job.image.bufferOffset = int64_t(image.Number("buffer_offset", HexTextValue, "hexadecimal"));
  job.image.size = image.Whole("size", 0, INT32_MAX);
  job.image.sha256 = image.Text("sha256");
  job.image.crc32 = image.Text("crc32");
  job.image.allowOutside = image.Flag("allow_outside");

  Members sequence(top.Object("sequence"), "sequence.");
  job.skipBlank = sequence.Flag("skip_blank");
  const QJsonValue steps = top.Object("sequence").value("steps");
  for (const QJsonValue step : steps.toArray()) {
    if (!step.isString()) sequence.Refuse("steps", "a list of step names");
    job.steps << step.toString();
  }
  // A member that is no array gave an empty list above, so both cases end here. The names
  // themselves are not looked up.
  if (!steps.isArray() || job.steps.isEmpty()) sequence.Refuse("steps", "a list of step names");

  MaybeProblem serialFault;
  if (json.contains("serial")) {
    Members serial(top.Object("serial"), "serial.");
    JobSerial s;
    s.field.address = int32_t(serial.Number("address", HexTextValue, "hexadecimal"));
    // How wide a field may be is the encoding's to say, when the run reads the field.
    s.field.width = int(serial.Whole("width", 1, 20));
    const std::optional<SerialEncoding> encoding = SerialEncodingNamed(serial.Text("encoding"));
    if (!encoding) serial.Refuse("encoding", SerialEncodingNames().join(", "));
    // BinLe only fills the field when the encoding was refused; such a job is never returned.
    s.field.encoding = encoding.value_or(SerialEncoding::BinLe);
    s.field.start = serial.Number("start", DecimalValue, "decimal");
    s.field.step = serial.Number("step", DecimalValue, "decimal");
    if (serial.Has("end")) s.field.end = serial.Number("end", DecimalValue, "decimal");
    // A step of 0 would give chip after chip the same number. An unreadable step also comes out as
    // 0, but then the reason noted first is the one kept.
    if (s.field.step == 0) serial.Refuse("step", "at least 1");
    s.file = serial.Text("file");
    if (serial.Has("list")) s.list = serial.Text("list");
    if (serial.Has("pool")) s.pool = serial.Text("pool");
    if (serial.Has("pool") && s.pool.isEmpty()) serial.Refuse("pool", "a pool's name");
    const QString failed = serial.Text("failed");
    if (failed != "reuse" && failed != "skip") serial.Refuse("failed", "reuse or skip");
    s.failed = failed == "skip" ? SerialFailed::Skip : SerialFailed::Reuse;
    job.serial = s;
    serialFault = serial.Fault();
    if (!serialFault) serialFault = SerialSourcesFault(s);
  }
  if (json.contains("units")) {
    const QJsonValue units = json.value("units");
    for (const QJsonValue unit : units.toArray()) {
      if (!unit.isString() || unit.toString().isEmpty()) top.Refuse("units", "a list of ports");
      job.units << unit.toString();
    }
    if (!units.isArray() || job.units.isEmpty()) top.Refuse("units", "a list of ports");
  }
  // top comes first, so a missing image object is told as image itself, not as image.path, which
  // the empty object lacks too.
  for (const MaybeProblem& fault : {top.Fault(), image.Fault(), sequence.Fault(), serialFault})
    if (fault) return *fault;
  return job;
}

Result<Job> ReadJobFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return Problem::InFile(path, "the job cannot be read: " + file.errorString());
  // A job is a page of text; anything much larger is not one.
  const QByteArray content = file.read(1 << 20);
  // The read stops at 1048576 bytes, so a longer file arrives here cut off and normally fails as
  // broken JSON; a failed read arrives empty and is refused too.
  Result<Job> job = ParseJob(content);
  if (!job) return Problem::InFile(path, job.Fault().text);
  return job;
}

// An absolute path stays as it is; any other is taken from the job's folder, not the working
// directory: ../img/fw.bin in /srv/jobs/a.job is /srv/img/fw.bin.
QString JobRelativePath(const QString& jobPath, const QString& path) {
  return QDir::cleanPath(QFileInfo(jobPath).absoluteDir().absoluteFilePath(path));
}

// The reverse of JobRelativePath. A relative path is first made absolute from the working
// directory, since the path given here does not yet count from the job's folder.
QString PathForJob(const QString& jobPath, const QString& path) {
  return QFileInfo(jobPath).absoluteDir().relativeFilePath(QFileInfo(path).absoluteFilePath());
}

namespace {

// A usb: port is no path even with a slash in it, and ttyUSB0, with none, is a plain name;
// /dev/ttyUSB0 is a path.
bool IsPathPort(const QString& port) { return !port.startsWith("usb:", Qt::CaseInsensitive) && port.contains('/'); }

}  // namespace

QString PortForJob(const QString& jobPath, const QString& port) {
  if (!IsPathPort(port)) return port;
  // A name without a slash would be read as a device in /dev.
  const QString relative = PathForJob(jobPath, port);
  // For the port /srv/jobs/sim and the job /srv/jobs/a.job the relative path is sim; written as
  // ./sim it has the slash by which JobUnitPort knows to resolve it.
  return relative.contains('/') ? relative : "./" + relative;
}

QString JobUnitPort(const QString& jobPath, const QString& port) {
  return IsPathPort(port) ? JobRelativePath(jobPath, port) : port;
}

Result<QString> FileSha256(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return Problem::InFile(path, "cannot be read: " + file.errorString());
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) return Problem::InFile(path, "cannot be read: " + file.errorString());
  // Lower-case digits: JobImageFault compares the exact text, so the digest in the job must be in
  // lower case as well.
  return QString::fromLatin1(hash.result().toHex());
}

// Hashes the whole file, whatever file_offset and size the job names, so a change outside the part
// used is refused too.
MaybeProblem JobImageFault(const Job& job, const QString& jobPath) {
  const QString path = JobRelativePath(jobPath, job.image.path);
  const Result<QString> sha = FileSha256(path);
  if (!sha) return Problem::InFile(path, "the job's image " + sha.Fault().text);
  if (*sha != job.image.sha256)
    return Problem::InFile(path, QString("the image has changed since the job was made: its SHA-256 is %1, the job's"
                                         " is %2")
                                     .arg(*sha, job.image.sha256));
  return std::nullopt;
}

// A null record counts as not in the catalogue, so the caller may hand on the pointer of a lookup
// that found nothing.
MaybeProblem JobDeviceFault(const Job& job, const DeviceInfo* record) {
  if (!record || IsEmptyRecord(*record))
    return Problem(QString("the job's device %1 is not in the catalogue").arg(job.device.Name));
  if (DeviceJson(*record) != DeviceJson(job.device))
    return Problem(QString("the catalogue's record of %1 has changed since the job was made (it reads %2, the job"
                           " has %3)")
                       .arg(job.device.Name,
                            QString::fromUtf8(QJsonDocument(DeviceJson(*record)).toJson(QJsonDocument::Compact)),
                            QString::fromUtf8(QJsonDocument(DeviceJson(job.device)).toJson(QJsonDocument::Compact))));
  return std::nullopt;
}
