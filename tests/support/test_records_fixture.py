#!/usr/bin/env python3
# Builds parameter records of the 38 test methods with struct, independently of the C++ writer:
# every field set to a distinct non-zero value, reserved bytes and strings included. Prints per
# method "M <id> <hex of the record>" and one "F <name> <kind> <value>" line per field (texts as hex).
# With "tcp6" or "ntlog5" it prints the older layouts instead.
import struct
import sys

KEY = sys.argv[1].encode() if len(sys.argv) > 1 else b""

LAYOUTS = {
    0: "S Host; I Timeout; W Retries; R1; I MaxLostRatio; B DisplayMode; W PacketSize; R15",
    1: "S Host; W Port; I Timeout; R13; F SendData; F CheckReply; B ReplyCheckMode; S DataToSend; S ExpectedReply; RS; RS; RS",
    2: "S URL; RS; RS; F CheckCRC; L CRC; R1; R4; F is302ok; S Expression; F CheckContents; B ContentsMode; F CaseSensitive; F WholeWordsOnly; F UseTimeout; I Timeout; F UseFrames; F UseImages; F IgnoreUnknCA; R16",
    3: "S Drive; I MinFreeSpace; R17",
    4: "S File; F SubFolders; L MaxSize; R8; F UseMacros; R17",
    5: "S File; F OkIfExists; R8; F UseMacros; F UseMinAge; I MinAge; F UseMaxAge; I MaxAge; R17",
    6: "S CommandLine; RS; B Condition; I ErrorLevel; F UseKillAfter; I KillAfter; I WindowMode; R17",
    7: "S DLLFile; RS; R17",
    8: "S File; L CRC; R17",
    10: "S UNC; B TestMode; I MinFreeSpace; F InPercent; F UseUser; S Username; S Password; R17",
    16: "S Computer; S Process; S Username; S Password; W MinCount; F UseUser; F UseMinCount; F UseMaxCount; W MaxCount; R17",
    17: "S Computer; S Service; S Username; S Password; F UseUser; R17",
    18: "S Agent; S Community; S OID; S Value; I Timeout; I Retries; I Condition; R17",
    19: "S Computer; S Source; S Log; S Username; S Password; B CheckComp; S CompList; B CheckID; S IDList; B CheckDescr; S DescrList; B CheckType; B TypeSet; B ReportMode; R1; RS; R1; RS; F UseUser; R17",
    20: "S Computer; S Username; S Password; B OS; F UseUser; I MaxCPUUsage; R4; R17",
    21: "S File1; S File2; I AlertMode; F MissingCheck; F CheckTime; F CheckSize; R1; F CheckContent; F CaseSensitive; F WholeWords; F UseMacros1; F UseMacros2; R17",
    22: "S Datasource; S Login; S Password; S SQLQuery; S Value; I Timeout; I ExecuteQuery; I CheckField; I FieldRow; I FieldCol; I Condition; W EmptyStatus; R15; RS; RS",
    23: "S Server; S Username; RS; I Port; R1; F VRFY; I Timeout; R17; RS; RS",
    24: "S Server; S Username; S Password; I Port; I Timeout; F UseMsgsLimit; F UseSizeLimit; I MsgsLimit; L SizeLimit; R17; RS; RS",
    25: "S Server; S Username; S Password; S MailBox; I Port; I Timeout; F CheckMailBox; F UseMsgsLimit; F UseSizeLimit; F RecentOnly; I MsgsLimit; L SizeLimit; R17; RS; RS",
    26: "S Server; S Hostname; S ExpectedResult; R1; I Port; F UseUDP; I Timeout; B QueryFlags; I QueryType; I CheckResult; R17; RS; RS",
    27: "S Server; RS; S Password; S BaseObject; S SearchFilter; RS; I Port; I Timeout; F Search; R4; R4; R4; R1; I ResultsLimit; R13; RS; RS",
    28: "S Host; S CheckValueText; I Timeout; I Retries; I PacketSize; R8; I DisplayMode; I CheckMode; I CheckValue; R17",
    29: "S Folder; S Mask; F SubFolders; F UseMacros; I CountMode; L CountValue; I FilesLimit; R17",
    30: "S Connection; S Username; S Password; F SavePassword; I Retries; I Delay; R4; R17; RS; RS",
    31: "S PerfCounter; S Username; S Password; I Condition; D Value; F UseUser; R4; I DisplayMode; R13; RS; RS",
    32: "S ScriptFile; S Script; S Language; F ExternalFile; I Timeout; F AllowUI; F UseMacros; R18; RS; RS",
    33: "S Server; I Port; I Timeout; I Retries; S DataToSend; S CheckData; RS; B AlertMode; R17; RS; RS",
    34: "S Server; I Port; I Timeout; I Retries; F UseDifferenceLimit; I DifferenceLimit; B DisplayMode; R17; RS; RS",
    35: "S Server; I Port; I Timeout; I Retries; S Username; S Password; S Secret; F RejectIsBad; R17; RS; RS",
    36: "S URL; S PostData; S Agent; S OtherHeaders; S Username; S Password; RS; F AllowCookies; I ProxyId; B Request; F Redirect; I Timeout; F UseCheckTime; I CheckTime; B AuthMethod; S HExpression; F CheckHeader; B HeaderMode; F HMatchCase; F HWholeWord; S CExpression; F CheckContents; B ContentsMode; F CMatchCase; F CWholeWord; F UseFrames; F UseImages; F CheckCRC; L CRC; F ResetCRC; F TranslateMacros; R32; RS; RS; RS; RS",
    37: "S File; S LookFor; RS; F FileMacros; B LookMode; F MatchCase; F WholeWord; F UseMacros; B AlertMode; B ReplyMode; R4; B ReplyFilter; I ReplyRange1; I ReplyRange2; R33; RS; RS; RS; RS",
}
SQL = "S Server; S Database; S User; S Password; I Port; I Protocol; R17"
for i in (9, 11, 12, 13, 14, 15):
    LAYOUTS[i] = SQL


