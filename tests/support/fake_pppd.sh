#!/bin/sh
# A stand-in for pppd in the dial-up tests (real pppd needs root, /dev/ppp and a peer). Called as
# "fake_pppd.sh call <entry> linkname <entry> updetach file <options>". $FAKE_PPPD_DIR holds "script", one
# outcome per call: an exit status, or "connect" (a background process stands for the connected pppd and
# writes the pid file with its interface, as pppd does), or "hang" (never answers). Call n records its
# command line as the kernel shows it to every user (cmdline.n) and a copy of its options file (options.n).
dir="$FAKE_PPPD_DIR"
n=$(( $(cat "$dir/calls" 2>/dev/null || echo 0) + 1 ))
echo "$n" > "$dir/calls"
tr '\0' '\n' < /proc/$$/cmdline > "$dir/cmdline.$n"
entry="$2"
options=""
while [ $# -gt 0 ]; do
  if [ "$1" = file ]; then options="$2"; fi
  shift
done
[ -n "$options" ] && cp "$options" "$dir/options.$n" && stat -c %a "$options" > "$dir/mode.$n"
outcome=$(sed -n "${n}p" "$dir/script")
[ -z "$outcome" ] && outcome=1
case "$outcome" in
  connect)
    sleep 300 </dev/null >/dev/null 2>&1 &
    printf '%s\nppp9\n' "$!" > "$NORVANE_PPP_RUN/ppp-$entry.pid"
    exit 0 ;;
  hang)
    exec sleep 300 ;;
  *)
    exit "$outcome" ;;
esac
