#!/bin/bash
# run_then_stop.sh SECONDS PROGRAM [ARG...]
# Runs the program. One still running after SECONDS is sent SIGTERM once it catches that signal (its
# handler in place, read from /proc; a loaded machine can take longer to set it up, and a stop before that
# is no stop a user gives), at most a minute later. Ends with the program's status, 128 + N for a signal N.
seconds=$1
shift
"$@" &
p=$!
# Running: neither gone (bash takes the status of an ended child as it comes) nor ended and not yet taken.
alive() { kill -0 "$p" 2>/dev/null && ! grep -qs ') Z ' "/proc/$p/stat"; }
for ((i = 0; i < seconds * 10; i++)); do
  alive || break
  sleep 0.1
done
for ((i = 0; i < 600; i++)); do
  alive || break
  caught=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$p/status" 2>/dev/null)
  [ -n "$caught" ] && (( 0x$caught & 0x4000 )) && break
  sleep 0.1
done
kill -TERM "$p" 2>/dev/null
wait "$p"
