#pragma once
#include <QList>
#include <QString>

#include "app/Problem.h"

struct Job;

// What every front end checks of an opened job before it sends the first
// frame of a chip, and the Auto steps it runs in place of auto.cfg's.

// The job's steps as Auto step codes, in their order.
QList<int> JobAutoCodes(const Job& job);

// Why the job cannot run here: the catalogue's record of its device, then
// the image on disk, are not the job's. Nothing when both are.
MaybeProblem JobRunFault(const Job& job, const QString& jobPath);

// Why the job cannot take its serial numbers from the history a run names
// (historyPath, empty: none): a pool is kept in the line database. Nothing
// when it can.
MaybeProblem JobHistoryFault(const Job& job, const QString& historyPath);

// Why the job file on disk is no longer the job that was opened (gone,
// unreadable, or another digest); nothing when it still is.
MaybeProblem JobFileFault(const Job& job, const QString& jobPath);

// Why the buffer's chip range is not the job's image as it was loaded (an
// edit, a Read, a Fill); nothing when its CRC-32 is the job's.
MaybeProblem JobBufferFault(const Job& job);