def keyed(b):
    if not KEY:
        return b
    out = bytearray(b)
    k = 1 % len(KEY)
    for i in range(len(out)):
        out[i] ^= KEY[k]
        k = (k + 1) % len(KEY)
    return bytes(out)


def string(text):
    b = text.encode("utf-8")
    return struct.pack("<i", len(b)) + keyed(b)


# Values the test properties dialog can show unchanged (inside its controls' ranges), each distinct.
DIALOG_VALUES = {
    0: {"Host": "ping-host.example.org", "Timeout": 7000, "Retries": 9, "MaxLostRatio": 37, "DisplayMode": 2,
        "PacketSize": 1234},
    1: {"Host": "tcp-host.example.org", "Port": 8443, "Timeout": 4200, "ReplyCheckMode": 3,
        "DataToSend": "HELO dialog", "ExpectedReply": "250 ok"},
    2: {"URL": "http://url.example.org/dir/page.html", "UseTimeout": 1, "Timeout": 37000, "ContentsMode": 2},
    3: {"Drive": "D", "MinFreeSpace": 3072},
    4: {"File": "/srv/reports/daily", "MaxSize": 3072},
    5: {"File": "/var/spool/flag.txt", "OkIfExists": 1, "UseMinAge": 0, "MinAge": 1500, "UseMaxAge": 0, "MaxAge": 90},
    # Windows, program and script pages.
    6: {"CommandLine": "/usr/local/bin/check-db --quick", "Condition": 2, "ErrorLevel": -12345, "KillAfter": 90,
        "WindowMode": 3},
    7: {"DLLFile": "/opt/plugins/check.dll"},
    8: {"File": "/opt/app/bin/server", "CRC": -1234567890123},
    9: {"Server": "ora-host.example", "User": "scott9", "Password": "tiger9"},
    10: {"UNC": "\\\\files\\public\\", "TestMode": 1, "MinFreeSpace": 35, "InPercent": 1, "UseUser": 1,
         "Username": "share-user", "Password": "share-pass"},
    11: {"Server": "ib-host.example", "Database": "/srv/db/emp11.fdb", "User": "sysdba11", "Password": "masterkey11",
         "Protocol": 2},
    12: {"Server": "ms-host.example", "Database": "master12", "User": "sa12", "Password": "pw12"},
    13: {"Server": "my-host.example", "Database": "shop13", "User": "root13", "Password": "pw13", "Port": 3307},
    14: {"Server": "pg-host.example", "Database": "app14", "User": "postgres14", "Password": "pw14", "Port": 5433},
    15: {"Server": "syb-host.example", "Database": "pubs15", "User": "sa15", "Password": "pw15"},
    16: {"Computer": "\\\\proc-host", "Process": "sshd", "MinCount": 3, "MaxCount": 40},
    17: {"Computer": "svc-host", "Service": "cron"},
    18: {"Agent": "snmp-agent.example.org", "Community": "community-18", "OID": "1.3.6.1.2.1.1.5.0",
         "Value": "value-18", "Timeout": 3500, "Retries": 7, "Condition": 9},
    19: {"Computer": "\\\\log-host", "Source": "sshd", "Log": "Security"},
    20: {"Computer": "\\\\cpu-host", "OS": 1, "MaxCPUUsage": 75},
    21: {"File1": "/data/a.txt", "File2": "/data/b.txt", "AlertMode": 0, "MissingCheck": 1, "CheckTime": 1,
         "CheckSize": 0, "CheckContent": 1, "CaseSensitive": 0, "WholeWords": 1, "UseMacros1": 0, "UseMacros2": 1},
    22: {"Datasource": "dsn22", "Login": "odbc-user", "Password": "odbc-pw", "SQLQuery": "SELECT count(*) FROM t",
         "Value": "42", "Timeout": 77, "ExecuteQuery": 1, "CheckField": 1, "FieldRow": 3, "FieldCol": 4,
         "Condition": 2, "EmptyStatus": 1},
    23: {"Server": "smtp.example", "Username": "postmaster23", "Port": 2525, "Timeout": 45},
    24: {"Server": "pop.example", "Username": "popuser", "Password": "poppw", "Port": 1110, "Timeout": 33,
         "MsgsLimit": 250, "SizeLimit": 7 * 1048576},
    25: {"Server": "imap.example", "Username": "imapuser", "Password": "imappw", "MailBox": "Archive", "Port": 1143,
         "Timeout": 44, "UseMsgsLimit": 0, "UseSizeLimit": 1, "MsgsLimit": 321, "SizeLimit": 12 * 1048576},
    26: {"Server": "dns-server.example.org", "Hostname": "www.example.org", "ExpectedResult": "192.0.2.7",
         "Port": 5353, "UseUDP": 1, "Timeout": 45, "QueryFlags": 1, "QueryType": 1, "CheckResult": 1},
    27: {"Server": "ldap.example", "Password": "ldappw", "BaseObject": "dc=example,dc=org", "SearchFilter": "(uid=*)",
         "Port": 1389, "Timeout": 55, "ResultsLimit": 500},
    28: {"Host": "trace-host.example.org", "CheckValueText": "192.0.2.99", "Timeout": 9000, "Retries": 12,
         "PacketSize": 512, "DisplayMode": 4, "CheckMode": 2, "CheckValue": 250},
    29: {"Folder": "/var/incoming", "Mask": "*.csv", "CountMode": 1, "CountValue": 7200, "FilesLimit": 250},
    30: {"Connection": "dialup-office", "Retries": 5, "Delay": 45},
    31: {"PerfCounter": "\\\\pm-host\\kernel.all.load(1 minute)", "Condition": 9, "Value": 42.25,
         "DisplayMode": 3},
    32: {"ScriptFile": "/srv/scripts/check.js", "Script": "function performtest() { return 'ok:1'; }",
         "Language": "JScript", "ExternalFile": 1, "Timeout": 25000},
    33: {"Server": "udp-server.example.org", "Port": 1161, "Timeout": 17, "Retries": 11, "DataToSend": "ping udp",
         "CheckData": "pong udp", "AlertMode": 3},
    34: {"Server": "ntp-server.example.org", "Port": 1123, "Timeout": 21, "Retries": 13, "UseDifferenceLimit": 1,
         "DifferenceLimit": 77, "DisplayMode": 2},
    35: {"Server": "radius-server.example.org", "Port": 11812, "Timeout": 23, "Retries": 14, "Username": "rad-user",
         "Password": "rad-password", "Secret": "rad-secret", "RejectIsBad": 1},
    36: {"URL": "http://www.example.org/index.html", "ProxyId": 4321, "Request": 2, "Redirect": 1, "Timeout": 42000,
         "AuthMethod": 1, "HeaderMode": 1, "ContentsMode": 1},
    37: {"File": "/var/log/app.log", "LookFor": "\"ERROR\" or \"FATAL\"", "LookMode": 0, "AlertMode": 0, "ReplyMode": 0,
         "ReplyFilter": 3, "ReplyRange1": 2, "ReplyRange2": 4},
}


