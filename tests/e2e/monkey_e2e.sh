#!/usr/bin/env bash
# Long use: the whole program under Xvfb with openbox gets a few thousand random inputs (monkey.py), then
# must still run, its resident memory must have stopped growing, and after a SIGTERM its settings file
# must be whole INI holding the last changes.
#   monkey_e2e.sh BUNDLE_DIR FAKE_LOGIND
# TUMBLEFUR_MONKEY_SEED repeats a run (the seed is printed); TUMBLEFUR_MONKEY_ACTIONS sets its length
# (default 1000, about a minute on two idle cores).
set -euo pipefail
source_bundle=$1
fake_logind=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
seed=${TUMBLEFUR_MONKEY_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
actions=${TUMBLEFUR_MONKEY_ACTIONS:-1000}

e2e_setup "$source_bundle"
# Sleep and wake come from a stand-in for logind on a private bus given as the system bus.
start_helper dbus dbus-daemon --session --nofork --address="unix:path=$work/system-bus"
wait_for 10 test -S "$work/system-bus" || fail "the private bus did not start"
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system-bus"

start_app
launched cat

monkey=(python3 "$here/monkey.py" --pid "$app_pid" --settings "$conf" --logind "$fake_logind" --seed "$seed"
        --actions "$actions" --state "$work/expected")
"${monkey[@]}" --phase run || fail "the monkey run failed (seed $seed)"
app_running || fail "the program ended (seed $seed)"
kill -TERM "$app_pid"
wait_exit 20
[ "$exit_status" = 0 ] || fail "the program ended with $exit_status after the run (seed $seed)"
"${monkey[@]}" --phase check-settings || { tail -n 5 "$work/expected.log" >&2; fail "the settings file does not hold the last changes (seed $seed)"; }
echo "monkey: passed"
