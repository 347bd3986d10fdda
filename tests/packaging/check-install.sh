#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the layout, the metadata and the installed
# program, run through its bin/ link.
set -euo pipefail
source "$(dirname "$0")/layout.sh"
need_tools cmake file desktop-file-validate appstreamcli

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$TUMBLEFUR_BUILD_DIR" --prefix "$work/prefix" >/dev/null
check_layout "$work/prefix"
check_metadata "$work/prefix"
check_self_test "$work/prefix" "$work/scratch"
echo "installed layout, metadata and self-test: ok"
