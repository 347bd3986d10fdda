#!/usr/bin/env bash
# Builds the Debian package from the build tree, checks its fields, contents and dependencies, then
# unpacks it and runs the unpacked program.
set -euo pipefail
source "$(dirname "$0")/layout.sh"
need_tools cpack dpkg dpkg-deb dpkg-shlibdeps file readelf ldd desktop-file-validate appstreamcli

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$TUMBLEFUR_BUILD_DIR/CPackConfig.cmake" -B "$work/out" >/dev/null 2>"$work/cpack.log" ||
    fail "cpack failed:"$'\n'"$(cat "$work/cpack.log")"
deb="$work/out/tumblefur_${TUMBLEFUR_VERSION}_$(dpkg --print-architecture).deb"
[[ -f "$deb" ]] || fail "no package $(basename "$deb"); made: $(ls "$work/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == tumblefur ]] || fail "Package is $(field Package)"
[[ "$(field Version)" == "$TUMBLEFUR_VERSION" ]] || fail "Version is $(field Version)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer is '$(field Maintainer)'"
[[ -n "$(field Description)" ]] || fail "no Description"
depends=$(field Depends)
[[ "$depends" != *-dev[\ ,]* && "$depends" != *-dev ]] || fail "depends on a development package: $depends"

# Everything lies under /usr and belongs to root.
listing=$(dpkg-deb -c "$deb")
awk '$6 !~ /^\.\/(usr\/.*)?$/ { exit 1 }' <<<"$listing" || fail "files outside /usr:"$'\n'"$listing"
awk '$2 != "root/root" { exit 1 }' <<<"$listing" || fail "files not owned by root:"$'\n'"$listing"

dpkg -x "$deb" "$work/root"
check_layout "$work/root/usr"
check_metadata "$work/root/usr"

# Each library the program links comes from a package the package depends on.
program="$work/root/usr/lib/tumblefur/tumblefur"
for library in $(readelf -d "$program" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
    # ldd names the dynamic loader (needed where thread-local storage is reached through it) by its path.
    path=$(ldd "$program" | awk -v l="$library" '$1 == l { print $3 } $1 ~ ("/" l "$") { print $1 }' | head -n 1)
    [[ -n "$path" ]] || fail "$library is not found on this system"
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "/usr$path" 2>/dev/null || dpkg -S "${path#/usr}" 2>/dev/null) ||
        fail "no package owns $path"
    owner=${owner%%:*}
    tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//' | grep -qxF "$owner" ||
        fail "$library comes from $owner, which Depends lacks: $depends"
done

check_self_test "$work/root/usr" "$work/scratch"
echo "package fields, contents, dependencies and self-test: ok"
