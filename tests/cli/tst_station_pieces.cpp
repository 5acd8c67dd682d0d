/*
 * Tests the station's parts by calling them directly, without a child process or a simulated unit.
 * They cover key derivation and the password file, the choice of a port by USB serial, the handing
 * out of serial numbers, the splitting of the station's options and the history database. Fallible
 * calls are read in two ways: a Result is true when it holds a value and otherwise has a Fault()
 * text, while Settle, Open and Write are true when something went wrong. Many tests take their
 * rows from a _data function, where an expected text often stands for several fields at once.
 */
#include <QtTest/QtTest>

#include "cli/HistoryReport.h"
#include "cli/StationOptions.h"
#include "link/PortList.h"
#include "production/AdminPassword.h"
#include "production/History.h"
#include "production/Pbkdf2.h"
#include "production/SerialNumber.h"

namespace {

// Only the two fields that the matching tests look at are set; the rest keep their defaults.
PortDescription Port(const QString& path, const QString& serial) {
  PortDescription p;
  p.path = path;
  p.usbSerial = serial;
  return p;
}

ChipRecord Record(const QString& started, const QString& device, int exitCode) {
  ChipRecord r;
  r.started = started;
  r.ended = started;
  r.device = device;
  r.exitCode = exitCode;
  // The result text follows from the exit code, so a record cannot claim success beside a failing
  // code.
  r.result = exitCode == 0 ? "succeeded" : "chip failure";
  return r;
}

}  // namespace

// The station's pure pieces: which port a usb: name means, how serial
// numbers are handed out and given back, and the history's round trip.
class StationPiecesTest : public QObject {
  Q_OBJECT

private slots:
  // RFC 7914's PBKDF2-HMAC-SHA256 vectors: the administrator's password hash
  // is only as good as the derivation under it.
  void derivesKeysAsPbkdf2Does_data() {
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<int>("iterations");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QByteArray>("key");
    // 64 bytes are two blocks of SHA-256 output, so the joining of blocks is tested too and not
    // only the first one.
    QTest::newRow("one iteration") << QByteArray("passwd") << QByteArray("salt") << 1 << 64
                                   << QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                                                 "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
    QTest::newRow("80000 iterations") << QByteArray("Password") << QByteArray("NaCl") << 80000 << 64
                                      << QByteArray("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                                                    "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
  }
  void derivesKeysAsPbkdf2Does() {
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, salt);
    QFETCH(int, iterations);
    QFETCH(int, bytes);
    QFETCH(QByteArray, key);
    // toHex writes lower case, so the expected keys have to be in lower case as well.
    QCOMPARE(Pbkdf2Sha256(password, salt, iterations, bytes).toHex(), key);
  }

