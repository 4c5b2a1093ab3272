#!/usr/bin/env bash
# One headless "refresh every feed" of velmora-cli in a state folder of its
# own, as the peer comparison drives it. The set-up a user does once is done
# when it is still due: the data tree is created when missing, and the
# subscriptions are imported when the OPML file is newer than the last
# import (known ones are skipped). Every channel is then refreshed, so a
# later run times what the peer's reload does: one process refreshing the
# feeds it is subscribed to. Usage: velmora_refresh_once.sh DATA_FOLDER OPML_FILE
set -euo pipefail
cli="$(cd "$(dirname "$0")/.." && pwd)/build/release/src/app/velmora-cli"
export HOME="$1" XDG_CONFIG_HOME="$1/.config"
imported="$1/.velmora-bench-imported"
if [[ ! -e "$imported" || "$2" -nt "$imported" ]]; then
  "$cli" init >/dev/null
  "$cli" import-opml "$2" >/dev/null
  touch "$imported"
fi
"$cli" refresh --all
