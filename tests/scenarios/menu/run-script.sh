#!/bin/sh
# run-script.sh SAVES OUTPOST PLATFORM SCRIPT [OPTION...]: runs the script headless from a fresh data folder.
saves=$1 outpost=$2 platform=$3 script=$4
shift 4
rm -rf "$saves"
exec "$outpost" --headless --data-dir "$saves" --platform "$platform" --script "$script" "$@"
