#!/usr/bin/env bash
# Proves that the build keeps the layers apart. In a scratch copy of the
# sources, the first source file of each layer gets an include of a header
# from a layer it may not use (one above it, ui/ outside ui/, any of them in
# the simulated unit) and must fail to compile for exactly that reason, and
# so must an include of a widget header in each layer below the windows and
# one of a Qt SQL header in each of those but production/, which keeps the
# database its own; the untouched file must still preprocess. No include may
# climb out of its folder with "../", which would bypass the include roots,
# and no file outside production/ and the tests names a Qt SQL header (the
# windows see every Qt module). Run by scripts/test.sh; prints one line per
# layer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each layer with the program folders it must not see.
declare -A forbidden=(
  [app]="buffer link ops files production ui"
  [buffer]="link ops files production ui"
  [link]="buffer ops files production ui"
  [files]="link ops production ui"
  [ops]="files production ui"
  [production]="ui"
  [ui/rtf]="ui"
  [sim]="app buffer link ops files production ui"
)
if [ -d "$root/cli" ]; then
  forbidden[cli]="ui"
  forbidden[production]+=" cli"
fi
# The layers below the windows, which see Qt Core and Qt SerialPort only,
# and production/ Qt SQL as well.
widgetless=" app buffer link ops files production cli "
widget=QtWidgets/QMessageBox
sqlless=" app buffer link ops files cli "
sql=QtSql/QSqlDatabase

climbing=$(grep -rn --include='*.cpp' --include='*.h' '#include "\.\./' \
  "$root"/{app,buffer,link,ops,files,production,ui,sim,cli,tests,fuzz,bench} 2>/dev/null || true)
if [ -n "$climbing" ]; then
  echo "layers: includes that climb out of their folder:"
  echo "$climbing"
  exit 1
fi
database=$(grep -rnE --include='*.cpp' --include='*.h' '#include <(QtSql/)?QSql' \
  "$root"/{app,buffer,link,ops,files,ui,sim,cli,fuzz,bench} 2>/dev/null || true)
if [ -n "$database" ]; then
  echo "layers: Qt SQL outside production/:"
  echo "$database"
  exit 1
fi

mkdir "$work/src"
for entry in "$root"/*; do
  case ${entry##*/} in build*) continue ;; esac
  cp -a "$entry" "$work/src/"
done
cmake -S "$work/src" -B "$work/build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Debug >/dev/null
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$work/build/CMakeCache.txt")

# The compile command of the layer's own target, as the build runs it.
flags_of() {
  local flags_file
  flags_file=$(find "$work/build/$1/CMakeFiles" -maxdepth 2 -name flags.make | head -n 1)
  sed -n 's/^CXX_\(DEFINES\|INCLUDES\|FLAGS\) = //p' "$flags_file" | tr '\n' ' '
}

status=0
for layer in $(printf '%s\n' "${!forbidden[@]}" | sort); do
  source=$(find "$work/src/$layer" -maxdepth 1 -name '*.cpp' | sort | head -n 1)
  eval "flags=($(flags_of "$layer"))"
  if ! "$compiler" "${flags[@]}" -E "$source" -o /dev/null 2>"$work/log"; then
    echo "layers: $layer does not build in the scratch copy:"; cat "$work/log"; status=1; continue
  fi
  cp "$source" "$work/original"
  unseen=()
  for other in ${forbidden[$layer]}; do
    header=$(cd "$work/src" && find "$other" -maxdepth 1 -name '*.h' | sort | head -n 1)
    { echo "#include \"$header\""; cat "$work/original"; } >"$source"
    if "$compiler" "${flags[@]}" -fsyntax-only "$source" 2>"$work/log"; then
      echo "layers: $layer can include $header"; status=1
    elif ! grep -q "fatal error: $header: No such file or directory" "$work/log"; then
      echo "layers: $layer with $header failed otherwise:"; head -n 5 "$work/log"; status=1
    else
      unseen+=("$other")
    fi
  done
  for module in widget sql; do
    case $module in
      widget) layers=$widgetless header=$widget ;;
      sql) layers=$sqlless header=$sql ;;
    esac
    [[ $layers == *" $layer "* ]] || continue
    { echo "#include <$header>"; cat "$work/original"; } >"$source"
    if "$compiler" "${flags[@]}" -fsyntax-only "$source" 2>"$work/log"; then
      echo "layers: $layer can include <$header>"; status=1
    elif ! grep -q "fatal error: $header: No such file or directory" "$work/log"; then
      echo "layers: $layer with <$header> failed otherwise:"; head -n 5 "$work/log"; status=1
    else
      unseen+=("<$header>")
    fi
  done
  cp "$work/original" "$source"
  [ ${#unseen[@]} -eq 0 ] || echo "layers: $layer sees nothing of ${unseen[*]}"
done
exit $status
