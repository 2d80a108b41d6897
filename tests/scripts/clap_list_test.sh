#!/usr/bin/env bash
# Delvox.clap as a host's scan sees it, through the suite's CLAP host: both plug-ins' descriptors,
# their latency after activation, one main audio port each way with an in-place pair, and the
# parameters with the ids, names, ranges, defaults, flags and texts that saved projects and hosts
# rely on (docs/in-a-host.md lists them). These lines never change.
set -euo pipefail
host="$1" module="$2" id="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$(dirname "$0")/../support/as-user.sh" "$host" --list "$module" > "$work/list.txt"

parameters='  PARAM 1 "Delvo" min 0 max 11 default 0 automatable modulatable | "0.0" "0.0" "11.0"
  PARAM 2 "Output" min -20 max 0 default 0 automatable modulatable | "-20.0 dB" "0.0 dB" "0.0 dB"
  PARAM 3 "HI-CUT" min 20 max 20000 default 20000 automatable modulatable | "20 Hz" "20.0 kHz" "20.0 kHz"
  PARAM 4 "LOW-CUT" min 20 max 20000 default 20 automatable modulatable | "20 Hz" "20 Hz" "20.0 kHz"
  PARAM 5 "Mix" min 0 max 100 default 100 automatable modulatable | "0 %" "100 %" "100 %"
  PARAM 6 "LINK" min 0 max 1 default 1 automatable stepped | "off" "on" "on"
  PARAM 7 "Bypass" min 0 max 1 default 0 automatable stepped bypass | "off" "off" "on"'
cat > "$work/expected.txt" <<END
PLUGIN $id "Delvox" vendor "Orvanel" version 1.0 url https://orvanel.example features audio-effect distortion stereo
  LATENCY 6
  PORT in 0 "Input" channels 2 stereo main in-place 0
  PORT out 0 "Output" channels 2 stereo main in-place 0
$parameters
PLUGIN $id-mono "Delvox Mono" vendor "Orvanel" version 1.0 url https://orvanel.example features audio-effect distortion mono
  LATENCY 6
  PORT in 0 "Input" channels 1 mono main in-place 0
  PORT out 0 "Output" channels 1 mono main in-place 0
$parameters
END
diff -u "$work/expected.txt" "$work/list.txt" || { echo "FAIL: the module does not list as documented"; exit 1; }
echo "clap: two plug-ins ($id, $id-mono), latency 6, one in-place port pair, 7 parameters as documented"
