# x_windows.sh: finding the windows of a program under a virtual X display, for the tests' drivers
# (sourced by sh or bash: ". tests/support/x_windows.sh").
#
# xdotool walks the window tree one request at a time; a window that goes away meanwhile (the toolkit
# creates and destroys short-lived windows while a program starts) makes its request fail with BadWindow,
# and Xlib's default handler then ends xdotool before it has printed anything. Such a search says nothing
# about the windows looked for, so it is made again; a window gone between its search and a question about
# it is left out.

# x_search SEARCH-OPTION... : the ids of the visible windows that xdotool search finds with the options
# given ("--name PATTERN", "--pid PID"), one a line, in xdotool's order; status 1 when there is none.
x_search() {
    x_found=""
    for x_try in 1 2 3 4 5 6 7 8 9 10; do
        x_found=$(xdotool search --onlyvisible "$@" 2>&1) || true
        case "$x_found" in
        *"X Error"*) x_found=""; sleep 0.05 ;;
        *) break ;;
        esac
    done
    printf '%s\n' "$x_found" | grep -E '^[0-9]+$'
}

# x_window SECONDS SEARCH-OPTION... : waits up to SECONDS for a visible window the options find and prints
# the first one's id; status 1 (and nothing printed) when none came in time.
x_window() {
    x_end=$(($(date +%s) + $1))
    shift
    while :; do
        x_id=$(x_search "$@" | head -n 1)
        if [ -n "$x_id" ]; then
            echo "$x_id"
            return 0
        fi
        [ "$(date +%s)" -ge "$x_end" ] && return 1
        sleep 0.1
    done
}

# x_window_gone SECONDS SEARCH-OPTION... : waits up to SECONDS until no visible window the options find
# is left; status 1 when one still shows.
x_window_gone() {
    x_end=$(($(date +%s) + $1))
    shift
    while x_search "$@" > /dev/null; do
        [ "$(date +%s)" -ge "$x_end" ] && return 1
        sleep 0.1
    done
    return 0
}

# x_names [SEARCH-OPTION...] : the names of the visible windows the options find (by default every window
# with a name), one a line, sorted.
x_names() {
    [ $# -gt 0 ] || set -- --name '.+'
    for x_id in $(x_search "$@"); do
        xdotool getwindowname "$x_id" 2>/dev/null || true
    done | sort
}

# x_names_settled SECONDS [BEFORE] : x_names once the listing has stayed the same for a second (and differs
# from BEFORE, a listing taken earlier, when given), waiting at most SECONDS; the listing of then otherwise.
# Windows come one after another (a box over a window shown a moment before), later on a loaded machine.
x_names_settled() {
    x_end=$(($(date +%s) + $1))
    x_before=${2-}
    x_last=""
    x_same=0
    while :; do
        x_now=$(x_names)
        if [ -n "$x_now" ] && [ "$x_now" = "$x_last" ] && { [ $# -lt 2 ] || [ "$x_now" != "$x_before" ]; }; then
            x_same=$((x_same + 1))
        else
            x_same=0
        fi
        x_last=$x_now
        [ "$x_same" -ge 4 ] && break
        [ "$(date +%s)" -ge "$x_end" ] && break
        sleep 0.25
    done
    [ -z "$x_now" ] || printf '%s\n' "$x_now"
}

# x_places [SEARCH-OPTION...] : "name|x|y|width|height" of each visible window the options find, in
# xdotool's order.
x_places() {
    for x_id in $(x_search "$@"); do
        x_name=$(xdotool getwindowname "$x_id" 2>/dev/null) || continue
        x_geometry=$(xdotool getwindowgeometry --shell "$x_id" 2>/dev/null) || continue
        eval "$x_geometry"
        echo "$x_name|$X|$Y|$WIDTH|$HEIGHT"
    done
}
