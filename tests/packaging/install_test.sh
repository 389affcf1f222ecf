#!/usr/bin/env bash
# Installs the build to a fresh prefix and plays the installed game from another
# folder, as a player would: the content comes from the install, never from the
# source tree. Then checks the desktop entry, the metainfo and the icons, that a
# moved install still finds its content, and that one without it (or a wrong
# AVENIDA_CONTENT) says where it looked.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > "$work/install.log"

fail() { echo "install test: $*" >&2; exit 1; }
for f in bin/avenida share/avenida/content/scenes/menu.json share/man/man6/avenida.6.gz \
         share/applications/com.example.avenida.desktop share/metainfo/com.example.avenida.metainfo.xml \
         share/icons/hicolor/scalable/apps/avenida.svg \
         share/icons/hicolor/{64x64,128x128,256x256}/apps/avenida.png; do
  [ -f "$prefix/$f" ] || fail "no $f in the install"
done
desktop-file-validate "$prefix/share/applications/com.example.avenida.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/com.example.avenida.metainfo.xml" > "$work/appstream.log" ||
  { cat "$work/appstream.log"; fail "the metainfo does not validate"; }

# From another folder, with nothing pointing at the sources.
mkdir "$work/elsewhere"
cd "$work/elsewhere"
unset AVENIDA_CONTENT AVENIDA_FONTS
export XDG_DATA_HOME=$work/data XDG_STATE_HOME=$work/state
play=$("$prefix/bin/avenida" play --headless --no-pictures) || { echo "$play"; fail "the installed demo failed"; }
grep -q "result: job paid" <<<"$play" || { echo "$play"; fail "the installed demo did not end with a paid job"; }

# The version that --version prints is the metainfo's latest release.
version=$("$prefix/bin/avenida" --version | awk '{print $2}')
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/com.example.avenida.metainfo.xml" ||
  fail "the metainfo has no release $version"

# Moved elsewhere, the install finds its content beside itself.
mv "$prefix" "$work/moved"
"$work/moved/bin/avenida" run menu --frames 2 --dump "$work/dump.json" || fail "a moved install finds no content"

# Without its content it fails, naming where it looked, and does not fall back on the source tree.
rm -r "$work/moved/share/avenida/content"
if "$work/moved/bin/avenida" run menu --frames 2 > /dev/null 2> "$work/error.txt"; then
  fail "an install without content ran"
fi
grep -q "$work/moved/share/avenida/content" "$work/error.txt" || { cat "$work/error.txt"; fail "the error does not say where it looked"; }
if grep -q "source tree" "$work/error.txt"; then cat "$work/error.txt"; fail "an installed game looked in the source tree"; fi

# AVENIDA_CONTENT, when set, is the one place looked in.
if AVENIDA_CONTENT=$work/none "$build/avenida" run menu --frames 2 > /dev/null 2> "$work/error.txt"; then
  fail "a run with AVENIDA_CONTENT set to no folder ran"
fi
grep -q "$work/none (AVENIDA_CONTENT)" "$work/error.txt" || { cat "$work/error.txt"; fail "the error does not name AVENIDA_CONTENT"; }
