#include "app/StartArguments.h"

namespace modFunc {

StartArguments ParseStartArguments(const QStringList& args) {
  if (args.isEmpty()) return {};
  if (args.size() > 1) return {StartArguments::Misuse, {}};
  const QString& arg = args.constFirst();
  if (arg == "--version") return {StartArguments::Version, {}};
  if (arg.isEmpty() || arg.startsWith('-')) return {StartArguments::Misuse, {}};
  return {StartArguments::Run, arg};
}

bool IsJobFileName(const QString& fileName) { return fileName.endsWith(".qjob", Qt::CaseInsensitive); }

bool DisplayReachable(const QString& platform, const QString& x11Display, const QString& waylandDisplay) {
  // The platform's name may carry options after a colon.
  const QString name = platform.section(':', 0, 0);
  if (name == "xcb") return !x11Display.isEmpty();
  if (name.startsWith("wayland")) return !waylandDisplay.isEmpty();
  // Offscreen, VNC, framebuffers and the like need no display server.
  if (!name.isEmpty()) return true;
  return !x11Display.isEmpty() || !waylandDisplay.isEmpty();
}

}  // namespace modFunc
