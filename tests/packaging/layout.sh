# Shared checks of an installed tree. Sourced by check-install.sh and check-package.sh.
# Needs TUMBLEFUR_BUILD_DIR (the configured, built tree) in the environment.

icon_sizes=(16 24 32 48 64 128 256)
extension=fullscreen@tumblefur.org
seven_cats=7

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup"
    done
}

# Every file and link below ROOT, except the artwork, which is compared with the build's own.
check_layout() {
    local root=$1 expected actual
    expected=$(
        printf '%s\n' bin/tumblefur lib/tumblefur/tumblefur lib/tumblefur/tumblefur.png \
            share/applications/tumblefur.desktop share/metainfo/org.tumblefur.Tumblefur.metainfo.xml \
            "share/gnome-shell/extensions/$extension/metadata.json" \
            "share/gnome-shell/extensions/$extension/extension.js"
        for size in "${icon_sizes[@]}"; do
            echo "share/icons/hicolor/${size}x${size}/apps/tumblefur.png"
        done | sort
    )
    actual=$(cd "$root" && find . \( -type f -o -type l \) -not -path './lib/tumblefur/CatSprites/*' |
        sed 's|^\./||' | sort)
    [[ "$(sort <<<"$expected")" == "$actual" ]] ||
        fail "installed files differ from the expected layout:"$'\n'"$(diff <(sort <<<"$expected") <(echo "$actual"))"
    diff <(cd "$TUMBLEFUR_BUILD_DIR/Tumblefur/CatSprites" && find . | sort) \
        <(cd "$root/lib/tumblefur/CatSprites" && find . | sort) >/dev/null ||
        fail "the installed CatSprites differ from the build's"

    [[ -L "$root/bin/tumblefur" ]] || fail "bin/tumblefur is not a link"
    [[ "$(readlink "$root/bin/tumblefur")" == ../lib/tumblefur/tumblefur ]] ||
        fail "bin/tumblefur points to $(readlink "$root/bin/tumblefur")"
    [[ -x "$root/lib/tumblefur/tumblefur" ]] || fail "the program is not executable"

    local size description
    for size in "${icon_sizes[@]}"; do
        description=$(file -b "$root/share/icons/hicolor/${size}x${size}/apps/tumblefur.png")
        [[ "$description" == "PNG image data, $size x $size,"* ]] || fail "${size}px icon is: $description"
    done
    description=$(file -b "$root/lib/tumblefur/tumblefur.png")
    [[ "$description" == "PNG image data, 256 x 256,"* ]] || fail "bundle icon is: $description"
}

check_metadata() {
    local root=$1
    local report
    report=$(desktop-file-validate "$root/share/applications/tumblefur.desktop" 2>&1) ||
        fail "desktop-file-validate rejects the desktop entry:"$'\n'"$report"
    grep -qx 'Exec=tumblefur' "$root/share/applications/tumblefur.desktop" ||
        fail "the desktop entry does not start plain tumblefur"
    report=$(appstreamcli validate --no-net "$root/share/metainfo/org.tumblefur.Tumblefur.metainfo.xml" 2>&1) ||
        fail "appstreamcli rejects the metadata:"$'\n'"$report"
    # GNOME Shell loads an extension only from the folder its uuid names.
    python3 -c 'import json, sys; sys.exit(json.load(open(sys.argv[1]))["uuid"] != sys.argv[2])' \
        "$root/share/gnome-shell/extensions/$extension/metadata.json" "$extension" ||
        fail "the GNOME Shell extension's metadata does not name its folder"
    # The tree check also wants the file named after the component.
    report=$(appstreamcli validate-tree --no-net "$root" 2>&1) ||
        fail "appstreamcli rejects the installed tree:"$'\n'"$report"
}

# Runs the self-test through the bin/ link from an unrelated folder, with a private home, and checks
# that nothing below ROOT changed.
check_self_test() {
    local root=$1 scratch=$2 before after output status
    mkdir -p "$scratch/home" "$scratch/config" "$scratch/runtime" "$scratch/cwd"
    chmod 700 "$scratch/runtime"
    before=$(find "$root" -printf '%p %s %T@\n' | sort)
    status=0
    output=$(cd "$scratch/cwd" && env HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" \
        XDG_RUNTIME_DIR="$scratch/runtime" "$root/bin/tumblefur" --self-test 2>&1) || status=$?
    [[ $status -eq 0 ]] || fail "the installed self-test exited $status:"$'\n'"$output"
    [[ $(grep -c '^PASS ' <<<"$output") -eq $seven_cats ]] ||
        fail "the installed self-test did not pass every cat:"$'\n'"$output"
    after=$(find "$root" -printf '%p %s %T@\n' | sort)
    [[ "$before" == "$after" ]] || fail "running the program wrote below the prefix:"$'\n'"$(diff <(echo "$before") <(echo "$after"))"
}
