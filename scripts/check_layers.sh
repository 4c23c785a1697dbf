#!/usr/bin/env bash
# Fails when an engine file includes from a layer above its own. The layers, lowest first:
# biff < model < formula < drawing < workbook.
set -euo pipefail
cd "$(dirname "$0")/.."
rank() {
  case $1 in biff) echo 1 ;; model) echo 2 ;; formula) echo 3 ;; drawing) echo 4 ;; workbook) echo 5 ;; *) echo 0 ;; esac
}
status=0
while IFS= read -r line; do
  file=${line%%:*}
  target=$(sed -E 's#.*"engine/([a-z]+)/.*#\1#' <<<"$line")
  layer=$(cut -d/ -f2 <<<"$file")
  from=$(rank "$layer"); to=$(rank "$target")
  if [ "$from" -eq 0 ] && [ "$(dirname "$file")" != engine ]; then
    echo "engine/$layer is not a known layer: $file"; status=1
  elif [ "$to" -eq 0 ]; then
    echo "unknown layer in: $line"; status=1
  elif [ "$from" -gt 0 ] && [ "$to" -gt "$from" ]; then
    echo "upward include: $line"; status=1
  fi
done < <(grep -rHo '#include "engine/[^"]*"' engine --include='*.h' --include='*.cpp')
# Outside the engine, platform/ (its server aside) uses nothing of ours.
if grep -rn '#include "engine/' platform --include='*.h' --include='*.cpp' | grep -v '^platform/excel/'; then
  echo "platform/ includes the engine"; status=1
fi
# The host pieces both libraries share, and ORV2EXCEL, carry no engine.
if grep -rn '#include "\(engine\|native\)/' host automation --include='*.h' --include='*.cpp' 2>/dev/null; then
  echo "host/ or automation/ includes the engine or ORV2XLS"; status=1
fi
[ $status -eq 0 ] && echo "layers: every engine include points down or sideways"
exit $status
