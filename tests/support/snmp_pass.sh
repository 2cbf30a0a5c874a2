#!/bin/sh
# The variables of the test agent, for snmpd's "pass" directive (a shell script: it runs once per
# request, so it must start fast):   snmp_pass.sh <dir> -g OID | -n OID | -s OID TYPE VALUE
# <dir>/<OID without its leading dot> holds two lines, the pass type and the value. A SET keeps the type
# and stores the value snmpd hands over, so snmpget reads back what was set. No GETNEXT.
dir=$1
op=$2
oid=$3
file="$dir/${oid#.}"
case "$op" in
-g)
    [ -f "$file" ] || exit 0
    echo "$oid"
    cat "$file"
    ;;
-s)
    if [ ! -f "$file" ]; then echo not-writable; exit 0; fi
    type=$(head -n 1 "$file")
    shift 4
    value="$*"
    case "$value" in \"*\") value=${value#\"}; value=${value%\"} ;; esac
    # A value the variable refuses, as an agent refuses a value out of its range.
    [ "$value" = reject ] && { echo wrong-value; exit 0; }
    printf '%s\n%s\n' "$type" "$value" > "$file.tmp" && mv "$file.tmp" "$file"
    ;;
esac
exit 0