def build(method, layout, emit_fields=True, values=None):
    rec, fields = record(method, layout, values or {})
    print("M %d %s" % (method, rec.hex()))
    if emit_fields:
        for name, kind, value in fields:
            if name:
                print("F %s %s %s" % (name, kind, value))


def record(method, layout, values=None):
    """The record's bytes and its (name, kind, value) list; reserved items have an empty name."""
    rec = b""
    fields = []
    n = method * 100 + 1
    for item in [x.strip() for x in layout.split(";")]:
        n += 1
        if item == "RS":
            v = "kept-%d\u00e9" % n
            rec += string(v)
            fields.append(("", "rs", v.encode().hex()))
        elif item.startswith("R"):
            w = int(item[1:])
            v = bytes(((n * 31 + i * 7) % 255) + 1 for i in range(w))
            rec += v
            fields.append(("", "r", v.hex()))
        else:
            kind, name = item.split()
            if values and name in values:
                v = values[name]
                if kind == "S":
                    rec += string(v)
                    fields.append((name, "s", v.encode().hex()))
                else:
                    rec += struct.pack({"B": "<B", "W": "<H", "I": "<i", "F": "<B", "L": "<q", "D": "<d"}[kind], v)
                    fields.append((name, "d" if kind == "D" else "i", repr(v) if kind == "D" else str(v)))
            elif kind == "S":
                v = "%s of %d \u00fcber" % (name, method)
                rec += string(v)
                fields.append((name, "s", v.encode().hex()))
            elif kind == "B":
                v = (n * 37 + 11) % 255 + 1
                rec += struct.pack("<B", v)
                fields.append((name, "i", str(v)))
            elif kind == "F":
                rec += struct.pack("<B", 1)
                fields.append((name, "i", "1"))
            elif kind == "W":
                v = (n * 517) % 65535 + 1
                rec += struct.pack("<H", v)
                fields.append((name, "i", str(v)))
            elif kind == "I":
                v = -(n * 100003)
                rec += struct.pack("<i", v)
                fields.append((name, "i", str(v)))
            elif kind == "L":
                v = n * 10**12 + 7
                rec += struct.pack("<q", v)
                fields.append((name, "i", str(v)))
            elif kind == "D":
                v = n + 0.25
                rec += struct.pack("<d", v)
                fields.append((name, "d", repr(v)))
            else:
                raise SystemExit("bad layout item " + item)
    return rec, fields


