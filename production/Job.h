#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "app/DeviceInfo.h"
#include "app/Problem.h"
#include "production/SerialNumber.h"

// What a production line decided once and must program on every chip: the
// released image and its fingerprint, the device record, the sequence of
// steps and the serial scheme. A job is one JSON file, written by
// quorven-cli and readable by people and scripts; its digest lets a job
// edited by hand be noticed.

// The versions of the job files this program reads and writes. A job that
// takes its numbers from a pool is of version 2: a reader of version 1 would
// not see the pool and count numbers of its own, which other stations hand
// out too, so it must refuse such a job. Every other job stays version 1.
constexpr int JobFormatVersion = 1;
constexpr int JobPoolFormatVersion = 2;

struct JobImage {
  // As the job file holds it: relative to the job file's folder.
  QString path;
  // The command line's --format word: hex, bin or srec.
  QString format;
  int64_t fileOffset = 0;
  int64_t bufferOffset = 0;
  // The file's size and SHA-256 (lower-case hexadecimal) when the job was made.
  int64_t size = 0;
  QString sha256;
  // The CRC-32 of the chip's range with the serial field left out, as
  // eight upper-case hexadecimal digits.
  QString crc32;
  bool allowOutside = false;
};

struct JobSerial {
  SerialField field;
  // The serial file, relative to the job file's folder; empty: none.
  QString file;
  // The list of numbers, as file; empty: none.
  QString list;
  // The pool of the line database a run's --history names; empty: none.
  QString pool;
  SerialFailed failed = SerialFailed::Reuse;
};

struct Job {
  QString name;
  QString created;
  DeviceInfo device;
  JobImage image;
  // Auto step verbs in their order: erase, blank, program, verify, lock.
  QStringList steps;
  bool skipBlank = false;
  std::optional<JobSerial> serial;
  // The ports of the units a station runs the job on when none is given:
  // usb:SERIAL, a COM number or device name, or a path (a relative one
  // from the job file's folder).
  QStringList units;
  // A run of the job must name who runs the chips.
  bool operatorRequired = false;
  // Filled in by ParseJob; JobFileContent computes its own.
  QString digest;
};

// The job file's text: indented JSON, with its digest.
QByteArray JobFileContent(const Job& job);
// Reads a job file's text: its version must be known and its digest must
// match its content.
Result<Job> ParseJob(const QByteArray& content);
Result<Job> ReadJobFile(const QString& path);

// A path the job holds, made absolute from the job file's folder.
QString JobRelativePath(const QString& jobPath, const QString& path);
// path as the job holds it: relative to the job file's folder.
QString PathForJob(const QString& jobPath, const QString& path);
// A unit's port as the job holds it, and as a run opens it: only a path
// (a name with a slash) is relative to the job file's folder.
QString PortForJob(const QString& jobPath, const QString& port);
QString JobUnitPort(const QString& jobPath, const QString& port);

// The SHA-256 of a file's content, lower-case hexadecimal.
Result<QString> FileSha256(const QString& path);

// Why the image on disk is not the job's (gone, or another content); nothing when it is.
MaybeProblem JobImageFault(const Job& job, const QString& jobPath);
// Why the catalogue's record is not the one the job was made for; nothing when it is.
MaybeProblem JobDeviceFault(const Job& job, const DeviceInfo* catalogueRecord);