  void anAdministratorPasswordMatchesOnlyItself() {
    QTemporaryDir folder;
    const QString path = folder.filePath("admin-password");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(AdminPasswordLine("right horse")) > 0);
    // Closing writes out what QFile still buffers; the check below opens the file again by its
    // path.
    file.close();
    const Result<bool> right = AdminPasswordMatches(path, "right horse");
    QVERIFY(right && *right);
    const Result<bool> wrong = AdminPasswordMatches(path, "right hors");
    // A wrong password is an answer, not an error: the Result holds a value and that value is
    // false. Testing only the Result would take any readable file for a match.
    QVERIFY(wrong && !*wrong);
  }

  void usbSerialMatchesExactlyOnePort_data() {
    QTest::addColumn<QList<PortDescription>>("ports");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("fault");
    // The serials are distinct here; the row with two equal ones adds a third port to this list.
    const QList<PortDescription> two{Port("/dev/ttyACM0", "A1"), Port("/dev/ttyACM1", "B2")};
    QTest::newRow("none") << two << "C3" << "" << int(UsbMatch::NoPort);
    QTest::newRow("no ports at all") << QList<PortDescription>{} << "A1" << "" << int(UsbMatch::NoPort);
    QTest::newRow("one") << two << "B2" << "/dev/ttyACM1" << int(UsbMatch::None);
    QTest::newRow("case counts") << two << "b2" << "" << int(UsbMatch::NoPort);
    QTest::newRow("two with the same serial")
        << (two + QList<PortDescription>{Port("/dev/ttyUSB0", "A1")}) << "A1" << "" << int(UsbMatch::SeveralPorts);
    // An empty serial asked for equals the empty serial of a port that has none, so a bare
    // comparison would match them. This has to count as no port.
    QTest::newRow("a port without a serial is never matched")
        << QList<PortDescription>{Port("/dev/ttyS0", "")} << "" << "" << int(UsbMatch::NoPort);
  }
  void usbSerialMatchesExactlyOnePort() {
    QFETCH(QList<PortDescription>, ports);
    QFETCH(QString, serial);
    QFETCH(QString, path);
    QFETCH(int, fault);
    const UsbMatch match = MatchUsbSerial(ports, serial);
    // The enum travels through the table as an int, so no meta type has to be registered for it.
    QCOMPARE(int(match.fault), fault);
    QCOMPARE(match.port ? match.port->path : QString(), path);
    // A reason is given exactly when there is a fault, so a caller may show it without asking
    // which fault it was.
    QCOMPARE(match.reason.isEmpty(), fault == UsbMatch::None);
    // With several matches the reason must list all of their paths, as the user has to pick one of
    // them.
    if (fault == UsbMatch::SeveralPorts) QVERIFY2(match.reason.contains("/dev/ttyACM0, /dev/ttyUSB0"), qPrintable(match.reason));
  }

  void serialBookHandsOutEachNumberOnce() {
    SerialField field;
    field.width = 2;
    // A step other than 1 shows that the next number comes from the field and not from a plain
    // count.
    field.step = 10;
    SerialBook book;
    book.next = 100;
    const auto a = book.Take(field), b = book.Take(field), c = book.Take(field);
    QCOMPARE((QList<uint64_t>{*a, *b, *c}), (QList<uint64_t>{100, 110, 120}));
    // b fails while c is still running: b goes to the next chip, not behind c.
    book.GiveBack(field, *b);
    // 100 is settled for good and leaves no line in the book, while 120 is still out and 110 waits
    // to be used again.
    book.Commit(*a);
    // The first line is the next fresh number, 120 plus 10. The lines after it name the numbers
    // that are neither fresh nor settled.
    QCOMPARE(book.Text(), QByteArray("130\nreserved 120\nreturned 110\n"));
    // A returned number goes out before the fresh 130, so that a failed chip leaves no gap.
    QCOMPARE(*book.Take(field), uint64_t(110));
    // The last number handed out comes back: the file reads as before it was taken.
    book.GiveBack(field, 110);
    book.Commit(120);
    QCOMPARE(book.Text(), QByteArray("130\nreturned 110\n"));
    const auto parsed = SerialBook::Parse(book.Text());
    QVERIFY2(parsed, qPrintable(parsed ? QString() : parsed.Fault().text));
    // Writing, parsing and writing again must give the same text, since the book lives in a file
    // between the takes of different processes.
    QCOMPARE(parsed->Text(), book.Text());
    // An unknown word makes the whole book invalid. Skipping the line could lose a number that is
    // in use and hand it out twice.
    const auto lent = SerialBook::Parse("130\nlent 4\n");
    QVERIFY(!lent);
    QVERIFY2(lent.Fault().text.contains("holds \"lent 4\""), qPrintable(lent.Fault().text));
    book = {};
    // Adding the step of 10 to this value would wrap round to 8 in 64 bits. Take has to answer
    // with a fault and not start again from small numbers.
    book.next = UINT64_MAX - 1;
    const auto past = book.Take(field);
    QVERIFY(!past);
    QVERIFY2(past.Fault().text.contains("no serial number follows"), qPrintable(past.Fault().text));
  }

  void serialListHandsOutItsLinesInOrder() {
    SerialField field;
    // The text mixes a header, a used line, an empty line, a hex number and a reserved one, to see
    // that only the lines without a status are free.
    const auto parsed = SerialList::Parse("Serial,Status\n10,used\n\n0x20\n30,reserved\n40\n50\n");
    QVERIFY2(parsed, qPrintable(parsed ? QString() : parsed.Fault().text));
    SerialList list = *parsed;
    // 0x20 is 32 and stands between 10 and 30; the free numbers keep the order of the file.
    QCOMPARE(list.Free(), (QList<uint64_t>{0x20, 40, 50}));
    const auto a = list.Take(field), b = list.Take(field), c = list.Take(field);
    QCOMPARE((QList<uint64_t>{*a, *b, *c}), (QList<uint64_t>{0x20, 40, 50}));
    const auto none = list.Take(field);
    QVERIFY(!none);
    // The 4 reserved are the 30 that was so from the start and the three just taken.
    QCOMPARE(none.Fault().text, QString("no number of the list is left (1 used, 0 failed, 4 reserved)"));
    // Each state leaves its own mark: a returned number loses its status, a spent one becomes
    // "failed" and a committed one "used".
    list.Settle(field, 0x20, SerialState::Returned);
    list.Settle(field, 40, SerialState::Spent);
    list.Settle(field, 50, SerialState::Committed);
    // The header, the empty line and the spelling 0x20 come back unchanged, so a list kept by hand
    // or in a spreadsheet stays recognisable.
    QCOMPARE(list.Text(), QByteArray("Serial,Status\n10,used\n\n0x20\n30,reserved\n40,failed\n50,used\n"));
    // The number given back is the next chip's.
    QCOMPARE(*list.Take(field), uint64_t(0x20));
  }

  void refusesASerialListThatContradictsItself_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");
    // Numbers are compared without their status, so "1" and "1,used" are the same number listed
    // twice. Line numbers in the reasons count from 1 and include the header.
    QTest::newRow("a number twice") << QByteArray("1\n2\n1,used\n") << "line 3: \"1,used\" lists the number of line 1 again";
    QTest::newRow("an unknown status") << QByteArray("1,done\n") << "line 1: \"1,done\" has the status \"done\"";
    QTest::newRow("a third field") << QByteArray("1,used,x\n") << "line 1: the serial list holds \"1,used,x\"";
    QTest::newRow("not a number") << QByteArray("serial\nA1\n") << "line 2: the serial list holds \"A1\"";
    // A header is accepted only ahead of the first number; later the same word is just a line that
    // is no number.
    QTest::newRow("a header after a number") << QByteArray("1\nserial\n") << "line 2: the serial list holds \"serial\"";
    QTest::newRow("no number") << QByteArray("serial,status\n\n") << "the serial list holds no serial number";
  }
  void refusesASerialListThatContradictsItself() {
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    const auto parsed = SerialList::Parse(text);
    QVERIFY(!parsed);
    // Only the beginning is compared, so a fault may go on with advice after the part that the row
    // names.
    QVERIFY2(parsed.Fault().text.startsWith(reason), qPrintable(parsed.Fault().text));
  }

  void serialFileSettlesUnderTheLock_data() {
    QTest::addColumn<int>("failed");
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("reuse") << int(SerialFailed::Reuse) << QByteArray("7\n");
    QTest::newRow("skip") << int(SerialFailed::Skip) << QByteArray("8\n");
  }
  void serialFileSettlesUnderTheLock() {
    QFETCH(int, failed);
    QFETCH(QByteArray, file);
    QTemporaryDir dir;
    SerialField field;
    field.start = 5;
    const QString path = dir.filePath("next.txt");
    // Two sources on one path stand for two workers sharing the file. They know of each other only
    // through what the file says.
    SerialSource one(field, path, SerialFailed(failed)), other(field, path, SerialFailed(failed));
    QCOMPARE(*one.Reserve(), uint64_t(5));
    // The second source must see the first one's reservation of 5, which is not settled yet.
    QCOMPARE(*other.Reserve(), uint64_t(6));
    QVERIFY(!one.Settle(5, one.StateAfter(true, false)));
    // The first flag false marks a failed chip, and the policy then decides whether 6 is given
    // back or lost.
    QVERIFY(!other.Settle(6, other.StateAfter(false, false)));
    // With Reuse the returned 6 goes out again and the file ends at 7. With Skip 6 is gone, 7 goes
    // out and the file ends at 8.
    QCOMPARE(*one.Reserve(), uint64_t(failed == int(SerialFailed::Reuse) ? 6 : 7));
    QVERIFY(!one.Settle(failed == int(SerialFailed::Reuse) ? 6 : 7, one.StateAfter(true, false)));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), file);
  }

  void stationKeepsItsOwnOptionsAndHandsOnTheRest_data() {
    QTest::addColumn<QStringList>("args");
    // The station's ports, switches and history, and its workers' words; or,
    // starting with "!", part of the error.
    QTest::addColumn<QString>("workers");
    // The text before the colon is what the station keeps, the text after it what each worker
    // gets. The history file is in both: the station needs it and every worker writes to it.
    // Ports, -q, --json and --repeat stay out of the workers' words.
    QTest::newRow("own options kept") << QStringList{"-p", "a", "--port", "b", "-q", "--json", "--repeat", "--history",
                                                     "h.db", "--device", "X", "program", "f.hex"}
                                      << "a,b quiet json repeat h.db: --device X program f.hex --history h.db";
    QTest::newRow("no history") << QStringList{"--port", "a", "--no-history", "verify", "f.hex"} << "a: verify f.hex";
    QTest::newRow("no port") << QStringList{"program", "f.hex"} << "!station needs a --port for each unit";
    QTest::newRow("a port twice") << QStringList{"--port", "a", "--port", "a", "erase"}
                                  << "!station: a --port is given twice";
    QTest::newRow("history and none") << QStringList{"--port", "a", "--history", "h.db", "--no-history", "erase"}
                                      << "!give --history FILE or --no-history, not both";
    QTest::newRow("events") << QStringList{"--port", "a", "--events", "erase"} << "!--events is its own";
    QTest::newRow("lock") << QStringList{"--port", "a", "--no-history", "lock"} << "!not \"lock\"";
    // The command is checked as a single run would be, so a wrong option stops the station once
    // and not each worker separately.
    QTest::newRow("the job checked as a single run") << QStringList{"--port", "a", "--no-history", "read", "f", "--all"}
                                                     << "!--all applies to verify, not to read";
    QTest::newRow("repeat for read") << QStringList{"--port", "a", "--repeat", "read", "f"}
                                     << "!--repeat does not apply to read";
    QTest::newRow("serial without its file") << QStringList{"--port", "a", "program", "f", "--serial", "0:2"}
                                             << "!--serial needs --serial-file";
  }
  void stationKeepsItsOwnOptionsAndHandsOnTheRest() {
    QFETCH(QStringList, args);
    QFETCH(QString, workers);
    const Result<CliOptions> line = ParseCliOptions(QStringList{"station"} + args);
    // The general parser must accept every row. The errors expected here come from the station's
    // own parsing, which is the second step.
    QVERIFY2(line, qPrintable(line ? QString() : line.Fault().text));
    const Result<StationOptions> station = ParseStationOptions(*line);
    const QString error = station ? QString() : station.Fault().text;
    if (workers.startsWith('!')) {
      QVERIFY(!station);
      QVERIFY2(error.contains(workers.mid(1)), qPrintable(error));
      return;
    }
    QVERIFY2(station, qPrintable(error));
    QStringList kept{station->ports.join(',')};
    // The order of this list fixes the order of the words in the expected text, whatever the order
    // on the command line.
    for (const auto& [on, word] : {std::pair{station->quiet, "quiet"}, {station->json, "json"}, {station->repeat, "repeat"}})
      if (on) kept << word;
    if (!station->historyPath.isEmpty()) kept << station->historyPath;
    QCOMPARE(kept.join(' ') + ": " + station->workerArguments.join(' '), workers);
    // value(0) gives an empty string for an empty list, where an index would be out of range.
    QCOMPARE(station->job.port, station->ports.value(0));
  }

  void readWithSeveralUnitsNamesTheUnitBeforeTheExtension_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << "chip.hex" << "chip-A.hex";
    QTest::newRow("folder") << "out/chip.bin" << "out/chip-A.bin";
    QTest::newRow("no extension") << "/tmp/chip" << "/tmp/chip-A";
    // The dot at the start is part of the name and not the beginning of an extension, so the unit
    // goes to the end and not in front of ".chip".
    QTest::newRow("dot file") << ".chip" << ".chip-A";
  }
  void readWithSeveralUnitsNamesTheUnitBeforeTheExtension() {
    QFETCH(QString, file);
    QFETCH(QString, written);
    QCOMPARE(UnitFileName(file, "A"), written);
  }

  void historyKeepsEveryFieldAndSumsUpPerDeviceAndDay() {
    QTemporaryDir dir;
    // This record has a value in nearly every field, so a column that is dropped or swapped shows
    // up after reading. The other two records stay mostly empty and test the defaults.
    ChipRecord full = Record("2026-12-17T09:00:00.000+01:00", "AT89C52", 1);
    full.host = "bench";
    full.operatorText = "Ana, shift 2";
    full.port = "/dev/ttyACM0";
    full.byId = "/dev/serial/by-id/usb-QUORVEN_1234-if00";
    full.usbSerial = "1234";
    full.firmware = "QUORVEN V1.0";
    full.file = "image.hex";
    full.fileSize = 5000;
    full.chipCrc32 = 0x0BADF00D;
    full.serial = 1003;
    full.serialState = "returned";
    full.address = 0x100;
    full.version = "1.0";
    // 0.5 and 1.25 are exact in binary, so the time read back can be compared without rounding
    // trouble.
    full.steps = {{"Erasing ...", "OK!", 0.5}, {"Programming ...", "Program Error at 0100", 1.25}};
    {
      // The block ends this History before the next one opens the file, so the records below come
      // from the disk and not from memory.
      History history;
      // The folder "h" does not exist yet, so Open has to make it.
      QVERIFY(!history.Open(dir.filePath("h/history.db")));
      for (const ChipRecord& r :
           {full, Record("2026-12-17T10:00:00.000+01:00", "AT89C52", 0), Record("2026-12-18T08:00:00.000+01:00", "27C512", 0)})
        QVERIFY(!history.Write(r));
    }
    History history;
    QVERIFY(!history.Open(dir.filePath("h/history.db")));
    const Result<QList<ChipRecord>> read = history.Read({});
    QVERIFY2(read, qPrintable(read ? QString() : read.Fault().text));
    const QList<ChipRecord>& all = *read;
    QCOMPARE(all.size(), 3);
    // The earliest record comes first, both by its start and by the order of writing.
    const ChipRecord& r = all[0];
    QCOMPARE((QStringList{r.started, r.host, r.operatorText, r.port, r.byId, r.usbSerial, r.firmware, r.file,
                          r.serialState, r.version}),
             (QStringList{full.started, "bench", "Ana, shift 2", "/dev/ttyACM0", full.byId, "1234", "QUORVEN V1.0",
                          "image.hex", "returned", "1.0"}));
    QCOMPARE(r.fileSize, full.fileSize);
    QCOMPARE(r.chipCrc32, full.chipCrc32);
    QCOMPARE(r.serial, full.serial);
    QCOMPARE(r.address, full.address);
    QCOMPARE(r.steps.size(), 2);
    QCOMPARE(r.steps[1].result, QString("Program Error at 0100"));
    QCOMPARE(r.steps[1].seconds, 1.25);
    // The first field is the earliest day, which leaves only the record of the 18th; the second is
    // the device, found without regard to case.
    QCOMPARE(history.Read({"2026-12-18", ""})->size(), 1);
    QCOMPARE(history.Read({"", "at89c52"})->size(), 2);

    const QStringList csv = HistoryCsv(all).split('\n', Qt::SkipEmptyParts);
    // Three records and the header line make four.
    QCOMPARE(csv.size(), 4);
    // A field with a comma in it has to be quoted. The checksum has eight hex digits with its
    // leading zero, and the address four, so 0x100 reads 0100.
    QVERIFY2(csv[1].contains(",\"Ana, shift 2\",") && csv[1].contains(",0BADF00D,1003,returned,0100,1,"), qPrintable(csv[1]));
    QVERIFY2(csv[1].endsWith("Erasing ...=OK! (0.500 s); Programming ...=Program Error at 0100 (1.250 s)"), qPrintable(csv[1]));
    const QStringList summary = HistorySummary(all).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(summary.size(), 3);
    // The columns after the device are chips, passed, failed and yield: one good chip of two on
    // that day is 50.0 %.
    QCOMPARE(summary[1].simplified(), QString("2026-12-17 AT89C52 2 1 1 50.0"));
    QCOMPARE(summary[2].simplified(), QString("2026-12-18 27C512 1 1 0 100.0"));
  }
};

QTEST_MAIN(StationPiecesTest)
#include "tst_station_pieces.moc"
