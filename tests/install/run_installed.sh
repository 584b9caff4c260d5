#!/usr/bin/env bash
# The installed game runs from any folder on what was installed: `cmake --install` into a fresh
# prefix, a mark put into the installed settings, then the installed executable, started from
# another folder, must answer with that mark and play frames.
#   run_installed.sh BUILD_DIR [EMULATOR...]   (a cross build's emulator runs the game)
set -euo pipefail
build="$1"
shift
emulator=("$@")
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
settings="$work/prefix/share/vardenhal/settings.json"
sed -i 's/"banner_unit": *"[^"]*"/"banner_unit": "installed-mark"/' "$settings"
grep -q installed-mark "$settings"
mkdir "$work/elsewhere"
cd "$work/elsewhere"
out="$(printf 'ads\nquit\n' | "${emulator[@]}" "$work/prefix/bin/vardenhal" --headless --script -)"
grep -q '"banner_unit":"installed-mark"' <<<"$out" || { echo "the installed settings were not read: $out"; exit 1; }
"${emulator[@]}" "$work/prefix/bin/vardenhal" --headless --frames 60 | grep -q 'ran 60 frames'
"${emulator[@]}" "$work/prefix/bin/vardenhal" --version | grep -Eq '^vardenhal [0-9]+\.[0-9]+'
# The icons and the menu entry are where a desktop looks for them.
test -f "$work/prefix/share/applications/vardenhal.desktop"
test -f "$work/prefix/share/icons/hicolor/256x256/apps/vardenhal.png"
echo "the installed game ran from $work/elsewhere"
