#!/usr/bin/env bash
# The CLAP plug-in's editor in the suite's CLAP host (delvox_claphost --gui), under an Xvfb of its
# own and as an unprivileged user: embedded in the host's X11 window at 100 % and 200 %, drawn, run
# by the host's timer, host automation answered by nothing, a user's drag sent to the host, then
# destroyed.
set -euo pipefail
host="$1" module="$2"
source "$(dirname "$0")/lv2_session.sh"
start_xvfb 1280x1200
as_user="$(dirname "$0")/../support/as-user.sh"
# The editor's zoom is the user's choice, kept in the home folder: a fresh one starts at 100 %.
export HOME="$work/home"
mkdir -p "$HOME"
chmod 755 "$work"
"$as_user" --own "$HOME"
"$as_user" "$host" --gui "$module"
