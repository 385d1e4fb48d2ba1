#!/bin/sh
# Fails when a source of o3format (the folder given) includes a platform header or uses the file
# system, a file of the C library or a thread, or reads a clock: the format library is the
# image and what it means, and everything that touches the machine lives in o3files.
set -eu
folder=$1
found=$(grep -nE \
  -e '#[[:space:]]*include[[:space:]]*<(sys/[a-z_]+|windows|unistd|fcntl|io|direct|dirent|aclapi|shlobj|pwd|grp|signal|spawn|poll|dlfcn|pthread)\.h>' \
  -e '#[[:space:]]*include[[:space:]]*<(fstream|filesystem|cstdio|stdio\.h|thread|mutex|future|ctime|time\.h|csignal)>' \
  -e 'std::(ifstream|ofstream|fstream|filebuf|filesystem|this_thread|thread|chrono::(system|steady|high_resolution)_clock::now)' \
  -e '(^|[^[:alnum:]_.>])(fopen|freopen|fclose|fread|fwrite|tmpfile|tmpnam|popen|system|time|clock)\(' \
  "$folder"/*.h "$folder"/*.cpp || true)
if [ -n "$found" ]; then
  echo "o3format must not touch the machine; found:" >&2
  echo "$found" >&2
  exit 1
fi
