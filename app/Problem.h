#pragma once
#include <QString>
#include <optional>
#include <utility>
#include <variant>

// What went wrong, in words a user can act on: the one way the layers below
// the windows report a failure. A procedure that gives nothing back returns
// MaybeProblem (nothing: it went well); one that gives a value returns
// Result<T>. Neither can be dropped unread. The front ends decide how a
// problem is shown.
struct Problem {
  explicit Problem(QString text, QString path = {}, qsizetype line = 0)
      : text(std::move(text)), path(std::move(path)), line(line) {}

  // What is wrong.
  QString text;
  // The file it is about, as the user named it; empty when none is.
  QString path;
  // The line of that file it was found on; 0 when it is not tied to a line.
  qsizetype line = 0;

  static Problem InFile(QString path, QString text) { return Problem(std::move(text), std::move(path)); }
  static Problem AtLine(qsizetype line, QString text) { return Problem(std::move(text), {}, line); }

  // "Line 12: ..." when tied to a line, else the text alone.
  QString Reason() const { return line > 0 ? QString("Line %1: %2").arg(line).arg(text) : text; }
  // The reason under the file's name, for a message box.
  QString Message() const { return path.isEmpty() ? Reason() : path + ":\n" + Reason(); }
  // The reason after the file's name, for one line of a terminal.
  QString OneLine() const { return path.isEmpty() ? Reason() : path + ": " + Reason(); }
};

// Nothing when it went well, else the problem: used as the optional it is
// (`if (const auto problem = Save()) ... problem->text`, `return std::nullopt;`,
// `return Problem(...);`), but a caller cannot ignore it without saying so.
class [[nodiscard]] MaybeProblem : public std::optional<Problem> {
public:
  using std::optional<Problem>::optional;
  MaybeProblem() = default;
};

// A value, or the problem that kept it from being made.
template <typename T>
class [[nodiscard]] Result {
public:
  Result(T value) : content(std::move(value)) {}
  Result(Problem problem) : content(std::move(problem)) {}

  bool Ok() const { return std::holds_alternative<T>(content); }
  explicit operator bool() const { return Ok(); }
  const T& operator*() const { return std::get<T>(content); }
  const T* operator->() const { return &std::get<T>(content); }
  const Problem& Fault() const { return std::get<Problem>(content); }

private:
  std::variant<T, Problem> content;
};
