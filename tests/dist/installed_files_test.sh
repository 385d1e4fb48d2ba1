#!/usr/bin/env bash
# Checks an installed o3edit below PREFIX: every file is where desktops, man and bash-completion
# look for it; the desktop entry and the AppStream entry validate without an error or a warning;
# the icons are PNGs of their sizes; the manual pages render without a warning.
# o3save and o3edit there tell their version and license.
# Usage: installed_files_test.sh PREFIX COMPLETIONS_DIR (relative to PREFIX) VERSION
set -uo pipefail
prefix=$1
completions=$2
version=$3
failures=0
fail()
{
    echo "FAIL: $*"
    failures=$((failures + 1))
}

for file in bin/o3edit bin/o3save share/applications/o3edit.desktop share/icons/hicolor/scalable/apps/o3edit.svg \
    share/metainfo/org.o3edit.o3edit.metainfo.xml share/man/man1/o3edit.1.gz share/man/man1/o3save.1.gz \
    "$completions/o3save" share/doc/o3edit/copyright share/doc/o3edit/changelog.gz; do
    [[ -f $prefix/$file ]] || fail "$file is not installed"
done

for size in 16 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x$size/apps/o3edit.png
    description=$(file -b "$icon")
    [[ $description == "PNG image data, $size x $size,"* ]] || fail "$icon: $description"
done

# Hints (a second main category) are advice, not faults.
report=$(desktop-file-validate "$prefix/share/applications/o3edit.desktop" 2>&1)
grep -E '(error|warning):' <<<"$report" && fail "desktop-file-validate: $report"

report=$(appstreamcli validate --no-net "$prefix/share/metainfo/org.o3edit.o3edit.metainfo.xml" 2>&1) ||
    fail "appstreamcli validate: $report"
grep -E '^(E|W):' <<<"$report" && fail "appstreamcli validate: $report"
# The tree as a whole: the entry and the desktop file it launches together.
report=$(appstreamcli validate-tree --no-net "$prefix/.." 2>&1) || fail "appstreamcli validate-tree: $report"
grep -E '^(E|W):' <<<"$report" && fail "appstreamcli validate-tree: $report"
grep -qF '<launchable type="desktop-id">o3edit.desktop</launchable>' "$prefix/share/metainfo/org.o3edit.o3edit.metainfo.xml" ||
    fail "the AppStream entry does not launch o3edit.desktop"

for page in o3edit o3save; do
    # In a plain ASCII locale too, where a character such as "…" has no glyph and troff warns.
    for locale in C.UTF-8 C; do
        report=$(LC_ALL=$locale MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
        [[ -z $report ]] || fail "man $page in the $locale locale: $report"
    done
    # grep reads to the end (no -q): under pipefail, man cut off by an early exit fails the line.
    man -l "$prefix/share/man/man1/$page.1.gz" 2>/dev/null | grep -- '--version' >/dev/null || fail "man $page does not name --version"
done
for command in backups restore; do
    man -l "$prefix/share/man/man1/o3save.1.gz" 2>/dev/null | grep -E "^ +$command FILE" >/dev/null || fail "man o3save has no $command"
done
# Standard output only: Qt may warn on standard error that XDG_RUNTIME_DIR is not set.
for program in o3save o3edit; do
    report=$(QT_QPA_PLATFORM=offscreen "$prefix/bin/$program" --version 2>/dev/null)
    [[ $report == "$program $version"$'\n'"License: MIT" ]] || fail "$program --version: $report"
done
exit $((failures > 0))
