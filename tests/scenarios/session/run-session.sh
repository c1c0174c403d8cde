#!/bin/sh
# run-session.sh SAVES OUTPOST PLATFORM FIRST SECOND [OPTION...]: runs the script FIRST headless from a fresh
# data folder, then starts the program again on the same saves and runs SECOND.
saves=$1 outpost=$2 platform=$3 first=$4 second=$5
shift 5
rm -rf "$saves"
"$outpost" --headless --data-dir "$saves" --platform "$platform" --script "$first" "$@" || exit $?
exec "$outpost" --headless --data-dir "$saves" --platform "$platform" --script "$second" "$@"
