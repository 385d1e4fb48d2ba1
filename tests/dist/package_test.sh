#!/usr/bin/env bash
# Checks a Debian package of o3edit: its version, dependencies read from the programs, that it
# holds both programs, the desktop entry, the icons, the AppStream entry, the manual pages, the
# bash completion, a changelog entry for its version and the project's license, and that Debian's
# own checker, lintian, finds no error and no warning in it.
# Usage: package_test.sh DEB VERSION LICENSE_FILE
set -uo pipefail
deb=$1
version=$2
license=$3
failures=0
fail()
{
    echo "FAIL: $*"
    failures=$((failures + 1))
}

[[ $(dpkg-deb -f "$deb" Package) == o3edit ]] || fail "the package is not called o3edit"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "version $(dpkg-deb -f "$deb" Version), not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libqt6core6 libqt6widgets6; do
    [[ $depends == *"$library ("* ]] || fail "Depends has no versioned $library: $depends"
done

contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for file in usr/bin/o3edit usr/bin/o3save usr/share/applications/o3edit.desktop \
    usr/share/icons/hicolor/scalable/apps/o3edit.svg usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/o3edit.png \
    usr/share/metainfo/org.o3edit.o3edit.metainfo.xml usr/share/man/man1/o3edit.1.gz usr/share/man/man1/o3save.1.gz \
    usr/share/bash-completion/completions/o3save usr/share/doc/o3edit/copyright usr/share/doc/o3edit/changelog.gz; do
    grep -qxF "./$file" <<<"$contents" || fail "the package does not hold /$file"
done

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
doc=$unpacked/usr/share/doc/o3edit
entry=$(gzip -dc "$doc/changelog.gz" 2>/dev/null | head -1)
[[ $entry == "o3edit ($version) "* ]] || fail "the changelog has no entry for $version on top: $entry"
# The project's files are under LICENSE's text: the same words, wrapped as Debian's format wraps.
words() { tr -s ' \n' '\n\n' | grep -vxF -e '' -e '.'; }
own=$(awk 'BEGIN { RS = ""; FS = "\n" } $1 == "Files: *" { print $3 }' "$doc/copyright" 2>/dev/null)
[[ $own == "License: Expat" ]] || fail "the copyright file gives the project's files '$own', not Expat (MIT)"
expat=$(awk 'BEGIN { RS = ""; FS = "\n" } $1 == "License: Expat" { print }' "$doc/copyright" 2>/dev/null | tail -n +2 | words)
[[ $expat == "$(sed -n '/^Permission is hereby granted/,$p' "$license" | words)" ]] ||
    fail "the copyright file's Expat text is not LICENSE's"

# --allow-root: run as root, lintian would add a warning of its own; --no-cfg: no user's settings.
report=$(lintian --allow-root --no-cfg --fail-on error,warning "$deb" 2>&1) || fail "lintian: $report"
exit $((failures > 0))
