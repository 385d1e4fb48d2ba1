#!/usr/bin/env bash
# Records the system calls of one Save by o3save and checks the order that makes a power cut
# harmless: every byte of the new file written and synced before it is renamed over the save,
# the folder synced after the rename, and no write to the save itself in place. The call right
# before the rename is the last look at the save it replaces, that no other program wrote it
# since it was read.
set -euo pipefail
o3save=$1

command -v strace >/dev/null || { echo "strace is not installed"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
folder=$(realpath "$scratch")/saves
save=$folder/game.sav
mkdir "$folder"

# A save of 24 KiB with no cities: turn 140, year 250.
head -c 24576 /dev/zero >"$save"
printf '\x8c\x00' | dd of="$save" bs=1 seek=822 conv=notrunc status=none
printf '\xfa\x00' | dd of="$save" bs=1 seek=826 conv=notrunc status=none

calls=write,pwrite64,writev,pwritev,pwritev2,ftruncate,truncate,fsync,fdatasync,sync_file_range,rename,renameat,renameat2,openat,linkat,close,stat,lstat,newfstatat,statx
# LeakSanitizer cannot work under ptrace: the leak check is the other tests' to make.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
if ! strace -f -y -qq -o "$scratch/trace" -e trace="$calls" env XDG_DATA_HOME="$scratch/data" \
     "$o3save" set "$save" --turn 5 >"$scratch/out" 2>&1; then
  if grep -q "PTRACE\|ptrace\|Operation not permitted" "$scratch/trace" 2>/dev/null; then
    echo "strace may not trace here"; exit 77
  fi
  echo "o3save set failed:"; cat "$scratch/out"; grep -F "$scratch" "$scratch/trace"; exit 1
fi

# Each finding is a line number of the trace; the checks compare them.
awk -v save="$save" -v folder="$folder" -v name="game.sav" '
  function namesSave(line) {  # by its whole path, or by its name in the folder held open
    return index(line, "\"" save "\"") > 0 || index(line, "<" folder ">, \"" name "\"") > 0
  }
  function fdpath(line,   start, rest) {  # the path strace -y gives the first descriptor argument
    start = index(line, "(")
    rest = substr(line, start + 1)
    if (rest !~ /^[0-9]+</) return ""
    rest = substr(rest, index(rest, "<") + 1)
    return substr(rest, 1, index(rest, ">") - 1)
  }
  { sub(/^[0-9]+ +/, "") }  # the thread id of -f
  /^rename(at2?)?\(/ && namesSave($0) && index($0, "= 0") > 0 {
    renames++; renamed = NR; lookedRightBefore = (previous ~ /^(stat|lstat|newfstatat|statx)\(/ && namesSave(previous)); next
  }
  { previous = $0 }
  /^(write|pwrite64|writev|pwritev2?|ftruncate)\(/ {
    path = fdpath($0)
    if (path == save) { inPlace = inPlace " " NR }
    else if (index(path, folder "/") == 1 && !renamed) { lastWrite = NR; written[path] = 1 }
    else if (index(path, folder "/") == 1) { lateWrite = NR }
  }
  /^truncate\(/ && namesSave($0) { inPlace = inPlace " " NR }
  /^openat\(/ && namesSave($0) && /O_TRUNC/ { inPlace = inPlace " " NR }
  /^(fsync|fdatasync)\(/ {
    path = fdpath($0)
    if (!renamed && (path in written)) fileSynced = NR
    if (renamed && path == folder) folderSynced = NR
  }
  END {
    failed = 0
    if (renames != 1) { print "expected one rename onto the save, found " renames + 0; failed = 1 }
    if (renames == 1 && !lookedRightBefore) { print "the call before the rename was no look at the save"; failed = 1 }
    if (!lastWrite) { print "no write of the new file beside the save"; failed = 1 }
    if (lateWrite) { print "a write beside the save after the rename, trace line " lateWrite; failed = 1 }
    if (!fileSynced || fileSynced < lastWrite) { print "the new file was not synced after its last write, before the rename"; failed = 1 }
    if (!folderSynced) { print "the folder was not synced after the rename"; failed = 1 }
    if (inPlace != "") { print "the save was written in place, trace lines" inPlace; failed = 1 }
    exit failed
  }' "$scratch/trace" || { echo "--- the trace:"; grep -F "$folder" "$scratch/trace"; exit 1; }
echo "one Save: written, synced, renamed, folder synced"
