#!/bin/bash
# Runs a command on a virtual X display of its own: x_display_run.sh WIDTHxHEIGHTxDEPTH COMMAND [ARGS...]
#
# The X server picks its display number itself (-displayfd) and says it on a pipe, so drivers started side
# by side never race for one number, as they do when each looks for a free number first and then starts a
# server on it. The server ends with the command; the command's exit status is this script's.
screen=$1
shift
dir=$(mktemp -d) || exit 1
# A server that said its number but does not answer on it (gone meanwhile, or its socket taken over) is
# replaced by another, a few times at most.
for attempt in 1 2 3; do
    rm -f "$dir/number"
    mkfifo "$dir/number" || exit 1
    # -noreset: the check below is the server's first client; when it leaves, a server that resets
    # compiles its keyboard map again, which on a busy machine can outlast the program's own check that
    # the display answers, and the program then finds no display.
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$dir/number" >"$dir/server.log" 2>&1 &
    server=$!
    # The number and its newline come in two writes; read the whole line, or the server's end.
    number=
    read -r -t 60 number <"$dir/number"
    if [ -n "$number" ]; then
        for i in $(seq 50); do
            xdpyinfo -display ":$number" >/dev/null 2>&1 && break 2
            kill -0 "$server" 2>/dev/null || break
            sleep 0.1
        done
    fi
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    number=
done
if [ -z "$number" ]; then
    echo "x_display_run.sh: the X server did not start" >&2
    cat "$dir/server.log" >&2
    rm -rf "$dir"
    exit 1
fi
# The command runs beside the script, so that a time-out's SIGTERM to the script ends it and the server
# at once instead of waiting for the command.
DISPLAY=:$number "$@" <&0 &
command=$!
trap 'kill -TERM "$command" 2>/dev/null' TERM INT HUP
wait "$command"
status=$?
# A wait cut short by a signal: the command's own end.
while kill -0 "$command" 2>/dev/null; do wait "$command"; status=$?; done
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$dir"
exit $status
