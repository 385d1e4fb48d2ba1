#!/usr/bin/env bash
# Checks a Debian package of o3edit: its version, dependencies read from the programs, and that
# it holds both programs, the desktop entry, the icons, the AppStream entry, the manual pages
# and the bash completion. Usage: package_test.sh DEB VERSION
set -uo pipefail
deb=$1
version=$2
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
    usr/share/bash-completion/completions/o3save; do
    grep -qxF "./$file" <<<"$contents" || fail "the package does not hold /$file"
done
exit $((failures > 0))
