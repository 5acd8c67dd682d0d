/*
 * Lists the files a run names, each with its role, and finds two roles that fall on one file.
 * FileRolesOf builds the list from the options, and FileRoleClash compares what the paths lead to,
 * not their spelling. The order of the list decides which clash is told first.
 */
#include "cli/FileRoles.h"

#include "app/FileKind.h"
#include "production/History.h"
#include "production/SerialNumber.h"

QList<FileRole> FileRolesOf(const CliOptions& o) {
  QList<FileRole> roles;
  // Unset options are dropped here, so the calls below need no test of their own.
  const auto add = [&](const QString& role, const QString& path) {
    if (!path.isEmpty() && path != "-") roles.append({role, path});
  };
  add(o.command == "convert" ? "convert's IN" : o.command + "'s FILE", o.file);
  if (o.command == "convert") add("convert's OUT", o.outFile);
  add("--log", o.logPath);
  if (!o.serialFile.isEmpty()) {
    add("--serial-file", o.serialFile);
    add("the lock of --serial-file", SerialLockPath(o.serialFile));
  }
  if (!o.serialList.isEmpty()) {
    add("--serial-list", o.serialList);
    add("the lock of --serial-list", SerialLockPath(o.serialList));
  }
  // The line database is no file of this computer.
  if (!o.historyPath.isEmpty() && !IsLineDatabaseUrl(o.historyPath)) {
    add("--history", o.historyPath);
    // A companion's name is taken to begin with the history's path; cutting that length off leaves
    // the suffix for the label.
    for (const QString& companion : History::CompanionFiles(o.historyPath))
      add(QString("the %1 file of --history").arg(companion.mid(o.historyPath.size())), companion);
  }
  return roles;
}

MaybeProblem FileRoleClash(const QList<FileRole>& roles) {
  // Identities are looked up once per role; three roles are then compared as 0-1, 0-2 and 1-2.
  QList<FileIdentity> identities;
  for (const FileRole& role : roles) identities.append(IdentityOfFile(role.path));
  for (int a = 0; a < roles.size(); ++a)
    for (int b = a + 1; b < roles.size(); ++b)
      if (identities[a] == identities[b])
        return Problem(QString("%1 (%2) and %3 (%4) are the same file; each needs a file of its own. Nothing was sent.")
                           .arg(roles[a].role, roles[a].path, roles[b].role, roles[b].path));
  return std::nullopt;
}