mode = sys.argv[2] if len(sys.argv) > 2 else "all"
if __name__ != "__main__":
    pass
elif mode == "all":
    for m in range(38):
        build(m, LAYOUTS[m])
elif mode == "dialog":
    for m in sorted(DIALOG_VALUES):
        build(m, LAYOUTS[m], values=DIALOG_VALUES[m])
elif mode == "tcp6":
    # A TCP record of list version 6: the fields up to the 13 reserved bytes, then a sentinel int32.
    rec = string("host6") + struct.pack("<H", 8080) + struct.pack("<i", 1500) + bytes(range(1, 14))
    print("M 1 %s" % (rec + struct.pack("<i", 0x5EA7)).hex())
elif mode == "ntlog5":
    # Event-log records of list version 5: (type flag, id flag, description flag, type value, id).
    for flags in [(0, 1, 0, 0, 4625), (1, 0, 1, 8, 7), (1, 0, 0, 3, 0)]:
        rec = string("pc") + string("src") + string("Security") + string("logon failed")
        rec += string("user") + string("pw")
        rec += struct.pack("<BBBii", flags[0], flags[1], flags[2], flags[3], flags[4])
        rec += struct.pack("<B", 1) + bytes(range(40, 57)) + struct.pack("<i", 0x5EA7)
        print("M 19 %s" % rec.hex())
