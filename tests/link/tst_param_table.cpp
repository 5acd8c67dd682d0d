/*
 * Compares the parameter table the program builds with an independent transcription kept here as
 * text. initTestCase fills the program's table once, and ExpectedCell looks up the wanted value by
 * parsing the text for the row. Direct comparison covers the columns commands read, for all rows,
 * and further tests pin a few known values and the lookup's behaviour outside the table.
 */
#include <QtTest/QtTest>

#include "link/ParamTable.h"

using namespace modFunc;

// The parameter bytes, transcribed row by row from the programmer's
// documentation: "column=value" for every cell that is not zero.
static const struct {
  // A row that is not listed at all is expected to be zero in each column checked.
  int row;
  const char* cells;
} Expected[] = {
    {1, "1=250 2=192 5=4 6=12 8=50 10=248 11=192 15=5 17=50 19=251 20=192 21=255 24=12 26=50 28=251 30=255 37=249 "
        "38=64 39=255 55=249 60=12 62=50 90=160 91=63 92=8 93=1 94=1"},
    {2, "1=250 2=200 6=12 8=50 10=248 11=192 15=5 17=50 19=251 20=200 21=255 24=12 26=50 28=251 29=8 30=255 37=249 "
        "38=72 39=255 55=249 56=8 60=12 62=50 90=128 91=55 92=8 93=2 94=1"},
    {3, "1=250 2=192 5=4 6=12 8=50 10=248 11=192 15=5 17=50 19=251 20=192 21=255 24=12 26=50 28=251 30=255 37=249 "
        "38=64 39=255 55=249 56=8 60=12 62=50 90=128 91=63 92=8 93=2 94=1"},
    {4, "1=250 2=200 6=12 8=50 10=248 11=192 15=5 17=50 19=251 20=200 21=255 24=12 26=65 28=251 29=8 30=255 37=249 "
        "38=72 39=255 55=249 56=8 60=12 62=65 90=128 91=39 92=4 93=2 94=1"},
    {5, "1=250 2=192 5=4 6=12 8=50 10=248 11=192 15=12 17=50 19=249 20=64 24=12 26=50 28=249 29=64 37=249 38=64 "
        "55=249 60=12 62=50 90=160 91=63 92=8 93=2 94=1"},
    {10, "1=14 7=5 8=50 10=12 16=5 17=50 19=15 25=5 26=50 28=3 55=1 61=5 62=50 92=8 94=2"},
    {20, "92=20 94=3"},
    {21, "92=21 94=3"},
    {30, "92=7 94=4"},
    {31, "92=8 94=4"},
    {32, "92=9 94=4"},
};

// Every column some command reads.
static const int ReadColumns[] = {1,  2,  5,  6,  7,  8,  10, 11, 15, 16, 17, 19, 20, 21, 22, 24, 25, 26, 28, 29,
                                  30, 31, 37, 38, 39, 40, 55, 56, 60, 61, 62, 90, 91, 92, 93, 94};

class ParamTableTest : public QObject {
  Q_OBJECT

  static int ExpectedCell(int column, int row) {
    // For column 15 of row 5 this finds the text "15=12" and returns 12. Columns are compared as
    // whole numbers, so looking for column 5 does not stop at "15" or "55".
    for (const auto& r : Expected) {
      if (r.row != row) continue;
      for (const QString& cell : QString(r.cells).split(' ')) {
        const QStringList pair = cell.split('=');
        if (pair[0].toInt() == column) return pair[1].toInt();
      }
    }
    // Reached for an unlisted row as well as for an unlisted column in a listed row; column 22 of
    // row 5 ends here.
    return 0;
  }

private slots:
  void initTestCase() { InitParamTable(); }

  void everyCellCommandsRead_data() {
    QTest::addColumn<int>("row");
    // Runs over the rows of the table, not of the transcription, so a stray value in a row that
    // should be empty is found too.
    for (int row = 0; row < ParamRows; ++row) QTest::addRow("row %d", row) << row;
  }
  void everyCellCommandsRead() {
    QFETCH(int, row);
    for (int column : ReadColumns) {
      const int want = ExpectedCell(column, row);
      // The table is indexed by column first, then row. The first wrong cell ends the test for
      // this row and is named in the message.
      if (ParamTable[column][row] != want)
        QFAIL(qPrintable(QString("ParamTable(%1, %2) is %3, not %4").arg(column).arg(row).arg(ParamTable[column][row]).arg(want)));
    }
  }

  void examplesFromTheOperations() {
    // Read's 'V' bytes: rows 1-4 give 5, 0, 50; row 5 gives 12, 0, 50.
    QCOMPARE(ParamCell(15, 4), uint8_t(5));
    QCOMPARE(ParamCell(15, 5), uint8_t(12));
    // The last byte of 'R' for each served code.
    const int rRows[] = {1, 2, 3, 4, 5, 10, 20, 21, 30, 31, 32};
    const int rBytes[] = {8, 8, 8, 4, 8, 8, 20, 21, 7, 8, 9};
    for (int i = 0; i < 11; ++i) QCOMPARE(int(ParamCell(92, rRows[i])), rBytes[i]);
    // The second 'L' byte of every lock pass is zero everywhere.
    for (int row = 0; row < ParamRows; ++row)
      QVERIFY(ParamCell(22, row) == 0 && ParamCell(31, row) == 0 && ParamCell(40, row) == 0);
  }

  void cellsOutsideTheTableReadAsZero() {
    // Column 92 of row 1 holds 8, so valid partners are used on purpose: here and below, the zero
    // has to come from the one index that is out of range. Unlike direct indexing of ParamTable,
    // ParamCell accepts such indexes.
    QCOMPARE(ParamCell(92, 51), uint8_t(0));
    QCOMPARE(ParamCell(92, -1), uint8_t(0));
    QCOMPARE(ParamCell(95, 1), uint8_t(0));
    QCOMPARE(ParamCell(-1, 1), uint8_t(0));
  }
};

QTEST_GUILESS_MAIN(ParamTableTest)
#include "tst_param_table.moc"
