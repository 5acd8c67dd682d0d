#include <QFile>
#include <QMap>
#include <QProcess>
#include <QtEndian>
#include <QtTest/QtTest>

// The menu entry, the AppStream metainfo and the icons as the desktop's
// tools read them, and agreeing with each other and with the program.

namespace {

const QString Id = QStringLiteral(QUORVEN_APP_ID);
const QString Entry = QStringLiteral(QUORVEN_PACKAGING_DIR "/" QUORVEN_APP_ID ".desktop");
const QString Metainfo = QStringLiteral(QUORVEN_PACKAGING_DIR "/" QUORVEN_APP_ID ".metainfo.xml");

QString Validate(const QString& tool, const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(tool, args);
  if (!p.waitForFinished(60000)) return tool + " did not run (scripts/install-deps.sh installs it)";
  const QString out = QString::fromLocal8Bit(p.readAll());
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? QString() : out;
}

QByteArray PackagingFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "Group/Key" -> value, as desktop environments read the file.
QMap<QString, QString> EntryKeys() {
  QMap<QString, QString> keys;
  QString group;
  for (const QString& line : QString::fromUtf8(PackagingFile(Entry)).split('\n')) {
    if (line.startsWith('[')) group = line.mid(1, line.indexOf(']') - 1);
    else if (line.contains('=') && !line.startsWith('#')) keys[group + "/" + line.section('=', 0, 0)] = line.section('=', 1);
  }
  return keys;
}

}  // namespace

class DesktopEntryTest : public QObject {
  Q_OBJECT

private slots:
  void entryIsValid() {
    const QString problems = Validate("desktop-file-validate", {Entry});
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
  }

  void metainfoIsValid() {
    const QString problems = Validate("appstreamcli", {"validate", "--no-net", "--explain", Metainfo});
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
  }

  void entryStartsTheLauncherWithTheIcon() {
    const QMap<QString, QString> entry = EntryKeys();
    // A file opened with the program from a file manager comes as its argument.
    QCOMPARE(entry["Desktop Entry/Exec"], QString("quorven %f"));
    QCOMPARE(entry["Desktop Entry/Icon"], Id);
    // The X window class of the program, which Qt takes from its file name.
    QCOMPARE(entry["Desktop Entry/StartupWMClass"], QString("quorven"));
    QCOMPARE(entry["Desktop Action demo/Exec"], QString("quorven --demo"));
  }

  // The types the entry offers to open are the ones the package defines,
  // with the extensions the program reads them by, and the metainfo says so.
  void fileTypesAgree() {
    const QStringList types = EntryKeys()["Desktop Entry/MimeType"].split(';', Qt::SkipEmptyParts);
    QCOMPARE(types, (QStringList{"text/x-ihex", "text/x-srecord", "application/x-quorven-job"}));
    const QString mime =
        QString::fromUtf8(PackagingFile(QStringLiteral(QUORVEN_PACKAGING_DIR "/" QUORVEN_APP_ID ".mime.xml")));
    const QString xml = QString::fromUtf8(PackagingFile(Metainfo));
    for (const QString& type : types) {
      QVERIFY2(mime.contains("<mime-type type=\"" + type + "\">"), qPrintable(type));
      QVERIFY2(xml.contains("<mediatype>" + type + "</mediatype>"), qPrintable(type));
    }
    for (const char* glob : {"*.hex", "*.s19", "*.s28", "*.s37", "*.srec", "*.mot", "*.qjob"})
      QVERIFY2(mime.contains(QString("<glob pattern=\"%1\"/>").arg(glob)), glob);
    QVERIFY(xml.contains("<binary>quorven-cli</binary>"));
    QVERIFY(xml.contains("S-record"));
  }

  void metainfoNamesTheEntryAndThisVersion() {
    const QString xml = QString::fromUtf8(PackagingFile(Metainfo));
    QVERIFY(xml.contains("<id>" + Id + "</id>"));
    QVERIFY(xml.contains("<launchable type=\"desktop-id\">" + Id + ".desktop</launchable>"));
    // The newest release comes first.
    const int release = xml.indexOf("<release ");
    QVERIFY(release >= 0);
    QCOMPARE(xml.mid(release).section('"', 1, 1), QString(QUORVEN_VERSION));
  }

  void iconsHaveTheSizeOfTheirFolder_data() {
    QTest::addColumn<int>("size");
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) QTest::newRow(qPrintable(QString::number(size))) << size;
  }

  void iconsHaveTheSizeOfTheirFolder() {
    QFETCH(int, size);
    const QByteArray png = PackagingFile(QString(QUORVEN_PACKAGING_DIR "/icons/%1x%1/%2.png").arg(size).arg(Id));
    QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
    // The header chunk follows the signature: width and height, big-endian.
    auto number = [&](int at) { return qFromBigEndian<quint32>(png.constData() + at); };
    QCOMPARE(number(16), quint32(size));
    QCOMPARE(number(20), quint32(size));
  }
};

QTEST_GUILESS_MAIN(DesktopEntryTest)
#include "tst_desktop_entry.moc"
